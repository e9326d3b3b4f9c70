#pragma once

#include <QByteArray>

#include <cstdint>

// How far a property list may reach before the parser is given it. The
// library behind system/probes/PropertyList recurses once per level of nesting (it
// overflows the stack on a list nested some ten thousand deep), writes
// indentation that grows with the depth, and expands every reference of a
// binary list afresh, so a few hundred bytes of arrays that each name the
// next one twice become millions of values. Documents past these bounds read
// as damaged; no property list a program writes comes near them.
namespace PropertyListBounds {

// Arrays and dictionaries inside one another, the top level counting as one.
inline constexpr int kDeepestNesting = 64;

// Whether the bytes stay within the bounds: nesting no deeper than
// kDeepestNesting and, for a binary list, no cycle and no more values once
// its references are expanded than twice its size in bytes (plus a little).
// A binary list whose tables cannot be read is out of bounds; XML is judged by
// its array and dictionary tags alone, so a tag inside a comment counts too.
bool within(const QByteArray& bytes);

} // namespace PropertyListBounds
