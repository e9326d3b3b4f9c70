#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QEvent;

// Whether the keyboard, rather than a pointer, acted last in this program: a
// key press (a modifier alone aside) turns it on, a press of a mouse button,
// a finger or a pen turns it off. The focus ring shows only while it is on:
// focus that a click gave (or that stays where a click left it) wears no
// ring, and the next key shows the ring again where the focus is. One answer
// for the whole process, read in QML as `D.InputModality.keyboard`.
class InputModality : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool keyboard READ keyboard NOTIFY changed)

public:
    explicit InputModality(QObject* parent = nullptr);

    bool keyboard() const;

    // What one event says: true for a key press, false for a press of a
    // pointer, nothing for any other event.
    static std::optional<bool> keyboardAfter(const QEvent& event);

Q_SIGNALS:
    void changed();
};
