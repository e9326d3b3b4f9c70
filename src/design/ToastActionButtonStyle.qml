import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// The action inside a toast (Undo): bare text in the toast's action colour.
T.Button {
    id: control

    font: D.Fonts.system(12.5, Font.DemiBold)
    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight

    contentItem: Text {
        text: control.text
        font: control.font
        color: D.Palette.toastAction
        opacity: control.down ? 0.7 : 1
    }
    background: null

    // Keyboard focus only: a click leaves no ring.
    D.FocusRing {
        objectName: "buttonFocusRing"
        shown: control.visualFocus
        controlRadius: 2
    }
}
