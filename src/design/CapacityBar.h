#pragma once

#include "design/SegmentedBar.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

// A volume's used, other, purgeable and free space as a segmented bar. Byte
// counts arrive from QML as numbers; `attributed` may be left undefined.
class CapacityBar : public SegmentedBar {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double capacity READ capacity WRITE setCapacity NOTIFY countsChanged)
    Q_PROPERTY(double free READ free WRITE setFree NOTIFY countsChanged)
    Q_PROPERTY(double purgeable READ purgeable WRITE setPurgeable NOTIFY countsChanged)
    Q_PROPERTY(QVariant attributed READ attributed WRITE setAttributed NOTIFY countsChanged)

public:
    explicit CapacityBar(QQuickItem* parent = nullptr);

    double capacity() const { return double(m_capacity); }
    double free() const { return double(m_free); }
    double purgeable() const { return double(m_purgeable); }
    QVariant attributed() const;
    void setCapacity(double bytes);
    void setFree(double bytes);
    void setPurgeable(double bytes);
    void setAttributed(const QVariant& bytes);

    // Negative, non-finite and out-of-range counts are held to the range.
    static quint64 toBytes(double value);

Q_SIGNALS:
    void countsChanged();

private:
    void rebuild();

    quint64 m_capacity = 0;
    quint64 m_free = 0;
    quint64 m_purgeable = 0;
    std::optional<quint64> m_attributed;
};
