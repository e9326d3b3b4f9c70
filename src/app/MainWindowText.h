#pragma once

#include "platform/ProgramIdentity.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The main window's own words and name, for Main.qml to bind to.
class MainWindowText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString windowName READ windowName CONSTANT)

public:
    explicit MainWindowText(QObject* parent = nullptr) : QObject(parent) {}

    static QString title() { return ProgramIdentity::name(); }
    // Confirmations find the main window by this object name.
    static QString windowName() { return QString::fromLatin1(ProgramIdentity::kMainWindowName); }
};
