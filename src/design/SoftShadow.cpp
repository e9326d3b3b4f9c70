/*
 * Builds a shadow in plain images on the CPU. mask draws a solid rounded rectangle into an 8-bit
 * alpha image and softens it with repeated boxBlur passes; paint fills a second image with the
 * shadow colour and cuts it down by that mask. The setters schedule a repaint only on a real
 * change, and the mask is rebuilt at each paint.
 */
#include "design/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// One pass of a box blur along rows (horizontal) or columns.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Each line is copied first, because the blur writes in place while the sliding sum still
    // needs the old values.
    std::vector<int> source(std::size_t(length), 0);
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i)
            source[std::size_t(i)] = horizontal ? image.scanLine(line)[i] : image.scanLine(i)[line];
        int sum = 0;
        // Pixels beyond the ends count as zero but the divisor stays the full span, so the shadow
        // fades towards the image edge.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[std::size_t(i)] : 0;
        const int span = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            const uchar value = uchar(sum / span);
            if (horizontal)
                image.scanLine(line)[i] = value;
            else
                image.scanLine(i)[line] = value;
            // Slides the window by one: with radius 2 at i = 5, pixel 3 leaves and pixel 8 enters,
            // giving 4 to 8 for i = 6.
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= source[std::size_t(out)];
            if (in < length)
                sum += source[std::size_t(in)];
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SoftShadow::set(qreal& field, qreal value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
    update();
}

void SoftShadow::setCornerRadius(qreal radius)
{
    set(m_cornerRadius, radius);
}

void SoftShadow::setBlur(qreal blur)
{
    set(m_blur, std::max<qreal>(0, blur));
}

void SoftShadow::setOffsetY(qreal offset)
{
    set(m_offsetY, offset);
}

void SoftShadow::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

QImage SoftShadow::mask(QSize size, qreal cornerRadius, qreal blur, qreal offsetY)
{
    QImage image(size, QImage::Format_Alpha8);
    image.fill(0);
    if (size.isEmpty())
        return image;
    {
        // The inner scope ends the painter before the blur touches the pixels.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QRectF shape = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(blur, blur, -blur, -blur).translated(0, offsetY);
        painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    }
    // Three box passes come close to a Gaussian whose reach is `blur`.
    const int radius = int(blur / 3);
    // A blur of 8 gives radius 2, so three passes spread 6 pixels; below 3 the radius is 0 and
    // nothing is blurred.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
    return image;
}

void SoftShadow::paint(QPainter* painter)
{
    const QSize box = size().toSize();
    const QImage alpha = mask(box, m_cornerRadius, m_blur, m_offsetY);
    QImage tinted(box, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.fillRect(tinted.rect(), m_color);
        // DestinationIn multiplies the colour already there by the mask's alpha: 64 under a mask
        // value of 128 ends near 32.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, alpha);
    }
    painter->drawImage(0, 0, tinted);
}
