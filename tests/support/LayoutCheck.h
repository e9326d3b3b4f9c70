#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// What a user cannot read in a window as it is drawn now: a shown text or
// control that lies past the window's edge, past its card's edge, or is cut
// by a clipping item that cannot scroll to it, a paragraph squeezed into a
// narrow column of many lines, and two shown texts drawn over each other. Each fault is one line naming the item(s), where they lie
// and what they show. Texts scrolled wholly out of their view, hidden,
// transparent or empty are not looked at; a popup's texts are compared only
// with those of the same popup, which is drawn above the rest.
//
// Every screen's scenario renders itself at the smallest window the app
// allows and at the default one, in both appearances, and asks this of each
// (AppScenario::layoutFaults).
namespace LayoutCheck {

QStringList faults(QQuickWindow* window);

// Where a text item's letters are drawn, in its own coordinates (its laid
// out lines, placed by its alignment), or its whole box for anything else.
QRectF drawnRect(const QQuickItem* item);

} // namespace LayoutCheck
