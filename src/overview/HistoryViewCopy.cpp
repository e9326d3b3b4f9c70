/*
 * Builds the words, tints and tones of the history screen from a history, a session or a deletion.
 * The functions keep no state between calls and take the current time as an argument; their one
 * side effect is logging a hidden pill text. Two rules run through them. Titles, paths and
 * statuses are flattened to one line, and a text for which BrandCopy::mentionsEngine() holds gives
 * way to a neutral word or is left out. Some results depend on each other: the kept path decides
 * the pill, the kept line and the tooltip.
 */
#include "overview/HistoryViewCopy.h"

#include "overview/OverviewTints.h"
#include "design/formats/ByteFormat.h"
#include "design/formats/FigureText.h"
#include "design/formats/TimeFormat.h"
#include "engine/BrandCopy.h"
#include "leftovers/PrivacyResetHistory.h"
#include "design/formats/TextCase.h"
#include "platform/Graphemes.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace HistoryViewCopy {

namespace {

using Session = ZiveHistory::Session;
using Deletion = ZiveHistory::Deletion;

qint64 saturatingAdd(qint64 a, qint64 b)
{
    // The counts come from records and may be huge; a plain signed overflow would be undefined
    // behaviour in C++.
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

QString count(qint64 value)
{
    // Plain digits without grouping, whatever the locale: 12345 gives "12345".
    return QString::number(value);
}

// Records can carry line breaks; every row is one line.
QString oneLine(const QString& text)
{
    // The trailing + turns a run of breaks into one space, so "a\r\nb" becomes "a b". Static, so
    // the pattern is built once.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0B}\\x{0C}\\x{85}]+"));
    return QString(text).replace(breaks, QStringLiteral(" "));
}

void logHidden(const QString& text, const std::function<void(const QString&)>& log)
{
    // A given function replaces the default log instead of adding to it; an empty one silences
    // nothing.
    if (log)
        log(text);
    else
        BrandCopy::logHiddenLine(text);
}

} // namespace

// ---- Summary tiles ------------------------------------------------------------

qint64 sessionsThisMonth(const ZiveHistory& history, const QDateTime& now)
{
    // Compares calendar months in local time, not the last 30 days: a session started on 31
    // January at 23:30 UTC counts for February in a UTC+1 zone.
    const QDate today = now.toLocalTime().date();
    qint64 total = 0;
    for (const Session& session : history.sessions) {
        const std::optional<QDateTime> started = TimeFormat::parse(session.startedAt);
        // A start time that cannot be parsed belongs to no month; the session still counts in the
        // tile of all sessions.
        if (!started)
            continue;
        const QDate day = started->toLocalTime().date();
        if (day.year() == today.year() && day.month() == today.month())
            ++total;
    }
    return total;
}

qint64 failedCount(const ZiveHistory& history)
{
    qint64 total = 0;
    for (const Session& session : history.sessions)
        total = saturatingAdd(total, session.actions.failed);
    return total;
}

qint64 itemsRemoved(const ZiveHistory& history)
{
    qint64 total = 0;
    for (const Session& session : history.sessions)
        total = saturatingAdd(total, session.items);
    return total;
}

QList<Tile> tiles(const ZiveHistory& history, const QDateTime& now)
{
    // Number and unit are kept apart because a tile has a field for each; the tiles that show a
    // count leave the unit empty.
    const ByteFormat::Parts total = ByteFormat::parts(history.totalFreed());
    const ByteFormat::Parts month = ByteFormat::parts(history.freedThisMonth(now));
    return {
        {QStringLiteral("Total freed"), total.value, total.unit, QStringLiteral("green"),
         QStringLiteral("across ") + count(history.sessions.size()) + QStringLiteral(" sessions")},
        {QStringLiteral("This month"), month.value, month.unit, QStringLiteral("blue"),
         count(sessionsThisMonth(history, now)) + QStringLiteral(" sessions")},
        {QStringLiteral("Items removed"), count(itemsRemoved(history)), QString(), QStringLiteral("teal"),
         count(failedCount(history)) + QStringLiteral(" failed")},
        {QStringLiteral("Apps uninstalled"), count(history.appsUninstalled()), QString(), QStringLiteral("pink"),
         QStringLiteral("uninstall sessions")},
    };
}

QString tileSymbol()
{
    return QStringLiteral("clock.arrow.circlepath");
}

// ---- Sessions -------------------------------------------------------------------

QString title(const QString& command)
{
    if (command == QLatin1String("clean"))
        return QStringLiteral("System Junk");
    if (command == QLatin1String("uninstall"))
        return QStringLiteral("Uninstall");
    if (command == QLatin1String("purge"))
        return QStringLiteral("Dev Artifacts");
    if (command == QLatin1String("installer"))
        return QStringLiteral("Installers");
    if (command == QLatin1String("optimize"))
        return QStringLiteral("Optimize");
    // Has to come before the check below, so that a reset keeps its whole command as the title
    // even if it names the engine.
    if (command.startsWith(PrivacyResetHistory::commandPrefix()))
        return command;
    // An unknown command that names the engine gets a neutral title; other unknown commands are
    // shown capitalized.
    if (BrandCopy::mentionsEngine(command))
        return QStringLiteral("Session");
    return TextCase::capitalized(command);
}

QString sessionTitle(const Session& session)
{
    // This command and "empty-trash" get a sentence about the outcome instead of a name.
    if (session.command == QLatin1String("duplicates")) {
        const qint64 copies = session.actions.trashed;
        return QStringLiteral("Moved ") + count(copies) + QStringLiteral(" duplicate ")
            + (copies == 1 ? QStringLiteral("copy") : QStringLiteral("copies")) + QStringLiteral(" to Trash");
    }
    if (session.command == QLatin1String("empty-trash")) {
        // One removed item is enough for "Emptied": with 5 removed and 2 left the title says so,
        // and the status text reads "Partial".
        return session.actions.removed != 0 ? QStringLiteral("Emptied the Trash")
                                            : QStringLiteral("Couldn't empty the Trash");
    }
    return oneLine(title(session.command));
}

bool isPartial(const Session& session)
{
    // Either counter is enough, since a session may carry only one of them. Status, tone and
    // detail all ask here and so agree.
    return session.failedTasks > 0 || session.actions.failed > 0;
}

QString sessionDetail(const Session& session)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    if (session.command == QLatin1String("duplicates")) {
        // A negative amount is shown as zero.
        const double bytes = session.bytes();
        return ByteFormat::string(bytes > 0 ? bytes : 0) + dot + QStringLiteral("from ") + count(session.groups)
            + (session.groups == 1 ? QStringLiteral(" group") : QStringLiteral(" groups"));
    }
    if (session.command == QLatin1String("empty-trash")) {
        // The size is the amount listed, not the amount freed that sizeText() shows.
        return count(session.actions.removed) + QStringLiteral(" deleted") + dot + count(session.actions.failed)
            + QStringLiteral(" left") + dot + ByteFormat::string(session.listedBytes) + QStringLiteral(" listed");
    }
    QString detail = count(session.operationCount) + QStringLiteral(" operations");
    if (isPartial(session))
        detail += dot + count(session.actions.failed) + QStringLiteral(" failed");
    return detail;
}

