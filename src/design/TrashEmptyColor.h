#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The red of the Empty Trash button, which follows the appearance and the
// increased-contrast setting: `D.TrashEmptyColor.of(dark, increaseContrast)`.
class TrashEmptyColor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TrashEmptyColor(QObject* parent = nullptr) : QObject(parent) {}

    static QColor color(bool dark, bool increaseContrast);
    Q_INVOKABLE QColor of(bool dark, bool increaseContrast) const { return color(dark, increaseContrast); }
};
