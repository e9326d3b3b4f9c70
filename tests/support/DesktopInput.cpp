/*
 * Sends synthetic key presses and clicks to the X server through XTest, and asks the server about
 * its window manager, tray and keyboard focus. The constructor opens a connection that all methods
 * share and the destructor closes. If the display cannot be opened, the object still exists and
 * its queries and actions answer false or 0. A key goes from Qt key to X symbol to the keymap's
 * keycode before it is sent.
 */
#include "support/DesktopInput.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <optional>
#include <vector>

struct DesktopInput::Connection {
    // Null when the display could not be opened, so each use checks it first.
    Display* display = nullptr;
};

namespace {

// The ranges work by offset because both sides number them consecutively: Qt::Key_C is Key_A + 2
// and gives XK_a + 2, XK_c. Letters map to the lower-case symbol, so type() does not add Shift for
// them on an ordinary keymap.
std::optional<KeySym> keySymbol(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_Tab;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Comma: return XK_comma;
    case Qt::Key_Period: return XK_period;
    case Qt::Key_Question: return XK_question;
    case Qt::Key_Slash: return XK_slash;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    default: return std::nullopt;
    }
}

bool rootNames(Display* display, const char* property)
{
    // True looks the atom up without creating it; None means that no client has ever named it, so
    // the property cannot be set.
    const Atom atom = XInternAtom(display, property, True);
    if (atom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    // Xlib hands back 32-bit items as longs, which is why the data can be read as a Window.
    const bool named = status == Success && type == XA_WINDOW && count == 1 && data
                       && *reinterpret_cast<Window*>(data) != None;
    if (data)
        XFree(data);
    return named;
}

} // namespace

DesktopInput::DesktopInput() : m_connection(std::make_unique<Connection>())
{
    m_connection->display = XOpenDisplay(nullptr);
}

DesktopInput::~DesktopInput()
{
    if (m_connection->display)
        XCloseDisplay(m_connection->display);
}

bool DesktopInput::ready() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return m_connection->display && XTestQueryExtension(m_connection->display, &event, &error, &major, &minor);
}

bool DesktopInput::windowManagerRunning() const
{
    return m_connection->display && rootNames(m_connection->display, "_NET_SUPPORTING_WM_CHECK");
}

bool DesktopInput::trayRunning() const
{
    if (!m_connection->display)
        return false;
    // The tray's selection is named per screen: screen 0 gives "_NET_SYSTEM_TRAY_S0".
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_connection->display));
    const Atom selection = XInternAtom(m_connection->display, name.constData(), False);
    return XGetSelectionOwner(m_connection->display, selection) != None;
}

unsigned long DesktopInput::inputFocus() const
{
    if (!m_connection->display)
        return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_connection->display, &focus, &revert);
    // PointerRoot is a focus mode, not a window id, so it counts as no window.
    return focus == PointerRoot ? 0 : focus;
}

bool DesktopInput::type(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    Display* display = m_connection->display;
    const std::optional<KeySym> symbol = keySymbol(key);
    if (!display || !symbol)
        return false;
    const KeyCode code = XKeysymToKeycode(display, *symbol);
    if (code == 0)
        return false;
    // A symbol on the key's second level ("?" over "/") needs Shift.
    if (XkbKeycodeToKeysym(display, code, 0, 0) != *symbol && XkbKeycodeToKeysym(display, code, 0, 1) == *symbol)
        modifiers |= Qt::ShiftModifier;
    // keySymbol() turns Backtab into plain Tab, so only the added Shift makes it go backwards.
    if (key == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    std::vector<KeyCode> held;
    for (const auto& [modifier, held_symbol] : {std::pair{Qt::ControlModifier, XK_Control_L},
                                                std::pair{Qt::ShiftModifier, XK_Shift_L},
                                                std::pair{Qt::AltModifier, XK_Alt_L}}) {
        if (modifiers & modifier)
            held.push_back(XKeysymToKeycode(display, held_symbol));
    }
    for (const KeyCode each : held)
        XTestFakeKeyEvent(display, each, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Released in reverse, so modifiers nest round the key: Control down, Shift down, key, Shift
    // up, Control up.
    for (auto each = held.rbegin(); each != held.rend(); ++each)
        XTestFakeKeyEvent(display, *each, False, CurrentTime);
    // Waits until the server has processed the requests; the receiving window may still have to
    // handle its events.
    XSync(display, False);
    return true;
}

bool DesktopInput::click(QPoint global, Qt::MouseButton button)
{
    Display* display = m_connection->display;
    if (!display)
        return false;
    const unsigned int number = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    // Button events carry no position, so the pointer must move first.
    XTestFakeMotionEvent(display, DefaultScreen(display), global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(display, number, True, CurrentTime);
    XTestFakeButtonEvent(display, number, False, CurrentTime);
    XSync(display, False);
    return true;
}
