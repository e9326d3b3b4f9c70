#pragma once

#include <QString>
#include <QStringList>

// The small text rules shared by the readers of the engine's and the
// installer's output: what counts as a blank and as a line break.
namespace EngineText {

// The blank, the tab and the other Unicode space separators (no line breaks).
bool isBlank(QChar c);
// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(QChar c);

// Blanks and tabs removed from both ends.
QString trimBlanks(const QString& text);

// Cut at every line-break character on its own; empty pieces dropped.
QStringList nonEmptyLines(const QString& text);

} // namespace EngineText
