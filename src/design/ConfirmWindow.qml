import QtQuick
import Larkspan.Design as D

// A confirmation on its own when no window is there to attach to: an
// application-modal dialog window. Closing it is a Cancel.
Window {
    id: window

    property alias message: alert.message
    property alias proceedText: alert.proceedText
    property alias informational: alert.informational
    property alias tint: alert.tint

    signal answered(bool proceed)

    objectName: "confirmWindow"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    width: alert.implicitWidth
    height: alert.implicitHeight
    color: D.Palette.card

    onClosing: window.answered(false)

    D.ConfirmAlert {
        id: alert

        title: window.title
        framed: false
        focus: true
        onCancelled: window.answered(false)
        onProceeded: window.answered(true)
    }
}
