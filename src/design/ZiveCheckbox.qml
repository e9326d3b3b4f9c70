import QtQuick
import Larkspan.Design as D

// The three-state check box of every selectable list. `checkState` is "off",
// "on" or "mixed"; `label` is what a screen reader names it (never drawn).
// A click anywhere in its 24-point square, or a screen reader's press,
// emits `clicked` once; a disabled box (or one in a disabled container) is
// dimmed and ignores both.
Item {
    id: box

    property string checkState: "off"
    property string label: ""
    readonly property bool marked: checkState === "on" || checkState === "mixed"

    signal clicked()

    implicitWidth: 24
    implicitHeight: 24
    width: 24
    height: 24
    opacity: enabled ? 1 : 0.3

    // Tab reaches the box and Space ticks it, unless it sits in a row that
    // takes the keyboard itself (the row's Space ticks it then).
    readonly property bool insideKeyboardRow: {
        for (let item = parent; item; item = item.parent) {
            if (item.activeFocusOnTab)
                return true
        }
        return false
    }
    activeFocusOnTab: !insideKeyboardRow
    Keys.onSpacePressed: box.clicked()

    D.SpokenControl {
        id: proxy
        anchors.fill: parent
        title: box.label
        value: D.ScaffoldText.checkboxValue(box.checkState)
        Accessible.role: Accessible.Button
        onPressed: box.clicked()
    }

    Rectangle {
        objectName: "checkboxMark"
        anchors.centerIn: parent
        width: 16
        height: 16
        radius: 4.5
        color: box.marked ? D.Palette.systemAccent : "transparent"
        border.width: 1.5
        border.color: box.marked ? D.Palette.systemAccent : D.Palette.textTertiary
        Accessible.ignored: true

        D.CheckMark {
            objectName: "checkboxTick"
            anchors.centerIn: parent
            visible: box.checkState === "on"
            width: 9
            height: 8
            lineWidth: 1.9
            color: D.Palette.onAccent
        }
        Rectangle {
            anchors.centerIn: parent
            visible: box.checkState === "mixed"
            width: 8
            height: 2
            radius: 1
            color: D.Palette.onAccent
        }

        // Round the drawn box, a clear band away from it, so a ticked box
        // (filled with the same accent) still shows that it has the keyboard.
        D.FocusRing {
            objectName: "checkboxFocusRing"
            shown: box.activeFocus
            controlRadius: 4.5
        }
    }

    MouseArea {
        objectName: "checkboxHit"
        anchors.fill: parent
        preventStealing: true
        onClicked: if (box.enabled) box.clicked()
    }
}
