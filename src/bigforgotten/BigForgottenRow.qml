import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.BigForgotten

// One Big & Forgotten row: its check box, icon, name, folder and source,
// the badges that say why it is special, when it was last used and its
// size. The whole row speaks as one element; a right click, the Menu key or
// Shift+F10 opens its menu, and Return or Enter ticks it.
D.ListRow {
    id: row

    required property string rowKey
    required property string name
    required property string folder
    required property string source
    required property string symbol
    required property string size
    required property string activity
    required property string spokenLabel
    required property string spokenValue
    required property string checkState
    required property bool checkable
    required property var badges
    required property var menu

    property BigForgottenScreenModel screen
    // The activity column, narrower beside the review in a small window;
    // one width for every row, so the columns line up.
    readonly property real activityWidth: width < 600 ? 100 : 150

    objectName: "bigfilesRow:" + name
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: spokenLabel
    Accessible.description: spokenValue

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            rowMenu.popup(row, 40, row.height / 2)
            event.accepted = true
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && row.checkable) {
            // The screen's space bar previews a file: Return ticks the row.
            row.screen.toggle(row.rowKey)
            event.accepted = true
        }
    }

    D.ZiveCheckbox {
        objectName: "rowCheckbox"
        enabled: row.checkable
        checkState: row.checkState
        label: row.name
        onClicked: row.screen.toggle(row.rowKey)
    }
    Item { Layout.minimumWidth: 11; implicitWidth: 11 }
    D.IconTile {
        symbol: row.symbol
        tint: D.Palette.teal
        size: 28
    }
    Item { Layout.minimumWidth: 11; implicitWidth: 11 }
    ColumnLayout {
        Layout.fillWidth: true
        // The name takes what the fixed columns leave.
        Layout.minimumWidth: 60
        Layout.preferredWidth: 60
        spacing: 1
        Text {
            objectName: "rowName"
            Layout.fillWidth: true
            text: row.name
            font: D.Fonts.qelRowTitle
            color: D.Palette.text
            elide: Text.ElideMiddle
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "rowFolder"
            Layout.fillWidth: true
            text: row.folder
            font: D.Fonts.qelMono
            color: D.Palette.textTertiary
            elide: Text.ElideLeft
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "rowSource"
            Layout.fillWidth: true
            visible: row.source !== ""
            text: row.source
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    Item { Layout.minimumWidth: 12; implicitWidth: 12 }
    Row {
        objectName: "rowBadges"
        spacing: 4
        Repeater {
            model: row.badges
            D.Pill {
                required property var modelData
                objectName: "badge:" + modelData.text
                text: modelData.text
                tone: modelData.tone
                HoverHandler { id: badgeHover }
                D.ToolTipStyle {
                    text: modelData.tooltip
                    visible: badgeHover.hovered && modelData.tooltip !== ""
                }
            }
        }
    }
    Item { Layout.minimumWidth: 11; implicitWidth: 11 }
    Text {
        objectName: "rowActivity"
        Layout.minimumWidth: row.activityWidth
        Layout.preferredWidth: row.activityWidth
        Layout.maximumWidth: row.activityWidth
        text: row.activity
        font: D.Fonts.system(11.5)
        color: D.Palette.textTertiary
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    Text {
        objectName: "rowSize"
        Layout.minimumWidth: 72
        Layout.preferredWidth: 72
        Layout.maximumWidth: 72
        horizontalAlignment: Text.AlignRight
        text: row.size
        font: D.Fonts.system(12.5, Font.DemiBold)
        color: D.Palette.text
        elide: Text.ElideLeft
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => rowMenu.popup(row, point.position.x, point.position.y)
    }

    D.MenuStyle {
        id: rowMenu
        objectName: "rowMenu"
        Instantiator {
            model: row.menu
            delegate: D.MenuItemStyle {
                required property var modelData
                objectName: "rowMenu:" + modelData.action
                text: modelData.title
                onTriggered: row.screen.rowAction(row.rowKey, modelData.action)
            }
            onObjectAdded: (index, object) => rowMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => rowMenu.removeItem(object)
        }
    }
}
