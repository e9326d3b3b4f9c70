#pragma once

#include <QRegularExpression>
#include <QString>

// Terminal escape sequences the engine and the installer may print: colour
// and cursor codes, window-title sequences and carriage returns.
namespace ANSI {

// Compiled once; callers check isValid() before use.
const QRegularExpression& escapes();

// The text with every escape sequence removed (unchanged if the pattern is
// unusable).
QString removeEscapes(const QString& text);

} // namespace ANSI
