/*
 * Decides whether clear pixels in a window will show what lies behind it. An answer forced by a
 * test comes first; otherwise the xcb platform asks the X server who owns the compositing
 * selection, and other platforms answer true. The result is not cached, so a call on xcb may wait
 * for two server replies. When the connection or a reply is missing, the answer is true.
 */
#include "app/ScreenCompositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

std::optional<bool>& forced()
{
    static std::optional<bool> answer;
    return answer;
}

// The compositing manager of an X11 screen owns the selection
// _NET_WM_CM_S<screen number> while it runs.
bool x11ScreenComposited()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return true;
    xcb_connection_t* connection = x11->connection();
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // ":0.1" names screen 1; a display without a screen part is screen 0.
        const QByteArray name(display);
        // The search for the dot starts at the colon, so dots in a host name are not taken for a
        // screen part: "a.b:0" stays screen 0.
        const qsizetype colon = name.lastIndexOf(':');
        const qsizetype dot = name.indexOf('.', colon < 0 ? 0 : colon);
        if (colon >= 0 && dot > colon)
            screen = name.mid(dot + 1).toInt();
    }
    const QByteArray atomName = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 1 asks for the atom only if it exists, so the query never creates the name it looks for.
    // The reply belongs to the caller, hence the free below.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(atomName.size()), atomName.constData()), nullptr);
    if (!atom)
        return true;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // never interned: no manager has ever claimed it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return true;
    const bool held = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return held;
}

} // namespace

bool ScreenCompositing::clearWindows()
{
    if (forced())
        return *forced();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11ScreenComposited();
    return true;
}

void ScreenCompositing::setForTesting(std::optional<bool> clear)
{
    forced() = clear;
}
