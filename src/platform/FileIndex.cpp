/*
 * Supplies two readers of the index interface: one whose queries are empty, and one that answers
 * from a JSON file. The fixture reader loads and filters the file while the query is being
 * created, so a query holds a fixed snapshot. Both kinds are therefore gathered from the start,
 * and waiting or stopping does nothing. A file that cannot be used looks the same to a caller as
 * one without matches.
 */
#include "platform/FileIndex.h"

#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <cmath>

namespace FileIndex {

namespace {

// Without an index every query has finished gathering, with no results.
class EmptyQuery final : public Query {
public:
    bool isGathered() const override { return true; }
    void wait(std::chrono::milliseconds) override {}
    void stop() override {}
    QList<QVariant> results() const override { return {}; }
};

// A query over a list read once: every result is there from the start.
class ListQuery final : public Query {
public:
    explicit ListQuery(QList<QVariant> results) : m_results(std::move(results)) {}
    bool isGathered() const override { return true; }
    void wait(std::chrono::milliseconds) override {}
    void stop() override {}
    QList<QVariant> results() const override { return m_results; }

private:
    QList<QVariant> m_results;
};

// Nothing for a value that is no string or no valid time; the caller then leaves that attribute
// out but keeps the record.
std::optional<QDateTime> isoTime(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Results keep the order of the file's records. Each has a path and a size, whatever
// request.attributes lists.
QList<QVariant> fixtureResults(const QString& indexFile, const QString& home, const Request& request)
{
    const auto bytes = RegularFile::read(indexFile, kFixtureIndexLimit);
    if (!bytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return {};
    const QString root = QDir::cleanPath(home);
    const QString scope = QDir::cleanPath(request.scope);
    QList<QVariant> results;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject record = value.toObject();
        const QString relative = record.value(QStringLiteral("path")).toString();
        if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')))
            continue;
        // cleanPath resolves ".." before the check: with root "/home/u", "a/../../x" becomes
        // "/home/x" and is dropped. The slash in the check also keeps "/home/u2" from passing as
        // part of "/home/u".
        const QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
        if (!path.startsWith(root + QLatin1Char('/')))
            continue;
        // The scope itself matches as well as what lies below it. "/" already ends in a slash;
        // adding another would match nothing.
        if (path != scope && !path.startsWith(scope == QLatin1String("/") ? scope : scope + QLatin1Char('/')))
            continue;
        // A missing or non-numeric size becomes -1 and is refused with the negative ones.
        const double size = record.value(QStringLiteral("size")).toDouble(-1);
        // A size that is no byte count a file can have (not finite, negative,
        // or beyond 64 bits) is refused before it is converted.
        if (!std::isfinite(size) || size < 0 || size >= 0x1p63 || size < double(request.minimumBytes))
            continue;
        QVariantMap item;
        item.insert(kPath, path);
        item.insert(kSize, qint64(size));
        if (const auto used = isoTime(record.value(QStringLiteral("lastUsed"))))
            item.insert(kLastUsed, *used);
        if (const auto added = isoTime(record.value(QStringLiteral("dateAdded"))))
            item.insert(kDateAdded, *added);
        results.append(item);
    }
    return results;
}

} // namespace

Reader fixtureReader(const QString& indexFile, const QString& home)
{
    // Both strings are captured by value, so the reader may outlive the arguments it was made
    // from.
    return [indexFile, home](const Request& request) -> std::unique_ptr<Query> {
        return std::make_unique<ListQuery>(fixtureResults(indexFile, home, request));
    };
}

Reader systemReader()
{
    return [](const Request&) -> std::unique_ptr<Query> { return std::make_unique<EmptyQuery>(); };
}

} // namespace FileIndex
