/*
 * Arranges child items through FlowGeometry. Changes of spacing, of children or of the item's size
 * merely call `polish()`, and Qt later runs `updatePolish`, where the measuring and placing
 * happen. Several changes before that moment thus cost one layout pass.
 */
#include "design/FlowLayout.h"

#include "design/FlowGeometry.h"

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void FlowLayout::setSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    polish();
}

void FlowLayout::setLineSpacing(qreal lineSpacing)
{
    if (lineSpacing == m_lineSpacing)
        return;
    m_lineSpacing = lineSpacing;
    // Both spacings share this signal, so bindings on either are evaluated again.
    Q_EMIT spacingChanged();
    polish();
}

QList<QQuickItem*> FlowLayout::laidOutChildren() const
{
    QList<QQuickItem*> items;
    for (QQuickItem* child : childItems()) {
        // A Repeater is an item of its own but never drawn: it takes no place.
        if (child->inherits("QQuickRepeater") || !child->isVisible())
            continue;
        items.append(child);
    }
    return items;
}

// Listens to implicit sizes, not actual ones: `updatePolish` sets the actual sizes itself and
// would otherwise schedule itself again. The unique connections keep a child watched twice from
// being connected twice.
void FlowLayout::watch(QQuickItem* child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Undoes `watch`, so a child that moved to another parent no longer triggers layouts here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the line breaks as they are, so it needs no new layout.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void FlowLayout::componentComplete()
{
    QQuickItem::componentComplete();
    polish();
}

void FlowLayout::updatePolish()
{
    const QList<QQuickItem*> items = laidOutChildren();
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QQuickItem* item : items)
        sizes.append({item->implicitWidth(), item->implicitHeight()});

    const QSizeF oneLine = FlowGeometry::sizeThatFits(std::nullopt, sizes, m_spacing, m_lineSpacing);
    // Must come before `width()` is read: an item without an explicit width takes its implicit
    // width as its width.
    setImplicitWidth(oneLine.width());
    // An explicit width counts even when it is 0; without any width the children stay on one line.
    const bool hasWidth = widthValid() || width() > 0;
    const QSizeF fitted = FlowGeometry::sizeThatFits(hasWidth ? std::optional<double>(width()) : std::nullopt,
                                                     sizes, m_spacing, m_lineSpacing);
    setImplicitHeight(fitted.height());

    const QList<QPointF> origins =
        FlowGeometry::place(QRectF(0, 0, hasWidth ? width() : oneLine.width(), height()), sizes, m_spacing,
                            m_lineSpacing);
    // `items`, `sizes` and `origins` run in parallel, one entry per laid-out child.
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setPosition(origins[i]);
        items[i]->setSize(sizes[i]);
    }
}
