#pragma once

#include "app/phase/LoadPhase.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// LoadPhase as a QML value type (`property loadPhase phase`).
struct LoadPhaseForeign {
    Q_GADGET
    QML_FOREIGN(LoadPhase)
    QML_VALUE_TYPE(loadPhase)
};

// Builds phases in QML, for previews and the gallery: `D.Phases.scanning(…)`.
// Stores build theirs in C++.
class Phases : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Phases(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE LoadPhase idle() const { return LoadPhase::idle(); }
    Q_INVOKABLE LoadPhase ready() const { return LoadPhase::ready(); }
    Q_INVOKABLE LoadPhase scanning(const QString& message) const { return LoadPhase::scanning(message); }
    Q_INVOKABLE LoadPhase working(const QString& message, double fraction) const
    {
        return LoadPhase::working(message, fraction);
    }
    Q_INVOKABLE LoadPhase failed(const QString& message) const { return LoadPhase::failed(message); }
    Q_INVOKABLE LoadPhase failedWithDetails(const QString& message, const QString& details) const
    {
        return LoadPhase::failed(message, FailureDetails{details});
    }
};
