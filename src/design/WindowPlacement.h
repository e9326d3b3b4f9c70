#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWindow;

// Where a window comes up: all of it, its frame included, inside the free
// area of its screen (the screen less its panels and docks). A window made
// taller than a small screen would put its bottom edge, and with it the
// buttons there, out of reach.
namespace WindowPlacement {

// The geometry of the window's content (what QWindow::setGeometry takes)
// for a window of `size` whose frame adds `frame`: its size cut to what fits
// in `available` but never below `minimum`; at `wanted` (where its content
// was) moved just enough to fit, or centred when there is no such place. A
// window that cannot fit keeps its title bar on the screen.
QRect inside(const QRect& available, const QSize& size, const QSize& minimum, const QMargins& frame,
             std::optional<QPoint> wanted);

// Where the drawn part of a panel of `size` that drops from `anchor` (its
// tray icon) comes (its top-left): `gap` below the anchor, its left edge at
// the anchor's, moved along just enough to lie inside `available`; above the
// anchor where there is no room below it. Only the drawn part counts: clear
// room around it (for its shadow) may lie past the screen's edge, so a panel
// under an icon in the screen's corner still lies under the icon.
QPoint below(const QRect& available, const QRect& anchor, const QSize& size, int gap);

// Places a window that is about to be shown inside the free area of the
// screen of `near` (the window the user works in) or else its own. Before it
// is on screen its frame is not known yet and that of `near` stands in for
// it (a desktop frames its windows alike); once it is exposed it is placed
// again by its own frame. `keepPosition`: a window shown before comes back
// where it was, moved only as far as it must.
void place(QWindow* window, const QWindow* near, bool keepPosition);

} // namespace WindowPlacement
