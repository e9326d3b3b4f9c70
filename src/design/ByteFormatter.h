#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The byte formats for QML: `D.ByteFormat.string(bytes)`.
class ByteFormatter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ByteFormat)
    QML_SINGLETON

public:
    explicit ByteFormatter(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString string(double bytes) const;
    // {value, unit}, for figures set in two fonts.
    Q_INVOKABLE QVariantMap parts(double bytes) const;
};
