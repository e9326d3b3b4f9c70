/*
 * Finds the web host a file was downloaded from, using the attributes stored with the file. The
 * raw bytes come from nativeAttributeData(), are parsed into a list of addresses, and the first
 * address that yields a host gives the answer. A second route takes values handed to
 * noteSpotlight() and keeps their hosts in a table for the whole process, guarded by one mutex,
 * where spotlightHost() looks them up. Both routes share the same parsing, so they name a host in
 * the same way.
 */
#include "system/probes/DownloadSource.h"

#include "platform/ExtendedAttributes.h"
#include "system/probes/PropertyList.h"
#include "system/probes/Punycode.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace DownloadSource {

namespace {

// The addresses of where-from bytes; nothing when the bytes are no property
// list (or one that cannot be read safely).
std::optional<QStringList> addresses(const QByteArray& data)
{
    const QVariant parsed = PropertyList::parse(data);
    if (!parsed.isValid())
        return std::nullopt;
    return stringEntries(parsed);
}

std::optional<QString> firstHost(const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (std::optional<QString> found = parsedHost(entry))
            return found;
    }
    return std::nullopt;
}

// The desktop stores each address as bare text; some writers add a final NUL.
std::optional<QString> addressAttribute(const QByteArray& nativePath, const char* name)
{
    std::optional<QByteArray> raw = ExtendedAttributes::readNative(nativePath, name, maxAttributeBytes);
    if (!raw)
        return std::nullopt;
    while (raw->endsWith('\0'))
        raw->chop(1);
    // Tested after the NULs are cut, so a value made only of them counts as absent.
    if (raw->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*raw);
}

QMutex& spotlightLock()
{
    static QMutex lock;
    return lock;
}

// Guarded by spotlightLock(); entries change one path at a time.
QHash<QString, QString>& spotlightHosts()
{
    static QHash<QString, QString> hosts;
    return hosts;
}

bool isNumeric(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Goes by code points, since a digit outside the basic plane takes two QChars. Number
    // characters of any script count, and empty text does not.
    for (const uint codePoint : text.toUcs4()) {
        if (!QChar::isNumber(char32_t(codePoint)))
            return false;
    }
    return true;
}

} // namespace

std::optional<QByteArray> attributeData(const QString& path)
{
    return nativeAttributeData(QFile::encodeName(path));
}

// Prefers the where-from list. Failing that, the two single addresses are wrapped in a property
// list of the same shape, so host() need not know which source the bytes came from.
std::optional<QByteArray> nativeAttributeData(const QByteArray& nativePath)
{
    // A list that cannot be read leaves each attribute to be asked for.
    const std::optional<QList<QByteArray>> listed = ExtendedAttributes::namesNative(nativePath);
    const auto holds = [&listed](const char* name) {
        if (!listed)
            return true;
        for (const QByteArray& entry : *listed) {
            if (entry == name)
                return true;
        }
        return false;
    };
    // An empty list, unlike one that could not be read, shows that there is nothing to ask for.
    if (listed && listed->isEmpty())
        return std::nullopt;
    if (holds(whereFromsAttribute)) {
        // A where-from attribute that is listed but cannot be read does not end the search; the
        // single addresses are tried next.
        if (std::optional<QByteArray> data =
                ExtendedAttributes::readNative(nativePath, whereFromsAttribute, maxAttributeBytes))
            return data;
    }
    QStringList entries;
    // The order counts: firstHost() takes the first usable address, so the origin wins over the
    // referrer.
    for (const char* name : {originAttribute, referrerAttribute}) {
        if (!holds(name))
            continue;
        if (std::optional<QString> address = addressAttribute(nativePath, name))
            entries.append(*address);
    }
    if (entries.isEmpty())
        return std::nullopt;
    return PropertyList::toXml(entries);
}

std::optional<QString> host(const QByteArray& attributeData)
{
    const std::optional<QStringList> entries = addresses(attributeData);
    if (!entries)
        return std::nullopt;
    return firstHost(*entries);
}