QString statusText(const Session& session)
{
    return isPartial(session) ? QStringLiteral("Partial") : QStringLiteral("Completed");
}

PillTone statusTone(const Session& session)
{
    return isPartial(session) ? PillTone::warn : PillTone::ok;
}

QString sizeText(const Session& session)
{
    const double bytes = session.bytes();
    // Zero and negative amounts become a dash, so a session that freed nothing shows no size.
    return bytes > 0 ? ByteFormat::string(bytes) : QStringLiteral("\u2014");
}

QString timeText(const Session& session, const QDateTime& now)
{
    const std::optional<QDateTime> started = TimeFormat::parse(session.startedAt);
    // A start time that cannot be parsed is shown as it was recorded.
    return started ? TimeFormat::ago(started, now) : session.startedAt;
}

// ---- Deletions -----------------------------------------------------------------

QString deletionPill(const Deletion& deletion, const std::function<void(const QString&)>& log)
{
    // Checked first, because such a status carries a path that would otherwise fill the pill.
    if (keptPath(deletion))
        return QStringLiteral("kept");
    // The mode stands in when the record has no status.
    const QString text = deletion.status.isEmpty() ? deletion.mode : deletion.status;
    if (BrandCopy::mentionsEngine(text)) {
        // Logs the text as recorded, since the row itself no longer shows it.
        logHidden(text, log);
        return QStringLiteral("Item");
    }
    // Flattened before it is cut, so a run of breaks takes up one character of the limit.
    return Graphemes::shortened(oneLine(text), kMaxPillCharacters);
}

