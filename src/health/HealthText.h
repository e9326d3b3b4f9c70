/*
 * Hands QML the wording of two copy modules as maps keyed by name; both properties are CONSTANT,
 * so bindings do not follow a text that changes while the program runs.
 */
#pragma once

#include "health/DriveHealthViewCopy.h"
#include "health/StorageAlertsPaneCopy.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The fixed words of the drive-health views for QML: `HealthText.words.drivesTitle`,
// `HealthText.pane.storageAlerts`.
class HealthText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QVariantMap words READ words CONSTANT)
    Q_PROPERTY(QVariantMap pane READ pane CONSTANT)

public:
    explicit HealthText(QObject* parent = nullptr) : QObject(parent) {}

    QVariantMap words() const { return DriveHealthViewCopy::text(); }
    QVariantMap pane() const { return StorageAlertsPaneCopy::text(); }
};
