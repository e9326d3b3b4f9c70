#pragma once

#include "bigforgotten/rules/BigForgottenItem.h"

#include <QList>
#include <QSet>
#include <QString>

class SpaceMapNode;

// Turns a finished or partial scan tree into the rows of Big & Forgotten
// Files. Pure; any thread.
namespace BigForgotten::Extract {

// Listed items: the smallest size on disk that makes a file a row.
inline constexpr qint64 kMinimumBytes = 10'000'000;

// Folder extensions (lower case) whose folders are one item, never entered.
const QSet<QString>& packageExtensions();

// The extension of a name: the text after its last dot unless that dot
// comes first, lower-cased; empty when there is none.
QString extension(const QString& name);

// The rows of the tree below `root` (the root included), in walk order:
// depth first, parent before children, children in their stored order.
// Links are neither rows nor entered; further hard links of a row become its
// `otherLinks`. The verdict is the feature's provisional one.
QList<Candidate> candidates(const SpaceMapNode& root, const QString& home);

// Whether a folder between `root` and the item at `path` is a package.
bool isInsidePackage(const QString& path, const QString& root);

} // namespace BigForgotten::Extract
