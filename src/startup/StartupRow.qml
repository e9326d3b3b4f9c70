import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Startup

// One Startup Items row: the Trash check box where the item can move, the
// label, owner and state, signer, program and hint, then the row's buttons.
D.ListRow {
    id: row

    required property string rowID
    required property string label
    required property string stateLine
    required property string signerText
    required property bool signerFlagged
    required property string program
    required property string hint
    required property bool checkable
    required property string checkState
    required property var buttons

    property StartupScreenModel screen

    objectName: "startupRow:" + label

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        D.ZiveCheckbox {
            objectName: "startupCheckbox"
            Layout.alignment: Qt.AlignTop
            visible: row.checkable
            checkState: row.checkState
            label: row.label
            onClicked: row.screen.toggle(row.rowID)
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            spacing: 2
            Text {
                objectName: "startupLabel"
                Layout.fillWidth: true
                text: row.label
                font: D.Fonts.qelRowTitle
                color: D.Palette.text
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                objectName: "startupState"
                Layout.fillWidth: true
                text: row.stateLine
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            RowLayout {
                objectName: "startupSigner"
                Layout.fillWidth: true
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: row.signerText
                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: row.signerFlagged ? D.Palette.orange : D.Palette.textTertiary
                    Accessible.ignored: true
                }
                Text {
                    objectName: "startupSignerText"
                    Layout.fillWidth: true
                    text: row.signerText
                    font: D.Fonts.qelCaption
                    color: row.signerFlagged ? D.Palette.orange : D.Palette.textSecond
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
            }
            Text {
                objectName: "startupProgram"
                Layout.fillWidth: true
                visible: row.program !== ""
                text: row.program
                font: D.Fonts.qelMono
                color: D.Palette.textTertiary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                objectName: "startupHint"
                Layout.fillWidth: true
                visible: row.hint !== ""
                text: row.hint
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
        Item { Layout.minimumWidth: 8; implicitHeight: 1 }
        // The buttons change with the row's state (Turn Off for Turn On):
        // they come and go in a row of their own, so the layout's own items
        // never do.
        Row {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            Repeater {
                model: row.buttons
                RowAction {
                    required property var modelData
                    name: modelData.name
                    text: modelData.title
                    onClicked: row.screen.press(row.rowID, modelData.call)
                }
            }
        }
    }
}
