import QtQuick
import QtQuick.Window

// Keeps what the keyboard moves to in view: when the focus lands on an item
// inside `content`, `flickable` scrolls as little as it takes to show it,
// with a little room above and below.
QtObject {
    id: follower

    required property Flickable flickable
    required property Item content

    // Scrolls as little as it takes to show an item of the content.
    function show(item) {
        const view = follower.flickable
        const top = item.mapToItem(view.contentItem, 0, 0).y - 8
        const bottom = top + item.height + 16
        if (top < view.contentY)
            view.contentY = Math.max(0, top)
        else if (bottom > view.contentY + view.height)
            view.contentY = Math.min(view.contentHeight - view.height, bottom - view.height)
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
