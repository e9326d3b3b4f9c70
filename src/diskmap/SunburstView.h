#pragma once

#include "diskmap/ChartGeometry.h"
#include "diskmap/HoverFade.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Draws one ring of sectors with labels where they have room; the hovered
// sector reaches further out and is brighter. The figure in the centre, the
// hover, tooltips and clicks are the QML wrapper's.
class SunburstView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QString hoveredId READ hoveredId WRITE setHoveredId NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    // False while the system asks for reduced motion: hover changes at once.
    Q_PROPERTY(bool animates READ animates WRITE setAnimates NOTIFY changed)
    Q_PROPERTY(QString figureNumber READ figureNumber NOTIFY changed)
    Q_PROPERTY(QString figureUnit READ figureUnit NOTIFY changed)
    Q_PROPERTY(QString figureName READ figureName NOTIFY changed)
    // The diameter of the hole, for the centre figure's width.
    Q_PROPERTY(double innerDiameter READ innerDiameter NOTIFY changed)
    // One entry per drawn sector for the accessible controls.
    Q_PROPERTY(QVariantList sectors READ sectorList NOTIFY changed)
    // The sector the keyboard is on: the one the arrows last moved to while
    // it is drawn, else the first drawn; empty without sectors.
    Q_PROPERTY(QString keyId READ keyId NOTIFY keyChanged)

public:
    explicit SunburstView(QQuickItem* parent = nullptr);

    QVariantList items() const { return m_itemList; }
    void setItems(const QVariantList& items);
    QString hoveredId() const { return m_hoveredId; }
    void setHoveredId(const QString& id);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool animates() const { return m_fade.animates(); }
    void setAnimates(bool animates);
    // How far an item is into its hovered look, 0 to 1, as last painted.
    double hoverLevel(const QString& id) const { return m_fade.level(id); }
    QString figureNumber() const { return figure().number; }
    QString figureUnit() const { return figure().unit; }
    QString figureName() const { return figure().name; }
    double innerDiameter() const { return m_ring.inner * 2; }
    QVariantList sectorList() const;
    QString keyId() const;

    // The arrows move the keyboard round the ring: Right and Down clockwise,
    // Left and Up back; true when the key was an arrow.
    Q_INVOKABLE bool moveKey(int key);

    Q_INVOKABLE QString idAt(double x, double y) const;
    Q_INVOKABLE QString tooltipFor(const QString& id) const;
    // The lines of the name drawn in an item's sector; empty when its sector
    // shows no label or it is not drawn.
    Q_INVOKABLE QStringList labelLines(const QString& id) const;
    // The size drawn under that name; empty when none is.
    Q_INVOKABLE QString labelSize(const QString& id) const;

    const SunburstGeometry::Ring& ring() const { return m_ring; }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void itemsChanged();
    void changed();
    void keyChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // What a sector's label shows and the width of its box.
    struct Label {
        QStringList name; // empty: no label
        bool showsSize = false;
        double width = 0;
    };
    static Label labelFor(const SunburstGeometry::Ring& ring, const SunburstGeometry::Sector& sector);

    SunburstGeometry::Figure figure() const { return SunburstGeometry::centreFigure(m_items, m_hoveredId); }
    void relayout();

    QVariantList m_itemList;
    QList<TreemapItem> m_items;
    SunburstGeometry::Ring m_ring;
    // One a sector of m_ring, in its order: a label depends on the ring alone
    // (its fonts are fixed), so it is laid out as the ring is, never per frame.
    QList<Label> m_labels;
    QString m_hoveredId;
    QString m_keyId;
    bool m_dark = false;
    HoverFade m_fade{[this] { update(); }};
};
