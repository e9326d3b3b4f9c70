#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

#include <memory>

// Keys and clicks typed through the X server (its test extension), as a
// user's keyboard and mouse reach the desktop: the server hands them to the
// window its focus and pointer say, and the window manager sees them first.
// Only in a desktop session (TestEnvironment::desktopSession()); a
// connection of its own, so nothing of Qt's state takes part in sending.
class DesktopInput {
public:
    DesktopInput();
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    // Whether the display was reached and its test extension answers.
    bool ready() const;
    // Whether a window manager runs on the display (it names its check
    // window on the root), and whether a tray takes icons there.
    bool windowManagerRunning() const;
    bool trayRunning() const;
    // The X window the server's keyboard focus is on (0 for none).
    unsigned long inputFocus() const;

    // A press and release of the key with the modifiers held around it
    // (Shift added where the key's symbol needs it on this keymap); false
    // for a key this helper does not know or this keymap lacks.
    bool type(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // The pointer moved to the point (in the screen's pixels), then a press
    // and release of the button.
    bool click(QPoint global, Qt::MouseButton button = Qt::LeftButton);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
