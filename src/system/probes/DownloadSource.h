#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Where a downloaded file came from, as a display host name ("example.com").
//
// The where-from list is a property list whose root is an array of addresses.
// It is read from the file's own extended attributes: a property-list copy of
// the where-from attribute, else the origin and referrer addresses the desktop
// records with downloads, made into the same list.
namespace DownloadSource {

// The attribute holding the where-from property list.
inline constexpr char whereFromsAttribute[] = "user.com.apple.metadata:kMDItemWhereFroms";
// The addresses the desktop's download managers record.
inline constexpr char originAttribute[] = "user.xdg.origin.url";
inline constexpr char referrerAttribute[] = "user.xdg.referrer.url";
// Larger attribute values are ignored.
inline constexpr qsizetype maxAttributeBytes = 65536;

// The where-from list of the item itself (a symbolic link is not followed) as
// property-list bytes, or nothing.
std::optional<QByteArray> attributeData(const QString& path);

// As attributeData, for the item whose path has the bytes `nativePath`. The
// item's attribute names are listed first: most items hold none of these, and
// only the ones listed are read.
std::optional<QByteArray> nativeAttributeData(const QByteArray& nativePath);

// The display host of the first usable address in where-from bytes, or nothing.
std::optional<QString> host(const QByteArray& attributeData);

// For each path that yields a host, its host; the others are left out.
QHash<QString, QString> hosts(const QStringList& paths);

// The host of the item whose path has the bytes `nativePath`, or nothing.
std::optional<QString> nativeHost(const QByteArray& nativePath);

// Records the host of a where-from value reported by the metadata index for
// `path`, or forgets the path's host when the value yields none.
void noteSpotlight(const QVariant& value, const QString& path);

// The host recorded for `path` by noteSpotlight, or nothing.
std::optional<QString> spotlightHost(const QString& path);

// The addresses of a where-from value: the text elements of a list, in order;
// nothing from any other value.
QStringList stringEntries(const QVariant& value);

// The display host of one web address: http and https only, user information
// and port dropped, internationalised labels decoded, lower case.
std::optional<QString> parsedHost(const QString& address);

// The display form of a host name, or nothing when it cannot be a host.
std::optional<QString> displayHost(const QString& host);

} // namespace DownloadSource
