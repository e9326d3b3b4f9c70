import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Uninstall

// The list pane's header: the mode and filter pickers and the trash action,
// then the search field, the selection pill and the menu with Rescan.
// Pickers, search and Rescan stay available while the store works. Where
// the pane is too narrow for the pickers and the trash action side by side,
// the action moves down to the end of the search row.
ColumnLayout {
    id: toolbar

    property UninstallScreenModel model

    readonly property bool stacked: width < 15 + modePicker.implicitWidth
                                            + (filterPicker.visible ? 10 + filterPicker.implicitWidth : 0)
                                            + 10 + 8 + 10 + trashButton.implicitWidth + 15

    spacing: 8

    RowLayout {
        id: pickerRow
        Layout.fillWidth: true
        Layout.leftMargin: 15
        Layout.rightMargin: 15
        Layout.topMargin: 11
        spacing: 10

        D.SegmentedPicker {
            id: modePicker
            objectName: "modePicker"
            implicitWidth: 232
            labels: toolbar.model.modeTitles
            current: toolbar.model.modeIndex
            segmentPrefix: "mode-"
            Accessible.name: "Mode"
            onPicked: (index) => toolbar.model.pickMode(index)
        }
        D.SegmentedPicker {
            id: filterPicker
            objectName: "filterPicker"
            implicitWidth: 196
            visible: toolbar.model.showsFilter
            labels: toolbar.model.filterTitles
            current: toolbar.model.filterIndex
            segmentPrefix: "filter-"
            Accessible.name: "Show"
            onPicked: (index) => toolbar.model.pickFilter(index)
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
    }

    // Declared once and placed at the end of the row that has room for it.
    D.FilledButtonStyle {
        id: trashButton
        objectName: "Move to Trash"
        parent: toolbar.stacked ? searchRow : pickerRow
        text: toolbar.model.trashTitle
        symbol: "trash"
        tint: D.Palette.destructiveFill
        foreground: D.Palette.destructiveLabel
        enabled: toolbar.model.trashEnabled
        Accessible.name: text
        onClicked: toolbar.model.presentConsent()
    }

    RowLayout {
        id: searchRow
        Layout.fillWidth: true
        Layout.leftMargin: 15
        Layout.rightMargin: 15
        Layout.bottomMargin: 11
        spacing: 10

        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: toolbar.stacked
            Layout.preferredWidth: 240
            Layout.maximumWidth: 240
            Layout.minimumWidth: toolbar.stacked ? 96 : 140
            placeholderText: toolbar.model.searchPrompt
            text: toolbar.model.searchText
            font: D.Fonts.system(12.5)
            color: D.Palette.text
            placeholderTextColor: D.Palette.textTertiary
            selectionColor: D.Palette.accent
            selectByMouse: true
            Accessible.name: placeholderText
            background: Rectangle {
                implicitHeight: 26
                radius: 7
                color: D.Palette.card
                border.width: 1
                border.color: search.activeFocus ? D.Palette.accent : D.Palette.stroke
            }
            onTextEdited: toolbar.model.search(text)
        }
        D.Pill {
            objectName: "pill"
            visible: toolbar.model.hasPill
            text: toolbar.model.pillText
            tone: "info"
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        ToolButton {
            id: menuButton
            objectName: "menu"
            implicitWidth: 22
            implicitHeight: 22
            Accessible.name: toolbar.model.rescanTitle
            contentItem: D.Glyph {
                symbol: "ellipsis.circle"
                size: 15
                color: D.Palette.textSecond
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 11
                color: menuButton.hovered ? D.Palette.hover : "transparent"
            }
            onClicked: overflow.popup(menuButton, 0, menuButton.height + 4)
            D.FocusRing {
                shown: menuButton.visualFocus
                radius: 14
            }
        }
    }

    D.MenuStyle {
        id: overflow
        objectName: "overflowMenu"
        D.MenuItemStyle {
            objectName: "menuRescan"
            text: toolbar.model.rescanTitle
            onTriggered: toolbar.model.rescan()
        }
    }
}
