import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Help

// The Help window: the searchable list of topics in their groups beside the
// article of the router's topic. There is one; opening it again brings it
// forward.
Window {
    id: window

    // The application state (AppState) and the Help router (HelpRouter).
    required property QtObject appState
    required property QtObject router
    readonly property HelpViewModel model: help

    // The title card's button chose a screen: the main window should come
    // forward on it.
    signal mainWindowRequested()

    width: 920
    height: 640
    minimumWidth: 780
    minimumHeight: 540
    title: help.title
    color: D.Palette.windowBG

    HelpViewModel {
        id: help
        objectName: "helpModel"
        topicName: window.router ? window.router.topicName : "welcome"
    }

    Shortcut {
        sequences: help.shortcuts
        onActivated: window.router.topicName = "welcome"
    }
    // Escape and Ctrl+W close the window, as they close Settings.
    Shortcut {
        sequences: [StandardKey.Cancel, StandardKey.Close]
        onActivated: window.close()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Sidebar.
        Rectangle {
            objectName: "helpSidebar"
            Layout.fillHeight: true
            Layout.preferredWidth: 224
            Layout.minimumWidth: 196
            Layout.maximumWidth: 280
            color: D.Palette.sidebarBG

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                TextField {
                    id: search
                    objectName: "helpSearch"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 12
                    placeholderText: help.text.searchPrompt
                    font: D.Fonts.system(12.5)
                    color: D.Palette.text
                    placeholderTextColor: D.Palette.textTertiary
                    selectionColor: D.Palette.accent
                    background: Rectangle {
                        implicitHeight: 28
                        radius: 7
                        color: D.Palette.card
                        border.width: 1
                        border.color: search.activeFocus ? D.Palette.accent : D.Palette.stroke
                    }
                    text: help.query
                    onTextEdited: help.query = text
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    spacing: 9
                    D.LarkspanMark { size: 26 }
                    Column {
                        spacing: -1
                        Text {
                            text: help.text.sidebarTitle
                            font: D.Fonts.system(13.5, Font.DemiBold)
                            color: D.Palette.sideText
                        }
                        Text {
                            text: help.text.sidebarSubtitle
                            font: D.Fonts.system(10.5, Font.Medium)
                            color: D.Palette.textTertiary
                        }
                    }
                    Item { Layout.fillWidth: true }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Flickable {
                        id: list
                        objectName: "helpTopicList"
                        anchors.fill: parent
                        clip: true
                        // Tab reaches the topics; the arrow keys move through
                        // the listed ones.
                        activeFocusOnTab: true
                        Keys.onUpPressed: list.move(-1)
                        Keys.onDownPressed: list.move(1)
                        function move(steps) {
                            const next = help.neighbourTopic(steps)
                            if (next !== "")
                                window.router.topicName = next
                        }
                        // Keeps the row the keys moved to in view, with room
                        // for its ring.
                        function reveal(row) {
                            const top = row.mapToItem(list.contentItem, 0, 0).y - 4
                            const bottom = top + row.height + 8
                            if (top < list.contentY)
                                list.contentY = Math.max(0, top)
                            else if (bottom > list.contentY + list.height)
                                list.contentY = Math.min(list.contentHeight - list.height, bottom - list.height)
                        }
                        // The chosen topic's row, kept in view when the list
                        // is made smaller (the window is) and when Tab comes
                        // to the list, so its ring shows where the user looks.
                        property Item chosenRow: null
                        function revealChosen() {
                            if (list.chosenRow && list.chosenRow.selected)
                                list.reveal(list.chosenRow)
                        }
                        onHeightChanged: Qt.callLater(list.revealChosen)
                        onActiveFocusChanged: if (activeFocus) list.revealChosen()
                        Accessible.role: Accessible.List
                        Accessible.name: help.text.sidebarTitle
                        contentWidth: width
                        contentHeight: sections.implicitHeight + 12
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}

                        Column {
                            id: sections
                            width: list.width
                            spacing: 10

                            Repeater {
                                model: help.sections
                                delegate: Column {
                                    id: section
                                    required property var modelData
                                    width: sections.width
                                    spacing: 1

                                    Text {
                                        x: 18
                                        height: implicitHeight + 4
                                        text: section.modelData.title
                                        font: D.Fonts.system(11, Font.DemiBold)
                                        color: D.Palette.sideText2
                                    }
                                    Repeater {
                                        model: section.modelData.topics
                                        delegate: Rectangle {
                                            id: row
                                            required property var modelData
                                            readonly property bool selected: modelData.name === help.topicName
                                            // A topic opened from a menu, a link or a search lies
                                            // below the fold at the smallest window: bring it in view
                                            // however it was chosen, once the column has its layout.
                                            onSelectedChanged: if (selected) row.choose()
                                            Component.onCompleted: if (selected) row.choose()
                                            function choose() {
                                                list.chosenRow = row
                                                Qt.callLater(list.reveal, row)
                                            }
                                            objectName: "helpRow." + modelData.name
                                            x: 8
                                            width: section.width - 16
                                            height: 28
                                            radius: 6
                                            color: selected ? D.Palette.hover : D.Palette.sidebarBG
                                            D.FocusRing {
                                                objectName: "helpFocusRing"
                                                anchors.margins: -1
                                                shown: row.selected && list.activeFocus
                                            }

                                            RowLayout {
                                                anchors.fill: parent
                                                anchors.leftMargin: 10
                                                anchors.rightMargin: 10
                                                spacing: 8
                                                D.Glyph {
                                                    Layout.preferredWidth: 16
                                                    symbol: row.modelData.symbol
                                                    size: 13
                                                    color: row.selected ? D.Palette.accent : D.Palette.sideText2
                                                }
                                                Text {
                                                    Layout.fillWidth: true
                                                    text: row.modelData.title
                                                    font: D.Fonts.system(12.5, row.selected ? Font.DemiBold : Font.Normal)
                                                    color: D.Palette.sideText
                                                    elide: Text.ElideRight
                                                }
                                            }
                                            MouseArea {
                                                anchors.fill: parent
                                                onClicked: window.router.topicName = row.modelData.name
                                            }
                                            Accessible.role: Accessible.ListItem
                                            Accessible.name: row.modelData.title
                                            Accessible.selected: row.selected
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "noMatches"
                        anchors.centerIn: parent
                        visible: help.showsNoMatches
                        text: help.text.noMatches
                        font: D.Fonts.qelCaption
                        color: D.Palette.textTertiary
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: D.Palette.line
        }

        // Article.
        Flickable {
            id: article
            objectName: "helpArticle"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 22 + 30
            boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // The control the keyboard moved to (a link, a Copy button) is
            // brought into view.
            D.FocusInView {
                flickable: article
                content: column
            }

            ColumnLayout {
                id: column
                x: 24
                y: 22
                width: Math.min(720, article.width - 48)
                spacing: 14

                D.Card {
                    objectName: "titleCard"
                    padding: 16
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 14
                        D.IconTile {
                            symbol: help.symbol
                            tint: D.Palette.copper
                            size: 36
                        }
                        Column {
                            spacing: 2
                            Text {
                                text: help.groupTitle
                                font: D.Fonts.system(10.5, Font.DemiBold, 0.55)
                                color: D.Palette.textTertiary
                            }
                            Text {
                                objectName: "articleTitle"
                                text: help.title
                                font: D.Fonts.system(20, Font.DemiBold)
                                color: D.Palette.text
                            }
                        }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                        D.QuietButtonStyle {
                            objectName: "showFeatureButton"
                            visible: help.featureName !== ""
                            text: help.featureButton
                            symbol: "arrow.up.right"
                            onClicked: {
                                window.appState.goTo(help.featureName)
                                window.mainWindowRequested()
                            }
                        }
                    }
                }

                Repeater {
                    model: help.blocks
                    delegate: HelpBlockView {
                        required property var modelData
                        block: modelData
                        help: window.model
                    }
                }
            }
        }
    }
}
