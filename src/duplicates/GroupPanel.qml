import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// The side panel of the selected group: its name and size, the keep rules,
// Quick Look, the last-copy notice, one row per copy, the totals over every
// tick, and Clear Ticks, the move button and Stop. Texts, counts and enabled
// states come from the panel model; every tick and the move are the store's.
Column {
    id: panel

    property DuplicatesStore store
    // Keyboard focus goes into the last-copy notice while this is true.
    property bool guardFocused: false
    readonly property DuplicatesPanelModel panelModel: DuplicatesPanelModel { store: panel.store }
    // The folder chooser is up: it takes Escape.
    readonly property bool choosingFolder: panelModel.folderChooserOpen
    // The width inside the panel's card (its width less 14 on each side),
    // which the screen gives as the window allows. The lines take it rather
    // than the column's width: a column that takes its width from a layout
    // and hands it back to its lines is never placed.
    property real room: 360

    Layout.fillWidth: true
    spacing: 10

    onGuardFocusedChanged: if (guardFocused) Qt.callLater(panel.focusGuard)

    function focusGuard() {
        if (panel.guardFocused && notice.visible)
            notice.forceActiveFocus()
    }

    Shortcut {
        objectName: "duplicates.quickLookKey"
        sequence: "Ctrl+Y"
        enabled: panel.panelModel.quickLookEnabled
        onActivated: panel.panelModel.quickLook()
    }
    Shortcut {
        objectName: "duplicates.moveKey"
        sequence: "Ctrl+Backspace"
        enabled: panel.panelModel.shown && panel.panelModel.moveEnabled
        onActivated: panel.panelModel.requestMove()
    }
    Shortcut {
        objectName: "duplicates.stopMoveKey"
        sequence: "Ctrl+."
        enabled: panel.panelModel.stopsByKey
        onActivated: panel.panelModel.stopMove()
    }

    // 1. The group's name and "esc".
    RowLayout {
        width: panel.room
        spacing: 8
        Text {
            objectName: "duplicates.panelTitle"
            Layout.fillWidth: true
            text: panel.panelModel.title
            font: D.Fonts.system(14, Font.DemiBold)
            color: D.Palette.text
            elide: Text.ElideMiddle
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        AbstractButton {
            id: closeButton
            objectName: "duplicates.closePanel"
            implicitWidth: closeLabel.implicitWidth + 8
            implicitHeight: closeLabel.implicitHeight + 4
            Accessible.role: Accessible.Button
            Accessible.name: panel.panelModel.text.closeLabel
            contentItem: Text {
                id: closeLabel
                text: panel.panelModel.text.close
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
                horizontalAlignment: Text.AlignHCenter
            }
            onClicked: panel.panelModel.close()
            D.FocusRing {
                shown: closeButton.visualFocus
                radius: 5
            }
        }
    }

    // 2, 3. Copies and size; the rule that ticked them.
    Text {
        objectName: "duplicates.eachLine"
        width: panel.room
        text: panel.panelModel.eachLine
        font: D.Fonts.qelCaption
        color: D.Palette.textSecond
        elide: Text.ElideRight
    }
    Text {
        objectName: "duplicates.keptLine"
        visible: text !== ""
        width: panel.room
        text: panel.panelModel.keptLine
        font: D.Fonts.qelCaption
        color: D.Palette.text
        elide: Text.ElideMiddle
        maximumLineCount: 1
        textFormat: Text.PlainText
    }

    // 4, 5. The rule menu and Quick Look.
    RowLayout {
        width: panel.room
        spacing: 10
        D.QuietButtonStyle {
            id: ruleButton
            objectName: "duplicates.ruleMenu"
            Layout.maximumWidth: panel.room * 0.7
            text: panel.panelModel.ruleMenuTitle
            Accessible.name: panel.panelModel.text.ruleMenuLabel
            Accessible.description: text
            contentItem: Text {
                text: ruleButton.text
                font: ruleButton.font
                color: D.Palette.text
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            onClicked: ruleMenu.popup(ruleButton, 0, ruleButton.height)

            D.MenuStyle {
                id: ruleMenu
                objectName: "duplicates.ruleMenuPopup"
                RuleItem { entry: panel.panelModel.ruleMenu[0] }
                RuleItem { entry: panel.panelModel.ruleMenu[1] }
                RuleItem { entry: panel.panelModel.ruleMenu[2] }
                RuleItem { entry: panel.panelModel.ruleMenu[3] }
                D.MenuSeparatorStyle {}
                RuleItem { entry: panel.panelModel.ruleMenu[5] }
                RuleItem { entry: panel.panelModel.ruleMenu[6] }
                RuleItem { entry: panel.panelModel.ruleMenu[7] }
                RuleItem { entry: panel.panelModel.ruleMenu[8] }
                D.MenuSeparatorStyle {}
                RuleItem { entry: panel.panelModel.ruleMenu[10] }
                RuleItem { entry: panel.panelModel.ruleMenu[11] }
            }
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            id: quickLookButton
            objectName: "duplicates.quickLook"
            enabled: panel.panelModel.quickLookEnabled
            implicitWidth: quickLookLabel.implicitWidth
            implicitHeight: quickLookLabel.implicitHeight + 4
            Accessible.role: Accessible.Button
            Accessible.name: panel.panelModel.text.quickLook
            contentItem: Text {
                id: quickLookLabel
                text: panel.panelModel.text.quickLook
                font: D.Fonts.qelCaption
                color: D.Palette.accent
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: panel.panelModel.quickLook()
            D.FocusRing {
                shown: quickLookButton.visualFocus
                radius: 5
            }
        }
    }

    // 6. The last-copy notice: it takes the keyboard focus and is read out
    // as it appears.
    Rectangle {
        id: notice
        objectName: "duplicates.guard"
        visible: panel.panelModel.hasGuard
        width: panel.room
        implicitHeight: noticeBody.implicitHeight + 20
        radius: 10
        color: D.Tones.bannerFill("warning", D.Palette.dark)
        activeFocusOnTab: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: panel.panelModel.guardSpoken
        onVisibleChanged: if (visible) Qt.callLater(panel.focusGuard)

        Column {
            id: noticeBody
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 6
            Text {
                objectName: "duplicates.guardTitle"
                width: parent.width
                text: panel.panelModel.text.guardTitle
                font: D.Fonts.system(13, Font.DemiBold)
                color: D.Palette.text
                elide: Text.ElideRight
            }
            D.Paragraph {
                objectName: "duplicates.guardBody"
                width: parent.width
                text: panel.panelModel.guardBody
                font: D.Fonts.qelCaption
                color: D.Palette.text
            }
            Row {
                spacing: 8
                D.QuietButtonStyle {
                    objectName: "duplicates.keepOther"
                    visible: panel.panelModel.offersKeepOther
                    text: panel.panelModel.text.keepOther
                    Accessible.name: text
                    onClicked: panel.panelModel.keepTheOtherCopy()
                }
                D.QuietButtonStyle {
                    objectName: "duplicates.guardOK"
                    text: panel.panelModel.text.ok
                    Accessible.name: text
                    onClicked: panel.panelModel.dismissGuard()
                }
            }
        }
        D.FocusRing {}
    }

    // 7. What the last rule did.
    D.Paragraph {
        objectName: "duplicates.ruleResult"
        visible: text !== ""
        width: panel.room
        text: panel.panelModel.ruleResult
        font: D.Fonts.qelCaption
        color: D.Palette.textSecond
    }

    // 8. One row per copy.
    Column {
        objectName: "duplicates.copyRows"
        width: panel.room
        spacing: 2
        Repeater {
            model: panel.panelModel.rows
            delegate: CopyRow {
                width: panel.room
                panelModel: panel.panelModel
            }
        }
    }

    // 9. The totals.
    Column {
        width: panel.room
        spacing: 4
        Text {
            objectName: "duplicates.groupTotals"
            width: parent.width
            text: panel.panelModel.groupTotals
            font: D.Fonts.qelCaption
            color: D.Palette.text
            elide: Text.ElideRight
        }
        Text {
            objectName: "duplicates.allTotals"
            width: parent.width
            text: panel.panelModel.allTotals
            font: D.Fonts.qelCaption
            color: D.Palette.text
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: panel.panelModel.allTotalsSpoken
        }
        D.Paragraph {
            objectName: "duplicates.estimate"
            width: parent.width
            text: panel.panelModel.estimate
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
    }

    // 10, 11. Clear Ticks, the move button, and Stop while a move runs.
    RowLayout {
        width: panel.room
        spacing: 8
        D.QuietButtonStyle {
            objectName: "duplicates.clearTicks"
            text: panel.panelModel.text.clearTicks
            Accessible.name: text
            onClicked: panel.panelModel.clearTicks()
        }
        Item { Layout.fillWidth: true }
        D.FilledButtonStyle {
            objectName: "duplicates.move"
            primary: true
            enabled: panel.panelModel.moveEnabled
            text: panel.panelModel.moveTitle
            Accessible.name: text
            onClicked: panel.panelModel.requestMove()
        }
    }
    D.QuietButtonStyle {
        objectName: "duplicates.stopMove"
        visible: panel.panelModel.moving
        text: panel.panelModel.text.stop
        Accessible.name: text
        onClicked: panel.panelModel.stopMove()
    }

    // The folder chooser of "Keep the Copy in Folder…", made each time it is
    // asked for.
    Loader {
        visible: false
        active: panel.panelModel.folderChooserOpen
        sourceComponent: FolderDialog {
            objectName: "duplicates.keepFolderChooser"
            title: panel.panelModel.text.chooserTitle
            acceptLabel: panel.panelModel.text.chooserTitle
            onAccepted: panel.panelModel.folderChosen(selectedFolder)
            onRejected: panel.panelModel.folderCancelled()
        }
        onLoaded: item.open()
    }

    component RuleItem: D.MenuItemStyle {
        required property var entry
        objectName: entry.name
        text: entry.title
        onTriggered: panel.panelModel.chooseRule(entry.key)
    }
}
