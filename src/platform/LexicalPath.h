#pragma once

#include <QString>

namespace LexicalPath {

// The path with "." and ".." segments and repeated or trailing slashes
// resolved by text alone, links never followed; ".." above the root stays at
// the root. The result always begins with "/".
QString resolved(const QString& path);

// The path made absolute (against the current folder) and then resolved();
// the empty path stays empty.
QString standardized(const QString& path);

} // namespace LexicalPath
