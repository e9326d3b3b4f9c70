#include "platform/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

namespace {

// The end of the first `characters` characters in code units, and how many
// characters the text has when it ends sooner.
struct Cut {
    qsizetype end = 0;
    qsizetype counted = 0;
};

Cut cutAfter(const QString& text, qsizetype characters)
{
    Cut cut;
    if (text.isEmpty())
        return cut;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (cut.counted < characters) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0)
            break;
        cut.end = next;
        ++cut.counted;
    }
    return cut;
}

} // namespace

qsizetype count(const QString& text)
{
    return cutAfter(text, text.size()).counted;
}

QString leading(const QString& text, qsizetype characters)
{
    return text.left(cutAfter(text, characters).end);
}

QString shortened(const QString& text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    // One character more than the limit tells whether the text is longer.
    if (cutAfter(text, limit + 1).counted <= limit)
        return text;
    return leading(text, limit - 1) + QChar(0x2026);
}

} // namespace Graphemes
