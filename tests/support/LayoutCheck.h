#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// What a user cannot read in a window as it is drawn now: a shown text,
// icon or control that lies past the window's edge or past its card's edge
// (below the fold too), or is cut (in part or wholly) by a clipping item
// that cannot scroll to it (it does not scroll, or not that far); a text
// squeezed to no width or height (its letters run past its box or vanish);
// a paragraph squeezed into a narrow column of many lines; a label that
// wraps where a figure meets its unit over a space a line may end at
// ("12.3 KB" rather than "12.3" and "KB" held by a no-break space); and two things
// drawn over each other where one hides the other (two texts, a control or
// icon over a text, two controls, an icon over a control). Each fault is
// one line naming the item(s), where they lie and what they show.
//
// Not faults: what is scrolled out of its view, or folded away inside an
// item of no size that clips; what is hidden, transparent or empty; a text,
// icon or control inside another (a button's label, a badge in its tile);
// an icon over an icon (a badge on a mark); a view (a list) with what lies
// over it (its placeholder); the invisible stand-ins that speak for a drawn
// control. A popup's or a sheet's items are compared only with those of the
// same popup or sheet, which is drawn above the rest.
//
// Every screen's scenario renders itself at the smallest window the app
// allows and at the default one, in both appearances, and asks this of each
// (AppScenario::layoutFaults).
namespace LayoutCheck {

QStringList faults(QQuickWindow* window);

// Whether a shown text, icon or control that does not scroll with the
// flickable lies where its content is drawn: scrolled, the content passes
// under it.
bool drawnOver(QQuickWindow* window, const QQuickItem* flickable);

// Where a text item's letters are drawn, in its own coordinates (its laid
// out lines, placed by its alignment), or its whole box for anything else.
QRectF drawnRect(const QQuickItem* item);

} // namespace LayoutCheck
