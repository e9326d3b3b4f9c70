/*
 * Decodes an image to fit the item in device pixels, then draws it centred inside a rounded clip.
 * The setters only store and schedule; decoding waits for paint(), when size and pixel ratio are
 * known.
 */
#include "design/RoundedImage.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setMipmap(true);
}

void RoundedImage::setSource(const QString& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Without this, an old image of matching size would still be drawn for the new source.
    m_cache = QImage();
    Q_EMIT changed();
    update();
}

void RoundedImage::setCornerRadius(qreal radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    Q_EMIT changed();
    update();
}

bool RoundedImage::loaded() const
{
    return !m_source.isEmpty() && QImageReader(m_source).canRead();
}

void RoundedImage::paint(QPainter* painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * ratio).toSize();
    if (pixels.isEmpty() || m_source.isEmpty())
        return;
    if (m_cache.size() != pixels) {
        QImageReader reader(m_source);
        QSize scaled = reader.size();
        // A 24x24 image in 100x50 pixels is decoded at 50x50; an unknown size takes the full area.
        scaled = scaled.isValid() ? scaled.scaled(pixels, Qt::KeepAspectRatio) : pixels;
        reader.setScaledSize(scaled);
        m_cache = reader.read();
        // Covers formats whose reader does not apply the requested size.
        if (!m_cache.isNull() && m_cache.size() != scaled)
            m_cache = m_cache.scaled(scaled, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (m_cache.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(boundingRect(), m_cornerRadius, m_cornerRadius);
    painter->setClipPath(clip);
    // Back to item units: 100 pixels at ratio 2 are 50 wide.
    const QSizeF drawn = QSizeF(m_cache.size()) / ratio;
    const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    painter->drawImage(target, m_cache);
}
