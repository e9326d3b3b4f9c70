import QtQuick
import QtQuick.Window
import Larkspan.Design as D

// Keeps what the keyboard moves to in view: when the focus lands on an item
// inside `content`, `flickable` scrolls as little as it takes to show it,
// with a little room above and below. A list inside the content that
// scrolls on its own (rows past a screenful) first brings the item's row
// into its own view: the page alone cannot reach a row the list has
// scrolled away.
QtObject {
    id: follower

    required property Flickable flickable
    required property Item content

    // Scrolls as little as it takes to show an item of the content; after a
    // key, the whole row of a list it lies in, where the row fits. (A press
    // focuses what it lands on, which is in sight: moving its list then
    // would carry the button away from under the pointer before the release.)
    function show(item) {
        let shown = item
        for (let each = item.parent; each && each !== follower.content; each = each.parent)
            if (D.InputModality.keyboard && typeof each.positionViewAtIndex === "function")
                shown = follower.showInList(each, item)
        const view = follower.flickable
        const top = shown.mapToItem(view.contentItem, 0, 0).y - 8
        const bottom = top + shown.height + 16
        if (top < view.contentY)
            view.contentY = Math.max(0, top)
        else if (bottom > view.contentY + view.height)
            view.contentY = Math.min(view.contentHeight - view.height, bottom - view.height)
    }

    // Shows the whole row that holds the item, where it fits the list's
    // height, else the item; gives back what it showed.
    function showInList(list, item) {
        let row = item
        while (row.parent && row.parent !== list.contentItem)
            row = row.parent
        if (row.height > list.height)
            row = item
        const top = row.mapToItem(list.contentItem, 0, 0).y
        const bottom = top + row.height
        const first = list.originY - list.topMargin
        const last = list.originY + list.contentHeight + list.bottomMargin - list.height
        if (top < list.contentY)
            list.contentY = Math.max(first, top)
        else if (bottom > list.contentY + list.height)
            list.contentY = Math.max(first, Math.min(last, bottom - list.height))
        return row
    }

    readonly property Connections focusWatch: Connections {
        target: follower.flickable.Window.window
        function onActiveFocusItemChanged() {
            const window = follower.flickable.Window.window
            const focused = window ? window.activeFocusItem : null
            for (let each = focused; each; each = each.parent)
                if (each === follower.content) {
                    follower.show(focused)
                    return
                }
        }
    }
}
