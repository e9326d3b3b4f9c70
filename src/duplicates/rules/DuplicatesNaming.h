#pragma once

#include "duplicates/rules/DuplicateGroup.h"

#include <QString>

// How a group is named on screen. Pure; any thread.
namespace DuplicatesNaming {

// The last path component of the group's smallest path in text order (the
// first of equal ones in member order); empty for a group without members.
QString name(const DuplicateGroup& group);

// The names of the folders that hold the copies, in member order, each once
// (names that differ only in Unicode form count as one), empty names left
// out, joined by " · ".
QString folders(const DuplicateGroup& group);

// Text order: the composed (NFC) UTF-8 bytes, which is Unicode scalar order.
// Names that differ only in Unicode form are equal in it.
bool textLess(const QString& a, const QString& b);

// The last component of a path, trailing slashes ignored; "/" for the root,
// empty for the empty text.
QString lastComponent(const QString& path);

} // namespace DuplicatesNaming
