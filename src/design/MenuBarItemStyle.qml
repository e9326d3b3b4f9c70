import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// A menu's title in the menu bar; the open one, or the one under the
// pointer, sits on the hover tint.
T.MenuBarItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    font: D.Fonts.qelRowTitle
    Accessible.name: contentItem.text

    contentItem: Text {
        objectName: "menuBarItemLabel"
        text: D.MenuText.shown(control.text)
        font: control.font
        color: control.enabled ? D.Palette.text : D.Palette.textTertiary
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 23
        radius: 5
        color: control.highlighted || control.hovered ? D.Palette.hover : "transparent"
    }

    // Escape with the pointer still on this title: the bar keeps a hovered
    // title lit and takes the next click on any title as "close the menu",
    // so nothing opens. A title that is not enabled while its menu hides
    // lets the bar leave its menu mode as before the menu opened; this
    // handler runs before the bar's own.
    Connections {
        target: control.menu
        function onAboutToHide() {
            if (!control.hovered || !control.highlighted || !control.enabled)
                return
            control.enabled = false
            Qt.callLater(function () { control.enabled = true })
        }
    }
}
