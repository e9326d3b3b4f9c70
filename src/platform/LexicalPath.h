#pragma once

#include <QByteArray>
#include <QString>

namespace LexicalPath {

// The path with "." and ".." segments and repeated or trailing slashes
// resolved by text alone, links never followed; ".." above the root stays at
// the root. The result always begins with "/".
QString resolved(const QString& path);

// The path made absolute (against the current folder) and then resolved();
// the empty path stays empty.
QString standardized(const QString& path);

// The folder above a path, by text alone: "/a" for "/a/b", "/" for "/a",
// empty for a path without a "/". The bytes form keeps a name's bytes.
QString parentOf(const QString& path);
QByteArray parentOf(const QByteArray& path);

// The last component of a path, one trailing "/" aside: "b" for "/a/b" and
// "/a/b/"; the path itself when nothing follows its last "/" ("/").
QString lastComponent(const QString& path);

} // namespace LexicalPath
