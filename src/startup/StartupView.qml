import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Startup

// The Startup Items screen: what starts for this user and for every user,
// in sections, with search, the filter menu, the macOS and Open-at-Login
// switches, Undo and Restore changes, and the move of the chosen broken or
// orphaned helpers to the Trash. Every text and decision comes from the
// screen model; the store confirms what changes the system.
D.Screen {
    id: view

    property StartupStore store

    readonly property StartupScreenModel model: StartupScreenModel {
        store: view.store
    }
    // While a result just told is held in view, focus that falls back to the
    // list (the row button that had it was replaced by the change) does not
    // take the page away from it, once the screen has followed the focus;
    // the user's next move does.
    property bool resultHeld: false

    phase: D.Phases.ready()

    Component.onCompleted: model.appeared()
    Component.onDestruction: model.left()

    function holdResult() {
        if (view.resultHeld)
            view.scrollToShow(startupResult)
    }
    Connections {
        target: view.model
        function onNoticeShown() {
            view.resultHeld = startupResult.visible
            if (view.resultHeld)
                view.bringIntoView(startupResult)
        }
    }
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            if (!view.resultHeld)
                return
            if (view.Window.window.activeFocusItem === rows)
                Qt.callLater(view.holdResult)
            else
                view.resultHeld = false
        }
    }

    // Undo answers the standard key while it is enabled.
    Shortcut {
        objectName: "undoShortcut"
        sequences: [StandardKey.Undo]
        enabled: view.model.undoEnabled
        onActivated: view.model.undo()
    }

    // The header row: search and Refresh.
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Item { Layout.fillWidth: true }
        TextField {
            id: search
            objectName: "Search"
            Layout.preferredWidth: 220
            placeholderText: view.model.searchPrompt
            font: D.Fonts.system(12.5)
            color: D.Palette.text
            placeholderTextColor: D.Palette.textTertiary
            selectionColor: D.Palette.accent
            leftPadding: 26
            background: Rectangle {
                implicitHeight: 28
                radius: 7
                color: D.Palette.card
                border.width: 1
                border.color: search.activeFocus ? D.Palette.accent : D.Palette.stroke
                D.Glyph {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "magnifyingglass"
                    size: 12
                    color: D.Palette.textTertiary
                }
            }
            text: view.model.query
            onTextEdited: view.model.search(text)
        }
        TitledButton {
            objectName: "Refresh"
            text: view.model.refreshTitle
            symbol: "arrow.clockwise"
            onClicked: view.model.refresh()
        }
    }

    D.Banner {
        objectName: "managedBanner"
        visible: view.model.managed
        kind: "warning"
        text: view.model.managedBanner
    }

    ColumnLayout {
        objectName: "automationBlock"
        visible: view.model.automationDenied
        Layout.fillWidth: true
        spacing: 8
        D.Banner {
            objectName: "automationBanner"
            kind: "info"
            text: view.model.automationBanner
        }
        D.QuietButtonStyle {
            objectName: "grantAccessButton"
            visible: view.model.showsGrantAccess
            text: view.model.grantAccessTitle
            Accessible.name: text
            onClicked: view.model.grantAccess()
        }
    }

    D.Banner {
        objectName: "loginReadOnlyBanner"
        visible: view.model.loginReadOnly
        kind: "info"
        text: view.model.loginReadOnlyBanner
    }

    // The last change's outcome, and on a line of its own what a move left
    // where it was and why. Told at the top of the page, so the page comes
    // back up to it from wherever the change was asked.
    ColumnLayout {
        id: startupResult
        objectName: "startupResult"
        visible: view.model.notice !== ""
        Layout.fillWidth: true
        spacing: 6
        D.PlumToast {
            objectName: "startupToast"
            // Undoing every change says each reason that kept one.
            wraps: true
            text: view.model.notice
        }
        D.Paragraph {
            objectName: "startupToastDetail"
            visible: text !== ""
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: view.model.noticeDetail
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
    }

    // The controls.
    D.Card {
        id: startupControls
        objectName: "startupControls"
        padding: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                TitledButton {
                    id: filterButton
                    objectName: "filterButton"
                    Layout.maximumWidth: 220
                    text: view.model.filterTitle
                    symbol: "chevron.down"
                    onClicked: filterMenu.popup(filterButton, 0, filterButton.height + 4)

                    D.MenuStyle {
                        id: filterMenu
                        objectName: "filterMenu"
                        Instantiator {
                            model: view.model.filterTitles
                            delegate: D.MenuItemStyle {
                                required property int index
                                required property string modelData
                                objectName: "filter:" + modelData
                                text: modelData
                                onTriggered: view.model.chooseFilter(index)
                            }
                            onObjectAdded: (index, object) => filterMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => filterMenu.removeItem(object)
                        }
                    }
                }
                TitledButton {
                    objectName: "appleToggle"
                    text: view.model.appleToggleTitle
                    onClicked: view.model.flipApple()
                }
                Item { Layout.fillWidth: true }
                TitledButton {
                    objectName: "showLoginButton"
                    visible: view.model.showsLoginButton
                    text: view.model.showLoginTitle
                    onClicked: view.model.showLogin()
                }
                TitledButton {
                    objectName: "loginSettingsButton"
                    visible: view.model.showsLoginSettings
                    text: view.model.loginSettingsTitle
                    onClicked: view.model.openLoginSettings()
                }
            }

            RowLayout {
                id: changesRow
                Layout.fillWidth: true
                spacing: 8
                TitledButton {
                    id: undoButton
                    objectName: "undoButton"
                    text: view.model.undoTitle
                    symbol: "arrow.uturn.backward"
                    enabled: view.model.undoEnabled
                    onClicked: view.model.undo()
                }
                TitledButton {
                    id: restoreButton
                    objectName: "restoreButton"
                    text: view.model.restoreTitle
                    enabled: view.model.restoreEnabled
                    onClicked: view.model.restoreAll()
                }
                // The note wraps in what the buttons leave of the card's
                // width (read from the card, not handed out by the row, which
                // cannot give a wrapped text its height for a width of its own).
                D.Paragraph {
                    id: noSettingsNote
                    objectName: "noSettingsNote"
                    Layout.preferredWidth: Math.max(0, startupControls.width - 2 * startupControls.padding
                                                       - undoButton.implicitWidth - restoreButton.implicitWidth
                                                       - trashButton.implicitWidth - 3 * changesRow.spacing
                                                       - 4)
                    Layout.leftMargin: 4
                    visible: text !== ""
                    text: view.model.noSettingsNote
                    font: D.Fonts.qelCaption
                    color: D.Palette.textSecond
                }
                Item { Layout.fillWidth: true; visible: !noSettingsNote.visible }
                TitledButton {
                    id: trashButton
                    objectName: "trashButton"
                    text: view.model.trashTitle
                    symbol: "trash"
                    destructive: true
                    enabled: view.model.trashEnabled
                    onClicked: view.model.requestTrash()
                }
            }
        }
    }

    // The list.
    D.FlushCard {
        objectName: "startupCard"
        Layout.fillWidth: true

        D.StateMessage {
            objectName: "startupEmpty"
            visible: view.model.showsEmptyState
            Layout.fillWidth: true
            Layout.margins: 15
            symbol: "clock.arrow.circlepath"
            title: view.model.emptyTitle
            detail: view.model.emptyDetail
        }

        Text {
            objectName: "updatedCaption"
            visible: !view.model.showsEmptyState && text !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            Layout.topMargin: 12
            text: view.model.updatedCaption
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
            elide: Text.ElideRight
        }

        // Only the rows in view are built, however many helpers there are:
        // past a screenful the list scrolls on its own.
        ListView {
            id: rows
            objectName: "startupList"
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, Math.max(400, view.height - 140))
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            ScrollBar.vertical: ScrollBar {
                policy: rows.contentHeight > rows.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }
            model: view.model.rows
            section.property: "section"
            section.delegate: Text {
                required property string section
                objectName: "startupSection:" + section
                width: ListView.view ? ListView.view.width : 0
                leftPadding: 15
                rightPadding: 15
                topPadding: 12
                bottomPadding: 4
                text: section
                font: D.Fonts.qelCardTitle
                color: D.Palette.text
                elide: Text.ElideRight
            }
            delegate: StartupRow {
                width: ListView.view ? ListView.view.width : 0
                screen: view.model
            }
        }
    }
}
