#pragma once

#include <QString>

// Text measured and cut in user-perceived characters (grapheme clusters), so
// that no cut splits a surrogate pair or parts a letter from its marks.
namespace Graphemes {

qsizetype count(const QString& text);

// The first `characters` characters of the text (all of it when shorter).
QString leading(const QString& text, qsizetype characters);

// At most `limit` characters: a longer text keeps its first `limit` - 1 and
// ends with "…" (U+2026).
QString shortened(const QString& text, qsizetype limit);

} // namespace Graphemes
