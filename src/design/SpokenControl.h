#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The element assistive technology sees for a drawn control: an invisible
// item with a title, a value and a press action, through Qt's accessibility
// interface. The drawn control beside it takes the pointer; this one answers
// the screen reader's press. Its `enabled` is the item's own, which follows
// the enclosing items as well.
class SpokenControl : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
    // Written to the object name, which Qt's platform bridges report as the
    // accessibility identifier; empty clears it.
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY changed)
    // Read as static text; wins over `namedButton`.
    Q_PROPERTY(bool textual READ textual WRITE setTextual NOTIFY changed)
    Q_PROPERTY(bool namedButton READ namedButton WRITE setNamedButton NOTIFY changed)

public:
    explicit SpokenControl(QQuickItem* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString value() const { return m_value; }
    void setValue(const QString& value);
    QString identifier() const { return objectName(); }
    void setIdentifier(const QString& identifier);
    bool textual() const { return m_textual; }
    void setTextual(bool textual);
    bool namedButton() const { return m_namedButton; }
    void setNamedButton(bool named);

    // What the screen reader reads as the value: the value, or the title for
    // textual controls without one.
    QString spokenValue() const;

    // The screen reader's press: nothing and false while disabled, else the
    // action runs (the latest handler of `pressed`) and true.
    Q_INVOKABLE bool accessibilityPerformPress();

Q_SIGNALS:
    void changed();
    void pressed();

private:
    void announce(int eventType);

    QString m_title;
    QString m_value;
    bool m_textual = false;
    bool m_namedButton = false;
};
