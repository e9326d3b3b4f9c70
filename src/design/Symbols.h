#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The symbol table as QML reads it: a Text in `D.Symbols.family` showing
// `D.Symbols.glyph("trash")`.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit Symbols(QObject* parent = nullptr);

    QString family() const;
    Q_INVOKABLE QString glyph(const QString& symbolName) const;
};