QString deletionPath(const Deletion& deletion)
{
    return BrandCopy::mentionsEngine(deletion.path) ? QStringLiteral("Removed item") : oneLine(deletion.path);
}

QString deletionSize(const Deletion& deletion)
{
    // sizeKb counts units of 1024 bytes: 3 is passed on as 3072.
    return ByteFormat::string(deletion.sizeKb * 1024);
}

std::optional<QString> permanentNotice(const QString& mode, const QString& status)
{
    // Both words must match, in any case: "removed" with "ok" gives the notice, while a removal
    // with another status does not.
    if (mode.compare(QLatin1String("REMOVED"), Qt::CaseInsensitive) == 0
        && status.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Permanent. The Trash cannot restore this.");
    return std::nullopt;
}

std::optional<QString> keptPath(const Deletion& deletion)
{
    static const QLatin1String prefix("kept: ");
    // The prefix is case-sensitive and must be followed by something: "kept: /a/b" gives "/a/b",
    // while a bare "kept: " is treated as an ordinary status.
    if (!deletion.status.startsWith(prefix) || deletion.status.size() == prefix.size())
        return std::nullopt;
    return deletion.status.mid(prefix.size());
}

std::optional<QString> keptLine(const Deletion& deletion)
{
    const std::optional<QString> kept = keptPath(deletion);
    // A kept path that names the engine loses its line, but the pill still says "kept" because it
    // asks keptPath().
    if (!kept || BrandCopy::mentionsEngine(*kept))
        return std::nullopt;
    return QStringLiteral("Kept copy: ") + oneLine(*kept);
}

QString deletionAccessibilityLabel(const Deletion& deletion, const QString& notice,
                                   const std::function<void(const QString&)>& log)
{
    // Works out the pill again, which would log a hidden text a second time; `log` lets the caller
    // prevent that.
    return QStringList{deletionPath(deletion), deletionPill(deletion, log), deletionSize(deletion), notice}.join(
        QStringLiteral(", "));
}

QString deletionToolTip(const Deletion& deletion)
{
    QStringList lines{deletionPath(deletion)};
    if (const std::optional<QString> kept = keptLine(deletion))
        lines.append(*kept);
    const QString status = oneLine(deletion.status.isEmpty() ? deletion.mode : deletion.status);
    // Adds the full status only where the pill had to cut it. Kept and hidden statuses are left
    // out, since their pill shows a fixed word.
    if (!keptPath(deletion) && !BrandCopy::mentionsEngine(status) && Graphemes::count(status) > kMaxPillCharacters)
        lines.append(status);
    return lines.join(QLatin1Char('\n'));
}

// ---- Fixed words --------------------------------------------------------------

QString sessionsTitle() { return QStringLiteral("Sessions"); }
QString deletionsTitle() { return QStringLiteral("Deletions"); }
QString chartTitle() { return QStringLiteral("Freed per day"); }
QString chartCaption() { return QStringLiteral("last ") + FigureText::withUnit(QStringLiteral("14"), QStringLiteral("days")); }
QString revealLogTitle() { return QStringLiteral("Reveal Log"); }
QString noSessionsTitle() { return QStringLiteral("No sessions recorded"); }
QString noSessionsDetail() { return QStringLiteral("Cleanup sessions show up here after you confirm a clean."); }
QString noDeletionsTitle() { return QStringLiteral("No deletions recorded"); }

QString rowKey(const QString& identity, qsizetype position)
{
    // The position keeps two rows with the same identity apart: "a" at positions 0 and 3 gives
    // "a#0" and "a#3". A row that moves therefore gets a new key.
    return identity + QLatin1Char('#') + QString::number(position);
}

} // namespace HistoryViewCopy
