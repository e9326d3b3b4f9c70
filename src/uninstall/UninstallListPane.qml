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
                header: ColumnLayout {
                    width: list.width
                    spacing: 0
                    D.ListRow {
                        objectName: "headerRow"
                        isHeader: true
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 11
                            Item { Layout.preferredWidth: 16 }
                            Item { Layout.preferredWidth: 28 }
                            D.ColumnHeader { text: pane.model.columnTitles[0] }
                            Item { Layout.fillWidth: true }
                            D.ColumnHeader { text: pane.model.columnTitles[1]; Layout.preferredWidth: 148 }
                            D.ColumnHeader { text: pane.model.columnTitles[2]; Layout.preferredWidth: 76 }
                            D.ColumnHeader {
                                text: pane.model.columnTitles[3]
                                Layout.preferredWidth: 66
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
