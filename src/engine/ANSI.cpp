#include "engine/ANSI.h"

namespace ANSI {

const QRegularExpression& escapes()
{
    // ESC [ ... letter (control sequences), ESC ] ... BEL (operating-system
    // commands such as window titles), and a bare carriage return.
    static const QRegularExpression pattern(
        QStringLiteral("\x1b\\[[0-9;?]*[a-zA-Z]|\x1b\\][^\x07]*\x07|\r"));
    return pattern;
}

QString removeEscapes(const QString& text)
{
    const QRegularExpression& pattern = escapes();
    if (!pattern.isValid())
        return text;
    QString cleaned = text;
    cleaned.remove(pattern);
    return cleaned;
}

} // namespace ANSI
