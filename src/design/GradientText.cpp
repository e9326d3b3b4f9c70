/*
 * Paints one line of text with a solid or gradient pen and sizes the item to fit it. The setters
 * ignore a value equal to the stored one, otherwise store it, emit the shared changed() and
 * schedule a repaint. Only text and font go through remeasure(), since colours do not affect the
 * size.
 */
#include "design/GradientText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

constexpr QRgb kFallback = 0xFFC2185B;

} // namespace

GradientText::GradientText(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The setters return early on the default text and font, so the first measurement has to
    // happen here.
    remeasure();
}

void GradientText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    remeasure();
    Q_EMIT changed();
    update();
}

void GradientText::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    remeasure();
    Q_EMIT changed();
    update();
}

QVariantList GradientText::stopList() const
{
    QVariantList list;
    for (const QColor& c : m_stops)
        list.append(c);
    return list;
}

void GradientText::setStopList(const QVariantList& stops)
{
    QList<QColor> colors;
    for (const QVariant& v : stops)
        colors.append(v.value<QColor>());
    if (colors == m_stops)
        return;
    m_stops = colors;
    Q_EMIT changed();
    update();
}

void GradientText::remeasure()
{
    const QFontMetricsF metrics(m_font);
    setImplicitWidth(std::ceil(metrics.horizontalAdvance(m_text)));
    setImplicitHeight(std::ceil(metrics.height()));
    setBaselineOffset(metrics.ascent());
}

void GradientText::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_font);
    const QFontMetricsF metrics(m_font);
    const double textWidth = metrics.horizontalAdvance(m_text);
    QBrush brush(QColor::fromRgba(kFallback));
    if (m_stops.size() == 1) {
        brush = QBrush(m_stops.first());
    } else if (m_stops.size() > 1) {
        // The gradient spans the text, not the item; the minimum of 1 keeps its length above zero
        // for empty text.
        QLinearGradient gradient(0, 0, std::max(textWidth, 1.0), 0);
        // Three colours land at 0, 0.5 and 1.
        for (qsizetype i = 0; i < m_stops.size(); ++i)
            gradient.setColorAt(double(i) / double(m_stops.size() - 1), m_stops[i]);
        brush = QBrush(gradient);
    }
    painter->setPen(QPen(brush, 1));
    // The point lies on the baseline, matching remeasure()'s offset.
    painter->drawText(QPointF(0, metrics.ascent()), m_text);
}
