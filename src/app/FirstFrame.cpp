#include "app/FirstFrame.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

void FirstFrame::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    if (m_swapped)
        disconnect(m_swapped);
    m_window = window;
    // The render thread swaps; the answer is taken on this object's thread.
    if (window && !m_shown) {
        m_swapped = connect(window, &QQuickWindow::frameSwapped, this, [this] {
            disconnect(m_swapped);
            if (!m_shown) {
                m_shown = true;
                Q_EMIT shownChanged();
            }
        }, Qt::QueuedConnection);
    }
    Q_EMIT windowChanged();
}

namespace NativeWindowBackground {

void paint(QQuickWindow* window)
{
    if (!window || window->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QColor color = window->color();
    if (color.alpha() < 255)
        return; // a clear window shows what lies behind it
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // The server fills the window with this pixel from the moment it maps,
    // until the first frame covers it (a 24-bit true-colour visual).
    const uint32_t pixel = (uint32_t(color.red()) << 16) | (uint32_t(color.green()) << 8) | uint32_t(color.blue());
    xcb_change_window_attributes(x11->connection(), xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(x11->connection());
}

} // namespace NativeWindowBackground
