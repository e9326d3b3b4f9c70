import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// The "Empty Trash…" button: its label in the Empty Trash red of the current
// appearance and contrast, dimmed when disabled, on a hairline border.
T.Button {
    id: control

    font: D.Fonts.system(12.5, Font.DemiBold)
    leftPadding: 12
    rightPadding: 12
    topPadding: 5.5
    bottomPadding: 5.5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Text {
        text: control.text
        font: control.font
        color: D.TrashEmptyColor.of(D.Palette.dark, D.Palette.increaseContrast)
        opacity: control.enabled ? 1 : 0.45
    }
    background: Rectangle {
        radius: 7
        color: "transparent"
        border.width: 1
        border.color: D.Palette.stroke
    }

    // Keyboard focus only (Tab, a shortcut): a click leaves no ring.
    D.FocusRing {
        objectName: "buttonFocusRing"
        shown: control.visualFocus
        radius: 10
    }
}
