import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// Asks for the administrator password. What is typed goes only to the
// caller, which hands it to sudo's pipe; it is cleared as soon as it has
// been read and never logged or stored.
Window {
    id: dialog
    objectName: "adminPasswordDialog"

    property string reason: ""
    property bool accepted: false
    readonly property string password: field.text
    signal answered(bool accepted)

    function answer(ok) {
        accepted = ok
        answered(ok)
        close()
    }
    function clear() {
        field.clear()
    }

    title: ShellText.adminPasswordTitle
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    width: 380
    height: 170
    color: D.Palette.windowBG

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12
        D.Paragraph {
            text: dialog.reason
            font: D.Fonts.qelBody
            color: D.Palette.text
            Layout.fillWidth: true
        }
        TextField {
            id: field
            objectName: "passwordField"
            echoMode: TextInput.Password
            Layout.fillWidth: true
            focus: true
            onAccepted: dialog.answer(true)
            Keys.onEscapePressed: dialog.answer(false)
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            D.QuietButtonStyle {
                text: ShellText.cancelButton
                onClicked: dialog.answer(false)
            }
            D.FilledButtonStyle {
                primary: true
                tint: D.Palette.primaryFill
                foreground: D.Palette.primaryLabel
                text: ShellText.okButton
                onClicked: dialog.answer(true)
            }
        }
    }
}
