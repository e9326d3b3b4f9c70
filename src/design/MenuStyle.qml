import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// A menu or context menu: its items on the card colour with a hairline and a
// soft shadow, as wide as its widest item so no label or shortcut is cut.
T.Menu {
    id: control

    // The widest item's natural width: a menu is as wide as its longest line.
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: 5
    margins: 0
    overlap: 1
    font: D.Fonts.qelBody

    delegate: D.MenuItemStyle {}

    contentItem: ListView {
        implicitWidth: control.widestItem
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }
    background: D.PopupSurface {
        implicitWidth: 180
        implicitHeight: 24
    }
}
