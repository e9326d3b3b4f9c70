/*
 * Derives the totals and closing text of a clean from its rows. Each figure is recounted from the
 * rows on every call, so nothing can go stale when rows are added, and summary builds its
 * sentences from the same counters.
 */
#include "junk/SystemJunkCleanReport.h"

#include <algorithm>

namespace {

using namespace CleanRowText;

template <typename Predicate>
int countRows(const QList<SystemJunkCleanReport::Row>& rows, Predicate predicate)
{
    return int(std::count_if(rows.begin(), rows.end(), predicate));
}

// "<n> <singular>" or "<n> <plural>", the singular exactly for 1.
QString counted(int n, const char* singular, const char* plural)
{
    // Zero takes the plural, though summary skips counts of zero.
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? singular : plural);
}

} // namespace

// Failed, vanished and running rows add nothing, even when they carry bytes.
double SystemJunkCleanReport::bytesReclaimed() const
{
    double sum = 0;
    for (const Row& row : rows) {
        if (row.status == kOk)
            sum += row.bytes;
    }
    return sum;
}

// Mode and status must both match: a "TRASHED" row with status "FAILED" counts under failed()
// instead.
int SystemJunkCleanReport::trashed() const
{
    return countRows(rows, [](const Row& r) { return r.mode == kTrashed && r.status == kOk; });
}

int SystemJunkCleanReport::removed() const
{
    return countRows(rows, [](const Row& r) { return r.mode == kRemoved && r.status == kOk; });
}

int SystemJunkCleanReport::failed() const
{
    return countRows(rows, [](const Row& r) { return r.status == kFailed; });
}

int SystemJunkCleanReport::vanished() const
{
    return countRows(rows, [](const Row& r) { return r.status == kVanished; });
}

int SystemJunkCleanReport::leftRunning() const
{
    return countRows(rows, [](const Row& r) { return r.status == kRunning; });
}

// Two items trashed, one failed and a cancel give "Moved 2 items to the Trash. 1 item couldn’t be
// removed. Cleanup was cancelled."
QString SystemJunkCleanReport::summary() const
{
    QStringList sentences;
    if (const int n = trashed(); n > 0)
        sentences << QStringLiteral("Moved ") + counted(n, "item", "items") + QStringLiteral(" to the Trash.");
    if (const int n = removed(); n > 0)
        sentences << QStringLiteral("Removed ") + counted(n, "item.", "items.");
    if (const int n = vanished(); n > 0)
        sentences << counted(n, "item was", "items were") + QStringLiteral(" already gone.");
    if (const int n = leftRunning(); n > 0)
        sentences << counted(n, "item was", "items were")
                         + QStringLiteral(" left alone because the app is running.");
    if (const int n = failed(); n > 0)
        sentences << counted(n, "item", "items") + QStringLiteral(" couldn\u2019t be removed.");
    if (cancelled)
        sentences << QStringLiteral("Cleanup was cancelled.");
    // Reached when no counter found a row and nothing was cancelled, for example with an empty
    // report.
    if (sentences.isEmpty())
        return QStringLiteral("Cleanup finished.");
    return sentences.join(QLatin1Char(' '));
}
