import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// The window's menu bar: its menus' titles on the window colour, in the body
// type, over a hairline.
T.MenuBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    leftPadding: 6
    rightPadding: 6
    topPadding: 3
    bottomPadding: 4
    spacing: 2

    delegate: D.MenuBarItemStyle {}

    contentItem: Row {
        spacing: control.spacing
        Repeater {
            model: control.contentModel
        }
    }
    background: Rectangle {
        implicitHeight: 30
        color: D.Palette.windowBG
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: D.Palette.line
        }
    }
}
