#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists (XML or binary) as Qt values, through libplist.
//
// Dictionaries are QVariantMap, arrays QVariantList, strings QString,
// Booleans bool, integers qint64, reals double, data QByteArray and dates
// QDateTime (UTC). Reading accepts either form; files are written as XML.
namespace PropertyList {

// The value of the bytes; an invalid QVariant when they are no property list.
QVariant parse(const QByteArray& bytes);

// Property-list files come from outside (bundles, other programs): larger
// ones are not read.
inline constexpr qint64 kFileLimit = 8 * 1024 * 1024;

// The value of the file; invalid when it is missing, no property list, or
// not a regular file of at most kFileLimit bytes (a link at the path is not
// followed, a pipe never waited on).
QVariant readFile(const QString& path);

// XML text of the value. Values of other types (and invalid ones) inside a
// dictionary or an array are left out; an unwritable top-level value gives
// empty bytes.
QByteArray toXml(const QVariant& value);

// The same in the binary form.
QByteArray toBinary(const QVariant& value);

// Writes the value to the file atomically, creating its folders first, with
// SafeFileWrite: `path` must lie inside `within`, and nothing below `within`
// may be a link. False when nothing could be written.
bool writeFile(const QString& within, const QString& path, const QVariant& value);
// The same inside the file's own folder, which may not be a link either.
bool writeFile(const QString& path, const QVariant& value);

} // namespace PropertyList
