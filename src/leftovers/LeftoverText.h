#pragma once

#include <QString>
#include <QStringList>

// How leftover names are compared: canonically composed (NFC) text, lower-cased
// by the Unicode default mapping whatever the locale, lengths in user-perceived
// characters and orders by Unicode scalar value. Every name test of the
// leftover finders and their path guard goes through these.
namespace LeftoverText {

// NFC, then lower-cased.
QString folded(const QString& text);

// NFC form.
QString composed(const QString& text);

// User-perceived characters (grapheme clusters).
qsizetype characterCount(const QString& text);

// `text` begins with `prefix` (both already in one form), ending on a whole
// character: a combining mark right after the prefix belongs to its last
// character, so the prefix does not end there.
bool hasPrefix(const QString& text, const QString& prefix);

// Canonical equivalence.
bool equivalent(const QString& a, const QString& b);

// Order of the NFC forms by Unicode scalar value (not by UTF-16 code units).
bool scalarLess(const QString& a, const QString& b);

// Sorted by scalarLess, stable.
void sortByScalar(QStringList& names);

} // namespace LeftoverText