QHash<QString, QString> hosts(const QStringList& paths)
{
    QHash<QString, QString> found;
    for (const QString& path : paths) {
        // Paths without a host are left out of the result, and a path given twice has one entry.
        if (std::optional<QString> name = nativeHost(QFile::encodeName(path)))
            found.insert(path, *name);
    }
    return found;
}

std::optional<QString> nativeHost(const QByteArray& nativePath)
{
    const std::optional<QByteArray> data = nativeAttributeData(nativePath);
    if (!data)
        return std::nullopt;
    return host(*data);
}

void noteSpotlight(const QVariant& value, const QString& path)
{
    // Worked out before the lock is taken, so other threads wait only for the change to the table.
    const std::optional<QString> found = firstHost(stringEntries(value));
    const QMutexLocker locker(&spotlightLock());
    if (found)
        spotlightHosts().insert(path, *found);
    else
        spotlightHosts().remove(path);
}

std::optional<QString> spotlightHost(const QString& path)
{
    const QMutexLocker locker(&spotlightLock());
    const auto entry = spotlightHosts().constFind(path);
    if (entry == spotlightHosts().constEnd())
        return std::nullopt;
    // The string is copied out while the lock is still held; the iterator could be invalid once
    // another thread changes the table.
    return *entry;
}

QStringList stringEntries(const QVariant& value)
{
    // Compares exact types, because toStringList() would also turn a single string into a list. In
    // a mixed list, elements that are not strings are skipped rather than converted.
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList();
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        return {};
    QStringList entries;
    for (const QVariant& element : value.toList()) {
        if (element.metaType() == QMetaType::fromType<QString>())
            entries.append(element.toString());
    }
    return entries;
}

std::optional<QString> parsedHost(const QString& address)
{
    const QString trimmed = address.trimmed();
    const qsizetype separator = trimmed.indexOf(QStringLiteral("://"));
    if (separator < 0)
        return std::nullopt;
    const QString scheme = trimmed.left(separator).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;

    QString authority = trimmed.mid(separator + 3);
    for (qsizetype index = 0; index < authority.size(); ++index) {
        const QChar c = authority.at(index);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
            authority.truncate(index);
            break;
        }
    }
    const qsizetype userEnd = authority.lastIndexOf(QLatin1Char('@'));
    if (userEnd >= 0)
        authority = authority.mid(userEnd + 1);

    QString name;
    // Colons inside the brackets belong to the address, so the port rule below cannot be used.
    // "[fe80::1%en0]:80" gives "fe80::1"; the part after "%" serves only when the part before it
    // is empty.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        const QString inside = authority.mid(1, close - 1);
        const qsizetype zone = inside.indexOf(QLatin1Char('%'));
        const QStringList parts =
            zone < 0 ? QStringList{inside} : QStringList{inside.left(zone), inside.mid(zone + 1)};
        for (const QString& part : parts) {
            if (!part.isEmpty()) {
                name = part;
                break;
            }
        }
    } else {
        name = authority;
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        // Only a numeric ending is taken for a port; any other text after the colon stays in the
        // name.
        if (colon >= 0 && isNumeric(authority.mid(colon + 1)))
            name = authority.left(colon);
    }
    return displayHost(name);
}

std::optional<QString> displayHost(const QString& host)
{
    QString name = host.trimmed();
    // Removes a single final dot, so "a.example." and "a.example" give the same host. A name that
    // was only a dot is then refused as empty.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.toUcs4().size() > 253 || name.contains(QLatin1Char(' '))
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('@')))
        return std::nullopt;
    // Lower-casing comes after decoding, so it covers the decoded letters too. The length and
    // character tests above apply to the name as it was before decoding.
    const QString decoded = Punycode::decodeHost(name).toLower();
    if (decoded.isEmpty())
        return std::nullopt;
    return decoded;
}

} // namespace DownloadSource
