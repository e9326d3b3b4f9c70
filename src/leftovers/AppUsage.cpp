/*
 * Works out a last-use date by asking sources in turn: lastUsed looks the bundle path up in the
 * table from engineDates, then asks ItemLastUsed, then falls back to the bundle's own modification
 * time. The table sits in one process-wide EngineCache, and its mutex stays locked through the
 * check, the read and the parse, so callers on several threads never load it twice at once. A
 * reload is decided by comparing the file's path and nanosecond modification time with those of
 * the last load. Text turns into dates through parseEngineCache, which skips what it cannot read
 * line by line.
 */
#include "leftovers/AppUsage.h"

#include "platform/ItemLastUsed.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>

#include <sys/stat.h>

#include <atomic>
#include <cmath>

namespace AppUsage {

namespace {

struct EngineCache {
    QMutex lock; // held for a whole check-and-reload
    QHash<QString, QDateTime> dates;
    QString loadedFrom;
    std::optional<qint64> loadedAt; // modification time in nanoseconds
    int reads = 0;
};

EngineCache& cache()
{
    static EngineCache state;
    return state;
}

// Follows links, and keeps nanoseconds so that two writes within one second still look different
// to engineDates. Nullopt means the path could not be examined.
std::optional<qint64> modificationNanos(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
}

std::optional<QDateTime> fromSeconds(double seconds)
{
    // The range test must come before the cast below: converting a double that does not fit into
    // qint64 is undefined behaviour.
    if (!std::isfinite(seconds) || seconds < double(kEarliestSeconds) || seconds > 253402300799.0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000.0)), Qt::UTC);
}

// Digits with an optional sign and fraction: no blanks, exponents, "inf" or "nan".
std::optional<double> plainDecimal(const QString& field)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!pattern.match(field).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The first path wins as soon as something exists there. The second is returned unchecked, so the
// result may name a file that does not exist; engineDates then ends up with an empty table.
QString chosenCacheFile()
{
    const QString home = QDir::homePath();
    const QString first = home + QStringLiteral("/.cache/zive/uninstall_app_metadata_v1");
    if (QFile::exists(first))
        return first;
    return home + QStringLiteral("/Library/Caches/zive/uninstall_app_metadata_v1");
}

std::optional<QDateTime> bundleModified(const QString& path)
{
    const std::optional<qint64> nanos = modificationNanos(path);
    if (!nanos || *nanos / 1000000000 < kEarliestSeconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*nanos / 1000000, Qt::UTC);
}

} // namespace

QHash<QString, QDateTime> parseEngineCache(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    QHash<QString, QDateTime> dates;
    for (const QString& line : text.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (fields.size() < 4)
            continue;
        const std::optional<double> seconds = plainDecimal(fields.at(3));
        if (!seconds)
            continue;
        // A line "/Applications/Foo.app|a|b|1700000000" files that date under its first field, and
        // fields after the fourth are ignored. A later valid line for the same path replaces the
        // earlier date, while a rejected one leaves it standing.
        if (const std::optional<QDateTime> date = fromSeconds(*seconds))
            dates.insert(fields.at(0), *date);
    }
    return dates;
}

QHash<QString, QDateTime> engineDates()
{
    EngineCache& state = cache();
    QMutexLocker locker(&state.lock);
    const QString path = chosenCacheFile();
    // Taken before the read: if the file is rewritten in between, the older time is what gets
    // stored, and the next call sees a difference and reloads.
    const std::optional<qint64> modified = modificationNanos(path);
    if (state.loadedFrom == path && state.loadedAt == modified && !state.dates.isEmpty())
        return state.dates;
    state.loadedFrom = path;
    state.loadedAt = modified;
    ++state.reads;
    QHash<QString, QDateTime> dates;
    if (const auto bytes = RegularFile::read(path, kCacheReadLimit)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(*bytes);
        // Stateless decoding reports a sequence cut off at the end as an error too. One bad byte
        // discards the whole text, not just its line.
        if (!decoder.hasError())
            dates = parseEngineCache(text);
    }
    state.dates = dates;
    return dates;
}

std::optional<QDateTime> lastUsed(const QString& bundlePath)
{
    const QHash<QString, QDateTime> dates = engineDates();
    const auto it = dates.constFind(bundlePath);
    // The engine's date wins even when the other sources hold a newer one. The lookup compares the
    // path text exactly, so another spelling of the same path misses.
    if (it != dates.constEnd())
        return it.value();
    if (const std::optional<QDateTime> used = ItemLastUsed::lastUsedDate(bundlePath)) {
        if (used->isValid() && used->toSecsSinceEpoch() >= kEarliestSeconds)
            return used;
    }
    return bundleModified(bundlePath);
}

QDateTime unusedCutoff(const QDateTime& now)
{
    const QDateTime cutoff = now.addMonths(-6);
    return cutoff.isValid() ? cutoff : now;
}

QDateTime unusedCutoff()
{
    return unusedCutoff(QDateTime::currentDateTime());
}

int engineCacheReads()
{
    QMutexLocker locker(&cache().lock);
    return cache().reads;
}

void resetForTesting()
{
    EngineCache& state = cache();
    QMutexLocker locker(&state.lock);
    // The empty table alone already forces the next engineDates call to read again; the rest
    // restores the state of a fresh process.
    state.dates.clear();
    state.loadedFrom.clear();
    state.loadedAt.reset();
    state.reads = 0;
}

} // namespace AppUsage
