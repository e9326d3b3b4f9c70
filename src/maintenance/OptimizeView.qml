import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Maintenance

// The Optimize screen: how many maintenance tasks need attention, every task
// with its tick, note and status, what a run does and which selected task
// will ask for a password. Every text and decision comes from the screen
// model; this file lays them out.
D.Screen {
    id: view

    property OptimizeStore store

    readonly property OptimizeScreenModel model: OptimizeScreenModel {
        store: view.store
    }

    phase: store ? store.phase : D.Phases.idle()
    retryAction: function() { view.model.recheck() }

    Component.onCompleted: model.appeared()

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        // The main column: summary, outcome, tasks. It takes what the side
        // column leaves, never a width of its own: the summary's texts take
        // their widths from the card's, so a width asked back from them
        // would move the columns again with every pass (a polish loop).
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: 14

            D.Card {
                id: summary
                objectName: "optimizeSummary"
                Layout.fillWidth: true
                padding: 15
                // The buttons sit beside the two lines while those keep room
                // enough to read; on a narrower window they move below them.
                readonly property real besideRoom: width - 2 * padding - 54 - 8 - 3 * 14 - buttons.implicitWidth
                readonly property bool roomy: besideRoom >= 260
                // The two lines' width, from the card's own (the row's would ask its texts back).
                readonly property real textRoom: roomy ? besideRoom : width - 2 * padding - 54 - 14

                GridLayout {
                    Layout.fillWidth: true
                    columns: summary.roomy ? 4 : 2
                    columnSpacing: 14
                    rowSpacing: 10
                    D.MiniGauge {
                        objectName: "optimizeGauge"
                        diameter: 54
                        value: view.model.gaugeValue
                        label: view.model.gaugeLabel
                        color: D.Palette.tokens[view.model.gaugeColor]
                    }
                    ColumnLayout {
                        spacing: 3
                        D.Paragraph {
                            objectName: "optimizeHeadline"
                            Layout.preferredWidth: summary.textRoom
                            text: view.model.headline
                            font: D.Fonts.system(15, Font.DemiBold)
                            color: D.Palette.text
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        D.Paragraph {
                            objectName: "optimizeSummaryLine"
                            Layout.preferredWidth: summary.textRoom
                            text: view.model.summaryLine
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    Item { Layout.fillWidth: summary.roomy; Layout.minimumWidth: 8 }
                    RowLayout {
                        id: buttons
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        spacing: 14
                        D.QuietButtonStyle {
                            objectName: "exclusionsButton"
                            text: view.model.exclusionsTitle
                            Accessible.name: text
                            onClicked: view.model.openExclusions()
                        }
                        D.QuietButtonStyle {
                            objectName: "recheckButton"
                            text: view.model.recheckTitle
                            symbol: "arrow.clockwise"
                            Accessible.name: text
                            onClicked: view.model.recheck()
                        }
                        D.FilledButtonStyle {
                            objectName: "runButton"
                            text: view.model.runTitle
                            symbol: "play.fill"
                            large: true
                            primary: true
                            enabled: view.model.runEnabled
                            Accessible.name: text
                            onClicked: view.model.requestRun()
                        }
                    }
                }
            }

            // The last run's outcome, through rechecks, until the next run.
            D.PlumToast {
                objectName: "optimizeToast"
                visible: view.store ? view.store.hasLastResult && view.store.lastResultKind === "success" : false
                text: view.store ? view.store.lastResult : ""
            }
            D.Banner {
                objectName: "optimizeBanner"
                visible: view.store ? view.store.hasLastResult && view.store.lastResultKind !== "success" : false
                kind: view.store ? view.store.lastResultKind : "warning"
                text: view.store ? view.store.lastResult : ""
            }

            D.FlushCard {
                objectName: "taskCard"
                Layout.fillWidth: true
                ListView {
                    objectName: "taskList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: contentHeight
                    interactive: false
                    model: view.store ? view.store.tasks : null
                    delegate: OptimizeTaskRow {
                        width: ListView.view ? ListView.view.width : 0
                        screen: view.model
                    }
                }
            }
        }

        // The side column: what a run does, and what asks for a password.
        ColumnLayout {
            Layout.minimumWidth: 300
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            Layout.alignment: Qt.AlignTop
            spacing: 14

            D.Card {
                objectName: "explanationCard"
                Layout.fillWidth: true
                padding: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    D.CardHeader {
                        Layout.fillWidth: true
                        title: view.model.explanationTitle
                        symbol: "checkmark.shield"
                    }
                    D.Paragraph {
                        objectName: "explanationText"
                        Layout.preferredWidth: 300 - 32
                        text: view.model.explanationText
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                }
            }

            D.Card {
                objectName: "privilegesCard"
                Layout.fillWidth: true
                padding: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    D.CardHeader {
                        Layout.fillWidth: true
                        title: view.model.privilegesTitle
                        symbol: "lock"
                    }
                    D.Paragraph {
                        objectName: "nothingPrivileged"
                        visible: view.model.privilegedNames.length === 0
                        Layout.preferredWidth: 300 - 32
                        text: view.model.nothingPrivileged
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                    Repeater {
                        model: view.model.privilegedNames
                        delegate: RowLayout {
                            required property string modelData
                            objectName: "privilegedTask"
                            Layout.fillWidth: true
                            spacing: 8
                            Rectangle {
                                implicitWidth: 6
                                implicitHeight: 6
                                radius: 3
                                color: D.Palette.orange
                            }
                            Text {
                                text: modelData
                                font: D.Fonts.system(12)
                                color: D.Palette.text
                            }
                            Item { Layout.fillWidth: true }
                        }
                    }
                    D.Paragraph {
                        objectName: "fingerprintHint"
                        visible: view.model.privilegedNames.length > 0
                        Layout.topMargin: 2
                        Layout.preferredWidth: 300 - 32
                        text: view.model.fingerprintHint
                        font: D.Fonts.qelCaption
                        color: D.Palette.textTertiary
                    }
                }
            }
        }
    }
}
