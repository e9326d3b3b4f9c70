/*
 * Wraps FontTokens in an object, adding optional letter spacing and a query for a font's line
 * height.
 */
#include "design/Fonts.h"

#include <QFontMetricsF>

Fonts::Fonts(QObject* parent) : QObject(parent)
{
    // The first view that names a font registers the families.
    FontTokens::loadBundled();
}

QFont Fonts::system(qreal points, int weight, qreal tracking) const
{
    QFont font = FontTokens::system(points, QFont::Weight(weight));
    // Tracking is a distance in pixels added between letters, not a percentage; 0 leaves the
    // font's spacing untouched.
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont Fonts::mono(qreal points) const
{
    return FontTokens::mono(points);
}

qreal Fonts::lineSpacing(const QFont& font) const
{
    return QFontMetricsF(font).lineSpacing();
}
