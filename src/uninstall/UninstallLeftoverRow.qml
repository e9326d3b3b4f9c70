import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Uninstall

// One leftover of the focused application: its tick (none for a locked
// one), name, how surely it belongs, its path or why it stays, and its size.
D.ListRow {
    id: row

    required property var modelData
    property UninstallScreenModel screen

    objectName: "leftoverRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: modelData.name

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        D.ZiveCheckbox {
            objectName: "leftoverCheckbox"
            checkState: row.modelData.checkState
            label: row.modelData.name
            enabled: row.modelData.enabled && row.screen.leftoverChecksEnabled
            onClicked: row.screen.toggleLeftover(row.modelData.path)
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            spacing: 1
            // The name takes the room first: the pills follow it on its line
            // while they fit there and go below it when they do not, so only
            // a name longer than the whole line is shortened.
            Flow {
                id: nameLine
                objectName: "leftoverNameLine"
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "leftoverName"
                    width: Math.min(implicitWidth, nameLine.width)
                    height: Math.max(implicitHeight, pills.height)
                    verticalAlignment: Text.AlignVCenter
                    text: row.modelData.name
                    font: D.Fonts.system(12, Font.Medium)
                    color: D.Palette.text
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Row {
                    id: pills
                    spacing: 6
                    D.Pill {
                        text: row.modelData.pill
                        tone: row.modelData.pillTone
                    }
                    D.Pill {
                        visible: row.modelData.personal
                        text: row.modelData.personalPill
                        tone: "warn"
                    }
                }
            }
            Text {
                objectName: "leftoverDetail"
                Layout.fillWidth: true
                text: row.modelData.detail
                font: D.Fonts.mono(10)
                color: D.Palette.textTertiary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
        Item {
            Layout.minimumWidth: 8
        }
        Text {
            objectName: "leftoverSize"
            visible: row.modelData.size !== ""
            text: row.modelData.size
            font: D.Fonts.system(11.5, Font.DemiBold)
            color: D.Palette.text
        }
    }
}
