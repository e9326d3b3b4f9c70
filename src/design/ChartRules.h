#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The charts' and the probe mark's rules for QML: `D.ChartRules.healthTint(score)`
// gives a colour token name, `gaugeText(value, label)` the gauge's text,
// `probePose(elapsed)` the probe mark's {ringScale, ringOpacity, angle}.
class ChartRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ChartRules(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString healthTint(int score) const;
    Q_INVOKABLE double healthNumberSize(double diameter) const;
    Q_INVOKABLE double healthCaptionSize(double diameter) const;
    // An empty label counts as none.
    Q_INVOKABLE QString gaugeText(double value, const QString& label) const;
    Q_INVOKABLE QVariantMap probePose(double elapsed) const;
};
