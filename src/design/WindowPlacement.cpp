/*
 * Works out where windows and anchored panels go, and places a window in two passes. place() sets
 * the geometry before the window is shown, with a borrowed frame where it can, and leaves an
 * ExposedPlacement on the window; that object repeats the fit at the first real expose, with the
 * window's own frame. Both passes take their rectangle from inside(), which settles the size first
 * and then each axis through fitted(). below() uses fitted() too, for a panel at an anchor.
 */
#include "design/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The left (or top) of a span of `length` inside [start, start + room): at
// `wanted` moved just enough, else centred; at `start` when it cannot fit.
int fitted(int start, int room, int length, std::optional<int> wanted)
{
    // This also keeps the clamp valid: with length above room its upper bound would lie under its
    // lower one, which std::clamp does not allow.
    if (length >= room)
        return start;
    const int centred = start + (room - length) / 2;
    // With start 0, room 1000 and length 400, a wanted 700 becomes 600, and no wish gives 300.
    return std::clamp(wanted.value_or(centred), start, start + room - length);
}

// Once the window is on screen with its own frame, places it again by it.
class ExposedPlacement : public QObject {
public:
    static constexpr char kName[] = "placedOnceExposed";

    // The window is the parent, so this object goes with it if no expose ever comes.
    explicit ExposedPlacement(QWindow* window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An expose event also arrives when a window stops being visible, hence the isExposed()
        // test.
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            // Removed before the geometry changes, so later expose events do not place the window
            // again.
            m_window->removeEventFilter(this);
            if (QScreen* screen = m_window->screen()) {
                const QRect place =
                    WindowPlacement::inside(screen->availableGeometry(), m_window->size(), m_window->minimumSize(),
                                            m_window->frameMargins(), m_window->position());
                if (place != m_window->geometry())
                    m_window->setGeometry(place);
            }
            // Deletion waits for the event loop because this object's own handler is still
            // running.
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWindow> m_window;
};

} // namespace

namespace WindowPlacement {

QRect inside(const QRect& available, const QSize& size, const QSize& minimum, const QMargins& frame,
             std::optional<QPoint> wanted)
{
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    // The minimum is applied last and wins: room 500 with minimum 600 gives 600.
    const QSize content(std::max(std::min(size.width(), roomWidth), minimum.width()),
                        std::max(std::min(size.height(), roomHeight), minimum.height()));
    const QSize outer = content.grownBy(frame);
    // The wish is for the content, but fitting is done on the outer rectangle, so the frame comes
    // off here and is added back in the result.
    const std::optional<int> wantedX = wanted ? std::optional(wanted->x() - frame.left()) : std::nullopt;
    const std::optional<int> wantedY = wanted ? std::optional(wanted->y() - frame.top()) : std::nullopt;
    const QPoint outerTopLeft(fitted(available.left(), available.width(), outer.width(), wantedX),
                              fitted(available.top(), available.height(), outer.height(), wantedY));
    return QRect(outerTopLeft + QPoint(frame.left(), frame.top()), content);
}

QPoint below(const QRect& available, const QRect& anchor, const QSize& size, int gap)
{
    const int under = anchor.y() + anchor.height() + gap;
    const int over = anchor.y() - gap - size.height();
    const bool roomBelow = under + size.height() <= available.y() + available.height();
    // With room on neither side the panel stays under the anchor, and fitted() then pulls it into
    // the area.
    const int y = roomBelow || over < available.y() ? under : over;
    return {fitted(available.x(), available.width(), size.width(), anchor.x()),
            fitted(available.y(), available.height(), size.height(), y)};
}

void place(QWindow* window, const QWindow* near, bool keepPosition)
{
    if (!window)
        return;
    QScreen* screen = near && near->isVisible() ? near->screen() : window->screen();
    if (!screen)
        return;
    // A frameless window (a panel) has no frame to borrow.
    const bool framed = !(window->flags() & Qt::FramelessWindowHint);
    const QMargins frame = !framed ? QMargins() : near && near->isVisible() ? near->frameMargins() : window->frameMargins();
    const std::optional<QPoint> wanted = keepPosition ? std::optional(window->position()) : std::nullopt;
    window->setGeometry(inside(screen->availableGeometry(), window->size(), window->minimumSize(), frame, wanted));
    // The name check keeps repeated calls before the first expose from stacking up filters.
    if (!window->findChild<QObject*>(QLatin1String(ExposedPlacement::kName), Qt::FindDirectChildrenOnly))
        new ExposedPlacement(window);
}

} // namespace WindowPlacement
