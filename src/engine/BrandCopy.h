#pragma once

#include <QString>

#include <functional>

// Keeps the engine's own name out of everything the user reads. Each line that
// is withheld goes to standard error, the only place such text is kept.
namespace BrandCopy {

// The engine-name pattern (case-insensitive, Unicode word boundaries).
const QString& enginePattern();

// True when the pattern matches anywhere in the text.
bool mentionsEngine(const QString& text);

// The transcript without its branded lines; each dropped line goes to `log`.
QString customerTranscript(const QString& transcript,
                           const std::function<void(const QString&)>& log = {});

// Writes "Larkspan hid an engine line: <line>\n" to standard error.
void logHiddenLine(const QString& line);

} // namespace BrandCopy
