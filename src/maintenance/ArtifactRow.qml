import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Maintenance

// One Dev Artifacts row: tick, the project's name and place, the kinds of
// build output, when the project was last touched and the size; a secondary
// click offers revealing the project.
D.ListRow {
    id: row

    required property string key
    required property string projectName
    required property string projectPath
    required property string kinds
    required property string age
    required property bool recent
    required property string size
    required property string checkState

    property PurgeScreenModel screen

    objectName: "artifactRow:" + projectName

    RowLayout {
        Layout.fillWidth: true
        spacing: 11

        D.ZiveCheckbox {
            objectName: "artifactCheckbox"
            checkState: row.checkState
            label: row.projectName
            onClicked: row.screen.toggle(row.key)
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 1
            Text {
                objectName: "artifactProject"
                Layout.fillWidth: true
                text: row.projectName
                font: D.Fonts.qelRowTitle
                color: D.Palette.text
                elide: Text.ElideRight
            }
            Text {
                objectName: "artifactPath"
                Layout.fillWidth: true
                text: row.projectPath
                font: D.Fonts.qelMono
                color: D.Palette.textTertiary
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }
        Item {
            Layout.preferredWidth: 150
            Layout.minimumWidth: 150
            implicitHeight: kindsPill.implicitHeight
            D.Pill {
                id: kindsPill
                objectName: "artifactKinds"
                width: Math.min(implicitWidth, parent.width)
                text: row.kinds
                tone: "neutral"
            }
        }
        Text {
            objectName: "artifactAge"
            Layout.preferredWidth: 110
            text: row.age
            font: D.Fonts.system(11.5)
            color: row.recent ? D.Palette.orange : D.Palette.textTertiary
            elide: Text.ElideRight
        }
        Text {
            objectName: "artifactSize"
            Layout.preferredWidth: 76
            horizontalAlignment: Text.AlignRight
            text: row.size
            font: D.Fonts.system(12.5, Font.DemiBold)
            color: D.Palette.text
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => menu.popup(row, point.position)
    }

    D.MenuStyle {
        id: menu
        objectName: "artifactMenu"
        D.MenuItemStyle {
            objectName: "menuRevealProject"
            text: row.screen ? row.screen.revealTitle : ""
            onTriggered: row.screen.revealProject(row.key)
        }
    }
}
