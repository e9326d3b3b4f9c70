/*
 * Turns colour token names into colours and draws chart labels as white text over a black shadow.
 * shadowedText breaks a string with labelLines and hands the result to shadowedLines, which does
 * the painting; a caller that already holds broken lines can enter there directly. Lines should be
 * painted in the font and width they were broken for, since shadowedLines does not measure their
 * width again. Nothing is kept between calls.
 */
#include "diskmap/ChartPaint.h"

#include "design/ColorToken.h"
#include "design/FontTokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QTextLayout>
#include <QTextOption>

namespace ChartPaint {

QColor tokenColor(const QString& name, bool dark)
{
    const Appearance appearance = dark ? Appearance::dark : Appearance::light;
    const std::optional<ColorToken> token = colorTokenFromString(name);
    return PaletteTokens::resolve(token.value_or(ColorToken::track), appearance);
}

// Channels are capped at 1, so 0.9 raised by 0.2 gives 1.0, and a light colour drifts towards
// white. Alpha is carried over as it is.
QColor brighter(const QColor& color, double amount)
{
    const auto lift = [amount](float channel) { return std::min(1.0, double(channel) + amount); };
    return QColor::fromRgbF(float(lift(color.redF())), float(lift(color.greenF())), float(lift(color.blueF())),
                            color.alphaF());
}

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font(FontTokens::systemFamily());
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QStringList labelLines(const QString& text, const QFont& font, double width, int lines)
{
    QStringList out;
    if (width <= 0 || lines <= 0)
        return out;
    // Line breaks and direction marks in a name are shown as spaces.
    QString plain = text;
    // Done before the layout runs, so a separator inside a name cannot force a break of its own
    // and use up one of the allowed lines.
    for (QChar& c : plain)
        if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph
            || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    const QFontMetricsF metrics(font);
    // Takes all the text from `from` to the end, not just one line's share, so the ellipsis stands
    // for everything left out. Text that fits comes back whole.
    const auto elided = [&](int from) {
        return metrics.elidedText(plain.mid(from).simplified(), Qt::ElideRight, width);
    };
    // Lines break between words only; a word wider than the line is never
    // split over two: its line is elided and is the label's last, as is the
    // last line allowed.
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString shown = plain.mid(line.textStart(), line.textLength()).trimmed();
        // A blank line does not count towards `lines`, and the loop still ends because createLine
        // has moved on through the text.
        if (shown.isEmpty())
            continue;
        // With two lines allowed, the first is added as broken and the second takes all the
        // remaining text, elided. The 0.01 keeps rounding in the measured width from passing for a
        // word that is too wide.
        if (out.size() + 1 == lines || line.naturalTextWidth() > width + 0.01) {
            out.append(elided(line.textStart()));
            break;
        }
        out.append(shown);
    }
    layout.endLayout();
    return out;
}

int shadowedText(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, double opacity,
                 double shadowOpacity, int flags, int lines)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return 0;
    const QStringList shown = labelLines(text, font, rect.width(), lines);
    shadowedLines(painter, rect, shown, font, opacity, shadowOpacity, flags);
    return int(shown.size());
}

void shadowedLines(QPainter* painter, const QRectF& rect, const QStringList& lines, const QFont& font, double opacity,
                   double shadowOpacity, int flags)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QFontMetricsF metrics(font);
    painter->save();
    painter->setFont(font);
    // The margin of 2 leaves room for the shadow, drawn 1 lower, and for glyphs that overhang.
    // Intersecting keeps the caller's own clip in force.
    painter->setClipRect(rect.adjusted(-2, -2, 2, 2), Qt::IntersectClip);
    double y = rect.top();
    // Centres the block as a whole: three lines of height 10 around a centre at 50 start at 35.
    if (flags & Qt::AlignVCenter)
        y = rect.center().y() - metrics.height() * double(lines.size()) / 2;
    for (const QString& line : lines) {
        const QRectF lineRect(rect.left(), y, rect.width(), metrics.height());
        const int align = (flags & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
        painter->setPen(QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
        painter->drawText(lineRect.translated(0, 1), align | Qt::AlignTop, line);
        painter->setPen(QColor::fromRgbF(1, 1, 1, float(opacity)));
        painter->drawText(lineRect, align | Qt::AlignTop, line);
        y += metrics.height();
    }
    painter->restore();
}

} // namespace ChartPaint
