import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Maintenance

// One installer file: tick, a tile with its kind, its name and folder, its
// age and its size; a secondary click offers showing it in the file manager.
D.ListRow {
    id: row

    required property string key
    required property string name
    required property string shownName
    required property string folder
    required property string kind
    required property string tint
    required property string age
    required property bool recent
    required property string size
    required property string checkState

    property InstallersScreenModel screen

    objectName: "installerRow:" + name

    RowLayout {
        Layout.fillWidth: true
        spacing: 11

        D.ZiveCheckbox {
            objectName: row.name
            checkState: row.checkState
            label: row.shownName
            onClicked: row.screen.toggle(row.key)
        }
        D.IconTile {
            objectName: "installerKind"
            size: 28
            text: row.kind
            tint: D.Palette.tokens[row.tint]
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            spacing: 1
            Text {
                objectName: "installerName"
                Layout.fillWidth: true
                text: row.shownName
                font: D.Fonts.qelRowTitle
                color: D.Palette.text
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            Text {
                objectName: "installerFolder"
                Layout.fillWidth: true
                text: row.folder
                font: D.Fonts.qelMono
                color: D.Palette.textTertiary
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }
        Item { Layout.minimumWidth: 12; implicitHeight: 1 }
        Text {
            objectName: "installerAge"
            Layout.preferredWidth: 120
            text: row.age
            font: D.Fonts.system(11.5)
            color: row.recent ? D.Palette.orange : D.Palette.textTertiary
            elide: Text.ElideRight
        }
        Text {
            objectName: "installerSize"
            Layout.preferredWidth: 72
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
        objectName: "installerMenu"
        D.MenuItemStyle {
            objectName: "menuRevealInstaller"
            text: row.screen ? row.screen.revealTitle : ""
            onTriggered: row.screen.reveal(row.key)
        }
    }
}
