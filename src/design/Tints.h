#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The domain tints for QML. Colours come back as token names so bindings
// follow the appearance: `D.Palette.tokens[D.Tints.sessionTint(command)]`.
// Tones are pill tone names, symbols symbol names.
class Tints : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Tints(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString memoryPressureTone(const QString& pressure) const;
    Q_INVOKABLE QString sessionSymbol(const QString& command) const;
    Q_INVOKABLE QString sessionTint(const QString& command) const;
    Q_INVOKABLE QString deletionTone(const QString& status) const;
    // An unknown category name gives the blue of the caches.
    Q_INVOKABLE QString junkCategoryTint(const QString& category) const;
    Q_INVOKABLE QString installerTint(const QString& fileName) const;
};
