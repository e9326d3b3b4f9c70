#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

// What the About window shows: the program's name, its version and the
// cleanup engine's credit (the sentence the licence topic opens with).
class AboutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString credits READ credits CONSTANT)

public:
    explicit AboutModel(QObject* parent = nullptr) : QObject(parent) {}

    QString windowTitle() const;
    QString name() const;
    QString version() const;
    QString credits() const;
};
