import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// A menu item: its label at the leading edge and, for an action with a
// shortcut, the keys at the trailing edge. The item under the pointer or the
// keyboard takes the desktop's accent with white text.
T.MenuItem {
    id: control

    readonly property string label: D.MenuText.shown(text)
    readonly property string keys: action ? D.MenuText.shortcut(action.shortcut) : ""
    readonly property color labelColor: !enabled ? D.Palette.textTertiary
                                                 : highlighted ? D.Palette.onAccent : D.Palette.text

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    font: D.Fonts.qelBody
    Accessible.name: label

    contentItem: Item {
        implicitWidth: labelText.implicitWidth + (keysText.visible ? 28 + keysText.implicitWidth : 0)
        implicitHeight: Math.max(labelText.implicitHeight, keysText.implicitHeight)

        Text {
            id: labelText
            objectName: "menuItemLabel"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: control.label
            font: control.font
            color: control.labelColor
        }
        Text {
            id: keysText
            objectName: "menuItemKeys"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: control.keys !== ""
            text: control.keys
            font: control.font
            color: !control.enabled ? D.Palette.textTertiary
                                    : control.highlighted ? D.Palette.onAccent : D.Palette.textTertiary
        }
    }
    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 24
        radius: 5
        color: control.highlighted && control.enabled ? D.Palette.systemAccent : "transparent"
    }
}
