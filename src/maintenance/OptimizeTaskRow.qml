import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Maintenance

// One Optimize task: its tick (enabled only when it may be chosen), its name
// and what it found or does, the admin mark and its status pill.
D.ListRow {
    id: row

    required property string key
    required property string name
    required property string line
    required property bool emphasised
    required property string status
    required property string tone
    required property string checkState
    required property bool choosable
    required property bool admin

    property OptimizeScreenModel screen

    objectName: "taskRow:" + key

    RowLayout {
        Layout.fillWidth: true
        spacing: 11

        D.ZiveCheckbox {
            objectName: "taskCheckbox"
            Layout.alignment: Qt.AlignVCenter
            enabled: row.choosable
            checkState: row.checkState
            label: row.name
            onClicked: row.screen.toggle(row.key)
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            spacing: 1
            Text {
                objectName: "taskName"
                Layout.fillWidth: true
                text: row.name
                font: D.Fonts.qelRowTitle
                color: row.emphasised ? D.Palette.text : D.Palette.textSecond
                elide: Text.ElideRight
            }
            D.Paragraph {
                objectName: "taskLine"
                Layout.fillWidth: true
                text: row.line
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
        Item { Layout.minimumWidth: 12; Layout.preferredWidth: 12 }
        D.Pill {
            objectName: "taskAdmin"
            visible: row.admin
            text: row.screen ? row.screen.adminPill : ""
            tone: "muted"
        }
        D.Pill {
            objectName: "taskStatus"
            text: row.status
            tone: row.tone
        }
    }
}
