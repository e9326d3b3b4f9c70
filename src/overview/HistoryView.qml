import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Overview

// The History screen: four totals, the bytes freed on each of the last 14
// days, the sessions with their filter and the latest deletions. Every text
// and decision comes from the screen model; this file lays them out.
D.Screen {
    id: view

    property HistoryStore store

    readonly property HistoryScreenModel model: HistoryScreenModel { store: view.store }

    phase: store ? store.phase : D.Phases.idle()
    retryAction: function() { view.model.retry() }

    Component.onCompleted: model.appeared()

    // 1. The summary tiles.
    RowLayout {
        objectName: "tiles"
        // A failed load shows its failure alone.
        visible: !view.phase.failed
        Layout.fillWidth: true
        spacing: 14

        Repeater {
            model: view.model.tiles
            D.Card {
                required property var modelData
                required property int index
                objectName: "tile-" + index
                padding: 14
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter

                RowLayout {
                    spacing: 5
                    D.Glyph { symbol: view.model.tileSymbol; size: 11; color: D.Palette.textSecond }
                    Text {
                        objectName: "tileTitle"
                        text: modelData.title
                        font: D.Fonts.system(11.5, Font.Medium)
                        color: D.Palette.textSecond
                    }
                }
                Row {
                    Layout.topMargin: 6
                    spacing: 3
                    Text {
                        id: figure
                        objectName: "tileValue"
                        text: modelData.value
                        font: D.Fonts.qelMetric
                        color: D.Palette.tokens[modelData.tint]
                    }
                    Text {
                        objectName: "tileUnit"
                        visible: modelData.unit !== ""
                        anchors.baseline: figure.baseline
                        text: modelData.unit
                        font: D.Fonts.system(13, Font.Medium)
                        color: D.Palette.textTertiary
                    }
                }
                Text {
                    objectName: "tileCaption"
                    Layout.topMargin: 8
                    Layout.fillWidth: true
                    text: modelData.caption
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    // 2. Sessions on the left; the chart above the deletions on the right.
    // A session's line needs about 500 points for its title beside the
    // status, size and time columns: on a narrower window the sessions take
    // the whole width and the chart and the deletions follow below them.
    GridLayout {
        objectName: "cards"
        visible: !view.phase.failed
        Layout.fillWidth: true
        readonly property bool sideBySide: (width - columnSpacing) / 2 >= 500
        columns: sideBySide ? 2 : 1
        columnSpacing: 14
        rowSpacing: 14

        D.FlushCard {
            objectName: "sessionsCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop

            D.CardHeader {
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 15
                Layout.bottomMargin: 11
                title: view.model.sessionsTitle
                symbol: "list.bullet.rectangle"

                // The filter: one segment per case.
                D.SegmentedPicker {
                    objectName: "filterPicker"
                    segmentPrefix: "filter-"
                    implicitWidth: 190
                    labels: view.model.filterLabels
                    current: view.model.filterIndex
                    onPicked: function (index) { view.model.chooseFilter(index) }
                }
            }

            Repeater {
                model: view.model.sessionRows
                D.ListRow {
                    required property var modelData
                    objectName: "session:" + modelData.key

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 11
                        D.IconTile {
                            symbol: modelData.symbol
                            tint: D.Palette.tokens[modelData.tint]
                            size: 28
                            chip: true
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 60
                            spacing: 1
                            // One line, as the detail under it: a title
                            // longer than the column leaves is elided.
                            Text {
                                objectName: "sessionTitle"
                                Layout.fillWidth: true
                                text: modelData.title
                                font: D.Fonts.qelRowTitle
                                color: D.Palette.text
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "sessionDetail"
                                Layout.fillWidth: true
                                text: modelData.detail
                                font: D.Fonts.qelCaption
                                color: D.Palette.textTertiary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        D.Pill {
                            objectName: "sessionStatus"
                            text: modelData.status
                            tone: modelData.statusTone
                        }
                        Text {
                            objectName: "sessionSize"
                            Layout.preferredWidth: 80
                            horizontalAlignment: Text.AlignRight
                            text: modelData.size
                            font: D.Fonts.system(12.5, Font.DemiBold)
                            color: D.Palette.text
                        }
                        Text {
                            objectName: "sessionTime"
                            Layout.preferredWidth: 96
                            horizontalAlignment: Text.AlignRight
                            text: modelData.time
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                            elide: Text.ElideLeft
                            maximumLineCount: 1
                        }
                    }
                }
            }

            D.StateMessage {
                objectName: "noSessions"
                visible: view.model.sessionRows.length === 0
                symbol: "clock"
                title: view.model.noSessionsTitle
                detail: view.model.noSessionsDetail
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: 14

            D.Card {
                objectName: "chartCard"
                padding: 16

                D.CardHeader {
                    title: view.model.chartTitle
                    symbol: "chart.bar"
                    Text {
                        text: view.model.chartCaption
                        font: D.Fonts.qelCaption
                        color: D.Palette.textTertiary
                    }
                }
                D.ColumnChart {
                    objectName: "freedChart"
                    Layout.topMargin: 12
                    Layout.fillWidth: true
                    Layout.preferredHeight: 140
                    values: view.model.freedPerDay
                    color: D.Palette.blue
                }
            }

            D.FlushCard {
                objectName: "deletionsCard"

                D.CardHeader {
                    Layout.leftMargin: 15
                    Layout.rightMargin: 15
                    Layout.topMargin: 15
                    Layout.bottomMargin: 11
                    title: view.model.deletionsTitle
                    symbol: "trash"
                    D.QuietButtonStyle {
                        objectName: "revealLog"
                        text: view.model.revealLogTitle
                        Accessible.name: text
                        onClicked: view.model.revealLog()
                    }
                }

                Repeater {
                    model: view.model.deletionRows
                    D.ListRow {
                        id: deletionRow
                        required property var modelData
                        objectName: "deletion:" + modelData.key

                        // The whole path (elided in the row) and the kept copy's.
                        D.ToolTipStyle {
                            objectName: "deletionToolTip"
                            text: deletionRow.modelData.toolTip
                            visible: deletionRow.hovering && text !== ""
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Accessible.role: modelData.spoken ? Accessible.StaticText : Accessible.NoRole
                            Accessible.name: modelData.spokenLabel
                            Accessible.ignored: !modelData.spoken

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 10
                                // The pill's column: 78 points, wider only for a
                                // pill that needs it, so the path never lies under it.
                                Item {
                                    Layout.preferredWidth: Math.max(78, pill.implicitWidth)
                                    implicitHeight: pill.implicitHeight
                                    Accessible.ignored: modelData.spoken
                                    D.Pill {
                                        id: pill
                                        objectName: "deletionPill"
                                        text: modelData.pill
                                        tone: modelData.tone
                                    }
                                }
                                Text {
                                    objectName: "deletionPath"
                                    Layout.fillWidth: true
                                    Layout.rightMargin: 8
                                    text: modelData.path
                                    font: D.Fonts.qelMono
                                    color: D.Palette.textSecond
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    Accessible.ignored: modelData.spoken
                                }
                                Text {
                                    objectName: "deletionSize"
                                    text: modelData.size
                                    font: D.Fonts.system(12, Font.DemiBold)
                                    color: D.Palette.text
                                    Accessible.ignored: modelData.spoken
                                }
                            }
                            D.Paragraph {
                                objectName: "deletionNotice"
                                visible: modelData.hasNotice
                                Layout.fillWidth: true
                                text: modelData.notice
                                font: D.Fonts.qelCaption
                                color: D.Palette.textSecond
                                maximumLineCount: 2
                                Accessible.ignored: true
                            }
                            // The copy a Duplicates move kept, on one line: a long
                            // path loses its middle, never its name.
                            Text {
                                objectName: "deletionKept"
                                visible: modelData.hasKept
                                Layout.fillWidth: true
                                text: modelData.kept
                                font: D.Fonts.qelCaption
                                color: D.Palette.textSecond
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                Accessible.ignored: true
                            }
                        }
                    }
                }

                D.StateMessage {
                    objectName: "noDeletions"
                    visible: view.model.deletionRows.length === 0
                    symbol: "trash"
                    title: view.model.noDeletionsTitle
                }
            }
        }
    }
}
