import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Uninstall

// The left column: the toolbar above the application list, its empty and
// failure states, and the busy panel over the list while the store works.
ColumnLayout {
    id: pane
    objectName: "column"

    property UninstallScreenModel model

    spacing: 0

    UninstallToolbar {
        Layout.fillWidth: true
        // It rearranges itself to the pane's width rather than widen it.
        Layout.minimumWidth: 0
        model: pane.model
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: D.Palette.line
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            anchors.fill: parent
            visible: pane.model.listState === "list"
            spacing: 0

            Text {
                objectName: "leftoverLine"
                visible: pane.model.showsLeftoverLine
                Layout.fillWidth: true
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 10
                text: pane.model.leftoverLine
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
                elide: Text.ElideRight
            }
            D.Banner {
                objectName: "resultBanner"
                visible: pane.model.resultText !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 10
                kind: pane.model.resultKind
                symbol: "trash"
                text: pane.model.resultText
            }
            D.Banner {
                objectName: "listBanner"
                visible: pane.model.bannerText !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 10
                kind: "warning"
                text: pane.model.bannerText
            }

            ListView {
                id: list
                objectName: "appList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: pane.model.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                // The columns give way to the names as the pane narrows: Last
                // used first shrinks to what its texts need, then Source (its
                // pill and spacing, 87) goes. Fixed in every row: the tick and
                // its spacing (32), the tile (28), the spacer (12), Size (66),
                // the four spacings around the names and last use (44) and
                // the row's margins (30).
                readonly property real fixedColumns: 32 + 28 + 12 + 66 + 44 + 30
                readonly property real nameRoom: 150
                readonly property bool showsSource: width - fixedColumns - 87 - nameRoom >= 112
                readonly property real lastUsedWidth:
                    Math.max(112, Math.min(148, width - fixedColumns - (showsSource ? 87 : 0) - nameRoom))

                // One Tab stop: the arrow keys move the focus (which
                // application the detail pane shows), Space ticks it, the Menu
                // key or Shift+F10 opens its menu.
                activeFocusOnTab: true
                keyNavigationEnabled: false
                // The list has no current row of its own: one would take the
                // keyboard's focus (and its ring) inside the list, the first
                // row whenever the list is made over rows already listed,
                // beside the focused row that Space ticks.
                currentIndex: -1
                Accessible.role: Accessible.List
                Accessible.name: pane.model.columnTitles[0]
                function follow(index) {
                    if (index >= 0)
                        list.positionViewAtIndex(index, ListView.Contain)
                }
                Keys.onUpPressed: follow(pane.model.step(-1))
                Keys.onDownPressed: follow(pane.model.step(1))
                Keys.onSpacePressed: pane.model.toggleFocused()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                        follow(pane.model.step(event.key === Qt.Key_Home ? -list.count : list.count))
                        event.accepted = true
                    } else if (event.key === Qt.Key_Menu
                               || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                        const row = list.itemAtIndex(pane.model.focusedRow)
                        if (row)
                            row.openMenu()
                        event.accepted = true
                    }
                }

                // The focused row wears the ring while the list has the
                // keyboard; with no focused row in the list, the list does.
                D.FocusRing {
                    objectName: "appListFocusRing"
                    parent: list
                    anchors.margins: 3
                    shown: list.activeFocus && pane.model.focusedRow < 0
                }

                header: ColumnLayout {
                    width: list.width
                    spacing: 0
                    D.ListRow {
                        objectName: "headerRow"
                        isHeader: true
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 11
                            // Over the tick and its spacing, and over the tile.
                            Item { Layout.preferredWidth: 21 }
                            Item { Layout.preferredWidth: 28 }
                            D.ColumnHeader {
                                text: pane.model.columnTitles[0]
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                clip: true
                            }
                            D.ColumnHeader {
                                text: pane.model.columnTitles[1]
                                Layout.preferredWidth: list.lastUsedWidth
                                Layout.maximumWidth: list.lastUsedWidth
                            }
                            D.ColumnHeader {
                                text: pane.model.columnTitles[2]
                                visible: list.showsSource
                                Layout.preferredWidth: 76
                                Layout.maximumWidth: 76
                            }
                            D.ColumnHeader {
                                text: pane.model.columnTitles[3]
                                Layout.preferredWidth: 66
                                Layout.maximumWidth: 66
                                alignment: Qt.AlignRight
                            }
                        }
                    }
                    D.ListRow {
                        objectName: "noMatchRow"
                        visible: pane.model.showsNoMatch
                        Text {
                            Layout.fillWidth: true
                            text: pane.model.noMatchText
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                            elide: Text.ElideRight
                        }
                    }
                }
                delegate: UninstallAppRow {
                    width: list.width
                    screen: pane.model
                    lastUsedWidth: list.lastUsedWidth
                    showsSource: list.showsSource
                    keyboardFocus: list.activeFocus
                }
            }
        }

        D.StateMessage {
            objectName: "emptyList"
            visible: pane.model.listState === "empty" || pane.model.listState === "failed"
            anchors.fill: parent
            anchors.margins: 24
            symbol: pane.model.emptySymbol
            title: pane.model.emptyTitle
            detail: pane.model.emptyDetail
            action: ({ title: pane.model.rescanTitle, run: function() { pane.model.rescan() } })
        }

        D.DiagnosticBusy {
            objectName: "listBusy"
            visible: pane.model.busy
            fillsPane: true
            phase: pane.model.phase
        }
    }
}
