#pragma once

#include <QByteArray>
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

} // namespace ExtendedAttributes
