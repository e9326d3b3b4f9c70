#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Tells when a window's first frame is on screen. The main window shows its
// own colour first and builds its screens once that frame is out, so it
// never sits black while they are made: `shown` turns true once, on the GUI
// thread, after the window's first frame was handed to the screen.
class FirstFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit FirstFrame(QObject* parent = nullptr) : QObject(parent) {}

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    bool shown() const { return m_shown; }

Q_SIGNALS:
    void windowChanged();
    void shownChanged();

private:
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swapped;
    bool m_shown = false;
};

// Paints a window's own background colour behind it before its first
// frame, where the desktop would otherwise show black (an X11 window that
// has no frame of its own yet). Elsewhere it does nothing.
namespace NativeWindowBackground {

void paint(QQuickWindow* window);

} // namespace NativeWindowBackground
