#pragma once

#include "diskmap/ChartGeometry.h"
#include "diskmap/HoverFade.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Draws the treemap of its items: tiles with a gradient, a label where they
// have room, the selected one outlined, the hovered one brighter. Hover,
// tooltips and clicks are the QML wrapper's; it asks idAt() where the
// pointer is and sets hoveredId.
class TreemapView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY changed)
    Q_PROPERTY(QString hoveredId READ hoveredId WRITE setHoveredId NOTIFY changed)
    Q_PROPERTY(QColor canvas READ canvas WRITE setCanvas NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    // False while the system asks for reduced motion: hover changes at once.
    Q_PROPERTY(bool animates READ animates WRITE setAnimates NOTIFY changed)
    // One entry per tile for the accessible controls: id, name, sizeText, x,
    // y, width, height.
    Q_PROPERTY(QVariantList tiles READ tileList NOTIFY tilesChanged)
    // The tile the keyboard is on: the one the arrows last moved to while it
    // is drawn, else the selected one, else the first; empty without tiles.
    Q_PROPERTY(QString keyId READ keyId NOTIFY keyChanged)
    // That tile as drawn, without the canvas around it.
    Q_PROPERTY(QRectF keyFrame READ keyFrame NOTIFY keyChanged)

public:
    explicit TreemapView(QQuickItem* parent = nullptr);

    QVariantList items() const { return m_itemList; }
    void setItems(const QVariantList& items);
    QString selectedId() const { return m_selectedId; }
    void setSelectedId(const QString& id);
    QString hoveredId() const { return m_hoveredId; }
    void setHoveredId(const QString& id);
    QColor canvas() const { return m_canvas; }
    void setCanvas(const QColor& color);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool animates() const { return m_fade.animates(); }
    void setAnimates(bool animates);
    // How far an item is into its hovered look, 0 to 1, as last painted.
    double hoverLevel(const QString& id) const { return m_fade.level(id); }
    QVariantList tileList() const;
    QString keyId() const;
    QRectF keyFrame() const;

    // An arrow key moves the keyboard to the tile beside it that way (it
    // stays where none lies that way); true when the key was an arrow.
    Q_INVOKABLE bool moveKey(int key);

    // The item under a point of the view; empty when none.
    Q_INVOKABLE QString idAt(double x, double y) const;
    // "<name> — <size>" of an item; empty when it is not drawn.
    Q_INVOKABLE QString tooltipFor(const QString& id) const;
    // The lines of the name drawn on an item's tile; empty when its tile
    // shows no label or it is not drawn.
    Q_INVOKABLE QStringList labelLines(const QString& id) const;
    // The size drawn under that name; empty when none is.
    Q_INVOKABLE QString labelSize(const QString& id) const;

    const QList<TreemapGeometry::Tile>& shapes() const { return m_tiles; }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void itemsChanged();
    void changed();
    void tilesChanged();
    void keyChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void relayout();

    QVariantList m_itemList;
    QList<TreemapItem> m_items;
    QList<TreemapGeometry::Tile> m_tiles;
    QString m_selectedId;
    QString m_hoveredId;
    QString m_keyId;
    QColor m_canvas = Qt::transparent;
    bool m_dark = false;
    HoverFade m_fade{[this] { update(); }};
};
