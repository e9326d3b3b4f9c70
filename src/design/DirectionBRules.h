#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The direction rules for QML: `D.DirectionB.heroStops(D.Palette.dark,
// D.Palette.increaseContrast)` gives colours, `hotItems(count, ["low"])` row
// names.
class DirectionBRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DirectionB)
    QML_SINGLETON

public:
    explicit DirectionBRules(QObject* parent = nullptr) : QObject(parent) {}

    // Unknown level names count as "ok".
    Q_INVOKABLE QStringList hotItems(int leftoverCount, const QStringList& driveLevels) const;
    Q_INVOKABLE QVariantList heroStops(bool dark, bool increaseContrast) const;
};
