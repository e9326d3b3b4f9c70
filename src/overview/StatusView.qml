import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Overview

// Live Status: the refresh button in the toolbar; the age of the latest
// sample, a banner per process alert, and six cards in two rows. Every text,
// figure and colour comes from the model.
D.Screen {
    id: view

    property StatusStore store: null

    phase: screenModel.phase
    retryAction: function () { screenModel.refresh() }

    topPadding: 12

    // The screen's main action, in the toolbar: it works over the failure
    // card too, and nothing the page scrolls passes under it.
    toolbar: D.QuietButtonStyle {
        objectName: "refreshButton"
        symbol: "arrow.clockwise"
        text: ""
        Accessible.name: screenModel.text.refreshHelp
        onClicked: screenModel.refresh()
        D.ToolTipStyle {
            text: screenModel.text.refreshHelp
            visible: parent.hovered
        }
    }

    StatusScreenModel {
        id: screenModel
        objectName: "statusScreenModel"
        store: view.store
    }

    component CardStack: ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
    }

    // Lists whose length follows the sample stand in positioners, not
    // layouts: their rows are made again with every sample.
    component Lines: Column {
        id: lineStack
        property var lines: []
        property bool mono: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Repeater {
            model: lineStack.lines
            delegate: D.KeyValue {
                required property var modelData
                width: lineStack.width
                key: modelData.key
                value: modelData.value
                mono: lineStack.mono
            }
        }
    }

    component Gauge: D.MiniGauge {
        property var card: null
        value: card ? Math.max(0, Math.min(1, card.gaugeValue)) : 0
        label: card ? card.gaugeLabel : ""
        color: card ? D.Palette.tokens[card.gaugeColor] : D.Palette.track
        diameter: 62
    }

    // The line's strip stays before the first sample too, so the cards do
    // not move down when it comes.
    Item {
        Layout.fillWidth: true
        implicitHeight: updateLine.implicitHeight
        Text {
            id: updateLine
            objectName: "updateLine"
            visible: text !== ""
            text: screenModel.updateLine
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
    }

    Column {
        id: bannerColumn
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        visible: screenModel.alerts.length > 0
        spacing: 14

        Repeater {
        objectName: "alertBanners"
        model: screenModel.alerts
        delegate: Rectangle {
            required property var modelData
            objectName: "alertBanner"
            width: bannerColumn.width
            implicitHeight: bannerLine.implicitHeight + 20
            radius: 10
            color: Qt.rgba(D.Palette.orange.r, D.Palette.orange.g, D.Palette.orange.b, 0.12)
            border.width: 1
            border.color: Qt.rgba(D.Palette.orange.r, D.Palette.orange.g, D.Palette.orange.b, 0.24)

            RowLayout {
                id: bannerLine
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 10

                D.Glyph {
                    symbol: "exclamationmark.triangle.fill"
                    size: 13
                    color: D.Palette.orange
                }
                D.Paragraph {
                    objectName: "alertText"
                    Layout.fillWidth: true
                    text: modelData.richText
                    textFormat: Text.StyledText
                    font: D.Fonts.system(12)
                    color: D.Palette.text
                }
                D.QuietButtonStyle {
                    objectName: "revealButton"
                    text: screenModel.text.reveal
                    onClicked: screenModel.revealActivityMonitor()
                }
            }
        }
        }
    }

    // Processor, memory, storage; network, power and thermals, processes:
    // three a row where each card has the room its widest line needs (the
    // process card's title beside its picker, about 300 points), two a row
    // on a narrower window.
    GridLayout {
        id: cardGrid
        objectName: "cardGrid"
        Layout.fillWidth: true
        columns: width + columnSpacing >= 3 * (300 + columnSpacing) ? 3 : 2
        columnSpacing: 14
        rowSpacing: 14

        D.Card {
            objectName: "cpuCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop

            CardStack {
                spacing: 12
                D.CardHeader {
                    title: screenModel.text.cpuTitle
                    symbol: "cpu"
                    D.Pill { objectName: "cpuPill"; text: screenModel.cpuCard.pillText; tone: "neutral" }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    Gauge { objectName: "cpuGauge"; card: screenModel.cpuCard }
                    Lines { lines: screenModel.cpuCard.lines }
                }
                D.Sparkline {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    values: screenModel.cpuCard.history
                    color: D.Palette.blue
                    filled: true
                    ceiling: 100
                }
                Grid {
                    id: coreGrid
                    objectName: "coreGrid"
                    visible: screenModel.cpuCard.cores.length > 0
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    columns: 2
                    columnSpacing: 16
                    rowSpacing: 5
                    readonly property real cellWidth: Math.max(10, (width - columnSpacing) / 2)
                    Repeater {
                        model: screenModel.cpuCard.cores
                        delegate: Item {
                            required property var modelData
                            width: coreGrid.cellWidth
                            implicitHeight: coreLabel.implicitHeight
                            Text {
                                id: coreLabel
                                width: 26
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                font: D.Fonts.system(11)
                                color: D.Palette.textSecond
                            }
                            D.ZiveBar {
                                anchors.left: coreLabel.right
                                anchors.right: coreFigure.left
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                height: 4
                                value: modelData.bar
                                color: D.Palette.tokens[modelData.color]
                            }
                            Text {
                                id: coreFigure
                                width: 34
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignRight
                                text: modelData.figure
                                font: D.Fonts.system(11)
                                color: D.Palette.textSecond
                            }
                        }
                    }
                }
            }
        }

        D.Card {
            id: memoryCardItem
            objectName: "memoryCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            readonly property var segments: screenModel.memoryCard.segments.map(function (s) {
                return { label: s.label, value: s.value, color: D.Palette.tokens[s.color] }
            })

            CardStack {
                spacing: 12
                D.CardHeader {
                    title: screenModel.text.memoryTitle
                    symbol: "memorychip"
                    D.Pill {
                        objectName: "memoryPill"
                        text: screenModel.memoryCard.pillText
                        tone: screenModel.memoryCard.pillTone
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    Gauge { card: screenModel.memoryCard }
                    Lines { lines: screenModel.memoryCard.lines }
                }
                D.Sparkline {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    values: screenModel.memoryCard.history
                    color: D.Palette.purple
                    filled: true
                    ceiling: 100
                }
                D.SegmentedBar {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 9
                    segments: memoryCardItem.segments
                }
                D.LegendRow {
                    Layout.fillWidth: true
                    segments: memoryCardItem.segments
                }
            }
        }

        D.Card {
            objectName: "storageCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop

            CardStack {
                spacing: 12
                D.CardHeader {
                    title: screenModel.text.storageTitle
                    symbol: "internaldrive"
                    D.Pill {
                        objectName: "storagePill"
                        visible: screenModel.storageCard.hasPill
                        text: screenModel.storageCard.pillText
                        tone: screenModel.storageCard.pillTone
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    Gauge { card: screenModel.storageCard }
                    Lines { lines: screenModel.storageCard.lines }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    D.KeyValue {
                        key: screenModel.text.read
                        value: screenModel.storageCard.readText
                        mono: true
                    }
                    D.ZiveBar {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 4
                        value: screenModel.storageCard.readBar
                        color: D.Palette.teal
                    }
                    D.KeyValue {
                        key: screenModel.text.write
                        value: screenModel.storageCard.writeText
                        mono: true
                    }
                    D.ZiveBar {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 4
                        value: screenModel.storageCard.writeBar
                        color: D.Palette.orange
                    }
                }
                Rectangle {
                    objectName: "diskDivider"
                    visible: screenModel.storageCard.showsOtherDisks
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: D.Palette.line
                }
                Lines {
                    objectName: "otherDisks"
                    visible: screenModel.storageCard.showsOtherDisks
                    lines: screenModel.storageCard.otherDisks
                }
            }
        }

        D.Card {
            objectName: "networkCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop

            CardStack {
                spacing: 8
                D.CardHeader {
                    title: screenModel.text.networkTitle
                    symbol: "wifi"
                    D.Pill {
                        objectName: "networkPill"
                        visible: screenModel.networkCard.hasPill
                        text: screenModel.networkCard.pillText
                        tone: "info"
                    }
                }
                D.KeyValue {
                    key: screenModel.text.down
                    value: screenModel.networkCard.downText
                    valueColor: D.Palette.teal
                    mono: true
                }
                D.Sparkline {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    values: screenModel.networkCard.received
                    color: D.Palette.teal
                    filled: true
                }
                D.KeyValue {
                    key: screenModel.text.up
                    value: screenModel.networkCard.upText
                    valueColor: D.Palette.purple
                    mono: true
                }
                D.Sparkline {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    values: screenModel.networkCard.sent
                    color: D.Palette.purple
                    filled: true
                }
                D.KeyValue {
                    objectName: "interfaceLine"
                    visible: screenModel.networkCard.hasInterface
                    key: screenModel.networkCard.interfaceName
                    value: screenModel.networkCard.interfaceAddress
                    mono: true
                }
            }
        }

        D.Card {
            objectName: "powerCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop

            CardStack {
                spacing: 10
                D.CardHeader {
                    title: screenModel.text.powerTitle
                    symbol: "bolt.fill"
                    D.Pill {
                        objectName: "powerPill"
                        visible: screenModel.powerCard.hasPill
                        text: screenModel.powerCard.pillText
                        tone: screenModel.powerCard.pillTone
                    }
                }
                RowLayout {
                    objectName: "batteryBlock"
                    visible: screenModel.powerCard.hasBattery
                    Layout.fillWidth: true
                    spacing: 14
                    Gauge { card: screenModel.powerCard }
                    Lines { lines: screenModel.powerCard.lines }
                }
                D.KeyValue {
                    objectName: "temperatureLine"
                    visible: screenModel.powerCard.hasTemperature
                    key: screenModel.text.cpuTemperature
                    value: screenModel.powerCard.temperatureText
                }
                D.ZiveBar {
                    visible: screenModel.powerCard.hasTemperature
                    Layout.fillWidth: true
                    Layout.preferredHeight: 4
                    value: screenModel.powerCard.temperatureBar
                    color: D.Palette.tokens[screenModel.powerCard.temperatureColor]
                }
                D.KeyValue {
                    objectName: "fanLine"
                    visible: screenModel.powerCard.hasFans
                    key: screenModel.text.fans
                    value: screenModel.powerCard.fanText
                }
                D.ZiveBar {
                    visible: screenModel.powerCard.hasFans
                    Layout.fillWidth: true
                    Layout.preferredHeight: 4
                    value: screenModel.powerCard.fanBar
                    color: D.Palette.teal
                }
            }
        }

        D.Card {
            objectName: "processCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop

            CardStack {
                spacing: 8
                D.CardHeader {
                    title: screenModel.text.processTitle
                    symbol: "list.bullet"
                    D.SegmentedPicker {
                        objectName: "metricPicker"
                        segmentPrefix: "metric-"
                        Layout.preferredWidth: 132
                        labels: screenModel.processMetricLabels
                        current: screenModel.processMetric
                        onPicked: function (index) { screenModel.processMetric = index }
                    }
                }
                Column {
                    id: processColumn
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 8
                    Repeater {
                        objectName: "processRows"
                        model: screenModel.processRows
                        delegate: Item {
                            id: processRow
                            required property var modelData
                            objectName: "processRow"
                            width: processColumn.width
                            implicitHeight: processName.implicitHeight + 4

                            HoverHandler { id: rowHover }
                            D.ToolTipStyle {
                                text: processRow.modelData.command
                                visible: rowHover.hovered && processRow.modelData.command !== ""
                            }

                            Text {
                                id: processName
                                objectName: "processName"
                                anchors.left: parent.left
                                anchors.right: processBar.left
                                anchors.rightMargin: 9
                                anchors.verticalCenter: parent.verticalCenter
                                text: processRow.modelData.name
                                font: D.Fonts.system(12)
                                color: D.Palette.text
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                            }
                            D.ZiveBar {
                                id: processBar
                                width: 74
                                height: 4
                                anchors.right: processFigure.left
                                anchors.rightMargin: 9
                                anchors.verticalCenter: parent.verticalCenter
                                value: processRow.modelData.bar
                                color: D.Palette.tokens[processRow.modelData.color]
                            }
                            Text {
                                id: processFigure
                                objectName: "processFigure"
                                width: 44
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignRight
                                text: processRow.modelData.figure
                                font: D.Fonts.system(11.5)
                                color: D.Palette.textSecond
                            }
                        }
                    }
                }
            }
        }
    }
}
