#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Views name their icons by system-symbol names ("trash", "bolt.fill"); this
// table turns each name into a glyph of the bundled icon font. A name that is
// missing draws the fallback glyph, so a gap shows on screen instead of
// leaving an empty hole.
namespace SymbolTable {

// The family of the icon font the glyphs belong to.
QString fontFamily();

// The font file, as the set-up script installs it.
QString fontFile();

// The glyph's code point, or nothing for an unknown name.
std::optional<char32_t> codePoint(const QString& symbolName);

// The glyph as text: the name's glyph, or the fallback glyph.
QString glyph(const QString& symbolName);
QString fallbackGlyph();

// Every name in the table, sorted.
QStringList names();

} // namespace SymbolTable
