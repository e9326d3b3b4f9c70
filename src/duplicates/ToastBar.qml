import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// The undo toast of the last move: its line and Undo (Ctrl+Z). The pointer
// over it holds its countdown.
RowLayout {
    id: bar

    property DuplicatesScreenModel model
    // Whether Ctrl+Z is the toast's: not while a text field edits.
    property bool keysEnabled: true

    visible: model !== null && model.hasToast
    Accessible.role: Accessible.StaticText
    Accessible.name: model ? model.toast : ""

    HoverHandler {
        onHoveredChanged: bar.model.pauseToast(hovered)
    }
    Shortcut {
        objectName: "duplicates.undoKey"
        sequences: ["Ctrl+Z"]
        enabled: bar.visible && bar.keysEnabled && bar.model.offersUndo
        onActivated: bar.model.undo()
    }

    D.PlumToast {
        objectName: "duplicates.toastLine"
        Layout.fillWidth: false
        Layout.maximumWidth: 720
        // An undo result names each reason a copy stayed: it reads in full.
        wraps: true
        text: bar.model ? bar.model.toast : ""
        D.ToastActionButtonStyle {
            objectName: "duplicates.undo"
            visible: bar.model ? bar.model.offersUndo : false
            text: bar.model ? bar.model.text.undo : ""
            Accessible.name: text
            onClicked: bar.model.undo()
        }
    }
}
