#include "diskmap/ChartPaint.h"

#include "design/ColorToken.h"
#include "design/FontTokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QTextLayout>

namespace ChartPaint {

QColor tokenColor(const QString& name, bool dark)
{
    const Appearance appearance = dark ? Appearance::dark : Appearance::light;
    const std::optional<ColorToken> token = colorTokenFromString(name);
    return PaletteTokens::resolve(token.value_or(ColorToken::track), appearance);
}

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

namespace {

// The text broken into at most `lines` lines of `width`, the last elided.
QStringList wrapped(const QString& text, const QFont& font, double width, int lines)
{
    QStringList out;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int start = 0;
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = out.size() + 1 == lines;
        if (last) {
            out.append(metrics.elidedText(text.mid(start).simplified(), Qt::ElideRight, width));
            break;
        }
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return out;
}

} // namespace

int shadowedText(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, double opacity,
                 double shadowOpacity, int flags, int lines)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return 0;
    // Line breaks and direction marks in a name are shown as spaces.
    QString plain = text;
    for (QChar& c : plain)
        if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph
            || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    const QStringList shown = wrapped(plain, font, rect.width(), lines);
    const QFontMetricsF metrics(font);
    painter->save();
    painter->setFont(font);
    painter->setClipRect(rect.adjusted(-2, -2, 2, 2), Qt::IntersectClip);
    double y = rect.top();
    if (flags & Qt::AlignVCenter)
        y = rect.center().y() - metrics.height() * double(shown.size()) / 2;
    for (const QString& line : shown) {
        const QRectF lineRect(rect.left(), y, rect.width(), metrics.height());
        const int align = (flags & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
        painter->setPen(QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
        painter->drawText(lineRect.translated(0, 1), align | Qt::AlignTop, line);
        painter->setPen(QColor::fromRgbF(1, 1, 1, float(opacity)));
        painter->drawText(lineRect, align | Qt::AlignTop, line);
        y += metrics.height();
    }
    painter->restore();
    return int(shown.size());
}

} // namespace ChartPaint
