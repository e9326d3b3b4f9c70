#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Extended attributes of one item in the file system. A symbolic link is never
// followed: its own attributes are read.
namespace ExtendedAttributes {

// The value of the attribute `name` of the item at `path`, or nothing when the
// item has no such attribute, cannot be read, or the value is empty or longer
// than `maxSize` bytes. A value that changes size between the two reads is
// not trusted either.
std::optional<QByteArray> read(const QString& path, const QByteArray& name, qsizetype maxSize);

// As read, for the item whose path has the bytes `nativePath`.
std::optional<QByteArray> readNative(const QByteArray& nativePath, const QByteArray& name, qsizetype maxSize);

// The names of the attributes of the item whose path has the bytes
// `nativePath` (empty when it has none), or nothing when they cannot be
// listed. One call answers for most items, which hold no attribute at all.
std::optional<QList<QByteArray>> namesNative(const QByteArray& nativePath);

} // namespace ExtendedAttributes
