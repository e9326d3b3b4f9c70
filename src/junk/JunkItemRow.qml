import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Junk

// One item of a System Junk category: tick, what and where it is, who owns
// it, when it was last used, its status and size; a secondary click offers
// protecting, releasing, revealing and copying its path.
D.ListRow {
    id: row

    required property string path
    required property string title
    required property string pathLine
    required property string detail
    required property string sourceLine
    required property string owningApp
    required property string lastUsed
    required property string status
    required property string tone
    required property string size
    required property string checkState
    required property bool showsTick
    required property bool tickable
    required property bool canProtect
    required property bool canRelease

    required property int index
    property CleanScreenModel screen
    property CleanStore store

    objectName: "itemRow:" + path

    // By keyboard: Tab reaches the row, Space ticks it, the Menu key or
    // Shift+F10 opens its menu.
    activeFocusOnTab: true
    Keys.onSpacePressed: if (row.showsTick && row.tickable) row.store.toggleItem(row.path)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            menu.popup(row, 48, row.height / 2)
            event.accepted = true
        }
    }
    onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.positionViewAtIndex(index, ListView.Contain)
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title

    RowLayout {
        Layout.fillWidth: true
        spacing: 11

        Item {
            implicitWidth: 24
            implicitHeight: 24
            Accessible.ignored: !row.showsTick
            D.ZiveCheckbox {
                objectName: "itemCheckbox"
                anchors.fill: parent
                visible: row.showsTick
                enabled: row.tickable
                checkState: row.checkState
                label: row.title
                onClicked: row.store.toggleItem(row.path)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            spacing: 1
            Text {
                objectName: "itemTitle"
                Layout.fillWidth: true
                text: row.title
                font: D.Fonts.qelRowTitle
                color: D.Palette.text
                elide: Text.ElideRight
            }
            Text {
                objectName: "itemPath"
                Layout.fillWidth: true
                text: row.pathLine
                font: D.Fonts.qelMono
                color: D.Palette.textTertiary
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            D.Paragraph {
                visible: row.detail !== ""
                Layout.fillWidth: true
                text: row.detail
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Text {
                visible: row.sourceLine !== ""
                Layout.fillWidth: true
                text: row.sourceLine
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
                elide: Text.ElideRight
            }
        }
        Text {
            visible: row.owningApp !== ""
            Layout.preferredWidth: 110
            text: row.owningApp
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
            elide: Text.ElideRight
        }
        Text {
            objectName: "itemLastUsed"
            Layout.preferredWidth: 72
            text: row.lastUsed
            font: D.Fonts.system(11.5)
            color: D.Palette.textTertiary
            elide: Text.ElideRight
        }
        D.Pill {
            objectName: "itemStatus"
            text: row.status
            tone: row.tone
        }
        Text {
            objectName: "itemSize"
            Layout.preferredWidth: 78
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
        objectName: "itemMenu"
        D.MenuItemStyle {
            objectName: "menuProtect"
            // Hidden entries are disabled too, so the arrow keys pass them by.
            visible: row.canProtect
            enabled: visible
            height: visible ? implicitHeight : 0
            text: row.screen ? row.screen.protectTitle : ""
            onTriggered: row.store.protect(row.path)
        }
        D.MenuItemStyle {
            objectName: "menuRelease"
            visible: row.canRelease
            enabled: visible
            height: visible ? implicitHeight : 0
            text: row.screen ? row.screen.stopProtectingTitle : ""
            onTriggered: row.store.unprotect(row.path)
        }
        D.MenuItemStyle {
            objectName: "menuReveal"
            text: row.screen ? row.screen.revealTitle : ""
            onTriggered: row.screen.reveal(row.path)
        }
        D.MenuItemStyle {
            objectName: "menuCopy"
            text: row.screen ? row.screen.copyPathTitle : ""
            onTriggered: row.screen.copyPath(row.path)
        }
    }
}
