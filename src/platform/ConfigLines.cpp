#include "platform/ConfigLines.h"

#include "platform/RegularFile.h"

#include <QStringDecoder>

namespace ConfigLines {

namespace {

// Such a file holds a handful of entries; anything far larger is not it.
constexpr qint64 kLimit = 1024 * 1024;

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case '\n': case '\r': case 0x0B: case 0x0C: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

std::optional<QStringList> read(const QString& path)
{
    const auto bytes = RegularFile::readFollowingLinks(path, kLimit);
    if (!bytes)
        return std::nullopt;
    // The whole file at once: a stateful decoder would keep a last character
    // cut short for more input and report no error. A leading byte-order
    // mark is dropped.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return entries(text);
}

QStringList entries(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        qsizetype begin = start;
        qsizetype end = i;
        start = i + 1;
        while (begin < end && isBlank(text.at(begin)))
            ++begin;
        while (end > begin && isBlank(text.at(end - 1)))
            --end;
        if (begin < end && text.at(begin) != QLatin1Char('#'))
            lines.append(text.mid(begin, end - begin));
    }
    return lines;
}

} // namespace ConfigLines
