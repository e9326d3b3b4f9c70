/*
 * Recases words and flattens breaks for display. capitalized() walks the text by code point,
 * carrying a word-start flag along; oneLine() replaces characters in a copy, so the length stays
 * the same.
 */
#include "design/formats/TextCase.h"

namespace TextCase {

QString capitalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate without its partner is taken as a single unit, so the walk still advances.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t code = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QString character = text.mid(i, length);
        if (QChar::isSpace(code) || QChar::isPunct(code)) {
            result += character;
            wordStart = true;
        } else {
            result += wordStart ? character.toUpper() : character.toLower();
            wordStart = false;
        }
        i += length;
    }
    return result;
}

QString oneLine(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        // Tabs are control characters too. Runs are not merged: a carriage return and line feed
        // give two spaces.
        const QChar::Category category = c.category();
        if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph
            || category == QChar::Other_Control || category == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    return shown;
}

} // namespace TextCase
