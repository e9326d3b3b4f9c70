import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Overview

// The Dashboard: health, reclaimable space, four status tiles, the drive
// health card, quick actions and recent activity. Its store is the
// application state, which holds the three stores it reads and navigates.
// Every text, figure and colour comes from the model.
D.Screen {
    id: view

    property QtObject store: null

    phase: screenModel.phase

    DashboardScreenModel {
        id: screenModel
        objectName: "dashboardScreenModel"
        status: view.store ? view.store.storeFor("status") : null
        clean: view.store ? view.store.storeFor("clean") : null
        history: view.store ? view.store.storeFor("history") : null
        shown: view.visible
        onNavigate: function (feature) { if (view.store) view.store.goTo(feature) }
    }

    // The permissions card, from the application shell; made only while a
    // permission is missing.
    Loader {
        id: calloutLoader
        objectName: "permissionsCalloutLoader"
        Layout.fillWidth: true
        visible: item !== null
        readonly property bool wanted: view.store !== null && view.store.needsPermissionsAttention === true
        function reload() {
            if (wanted)
                setSource(screenModel.embeds.permissionsCallout, { app: view.store })
            else
                source = ""
        }
        onWantedChanged: reload()
        Component.onCompleted: reload()
    }

    // Health and reclaimable space.
    RowLayout {
        objectName: "heroRow"
        Layout.fillWidth: true
        spacing: 14

        D.Card {
            objectName: "healthCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            padding: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 20

                D.HealthRing {
                    objectName: "healthRing"
                    score: screenModel.ringScore
                    caption: screenModel.text.healthCaption
                    diameter: 158
                    lineWidth: 13
                }

                // Positioners: rows come and go with the sample, and a
                // positioner places them again at once.
                Column {
                    id: healthText
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 0

                    Row {
                        objectName: "pillRow"
                        bottomPadding: 6
                        spacing: 7
                        D.Pill {
                            objectName: "gradePill"
                            text: screenModel.gradeText
                            tone: screenModel.gradeTone
                        }
                        D.Pill {
                            objectName: "updatePill"
                            visible: screenModel.updatePill !== ""
                            text: screenModel.updatePill
                            tone: "muted"
                        }
                    }
                    D.Paragraph {
                        objectName: "headline"
                        width: healthText.width
                        bottomPadding: 5
                        text: screenModel.headline
                        font: D.Fonts.system(17, Font.DemiBold)
                        color: D.Palette.text
                    }
                    D.Paragraph {
                        objectName: "summary"
                        width: healthText.width
                        bottomPadding: 12
                        text: screenModel.summary
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                    D.KeyValue {
                        objectName: "uptimeRow"
                        width: healthText.width
                        visible: screenModel.hasSample
                        key: screenModel.text.uptime
                        value: screenModel.uptimeValue
                    }
                    D.KeyValue {
                        objectName: "systemRow"
                        width: healthText.width
                        visible: screenModel.hasSample
                        key: screenModel.text.system
                        value: screenModel.systemValue
                    }
                    D.KeyValue {
                        objectName: "lastCleanRow"
                        width: healthText.width
                        key: screenModel.text.lastClean
                        value: screenModel.lastClean
                    }
                }
            }
        }

        D.Card {
            id: reclaimCard
            objectName: "reclaimCard"
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            padding: 16
            readonly property var segments: screenModel.segments.map(function (s) {
                return { label: s.label, value: s.value, color: D.Palette.tokens[s.color] }
            })

            D.CardHeader {
                Layout.bottomMargin: 12
                title: screenModel.text.reclaimTitle
                symbol: "sparkles"
                Text {
                    objectName: "scanNote"
                    text: screenModel.scanNote
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                }
            }
            RowLayout {
                spacing: 5
                D.HeroFigure {
                    objectName: "reclaimFigure"
                    Layout.alignment: Qt.AlignBaseline
                    text: screenModel.figureValue
                }
                Text {
                    objectName: "reclaimUnit"
                    Layout.alignment: Qt.AlignBaseline
                    text: screenModel.figureUnit
                    font: D.Fonts.system(19, Font.Medium)
                    color: D.Palette.textTertiary
                }
            }
            D.SegmentedBar {
                objectName: "reclaimBar"
                visible: screenModel.segments.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 14
                Layout.preferredHeight: 9
                segments: reclaimCard.segments
            }
            D.LegendRow {
                objectName: "reclaimLegend"
                visible: screenModel.segments.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 11
                segments: reclaimCard.segments
            }
            D.Paragraph {
                objectName: "noSegments"
                visible: screenModel.segments.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: screenModel.text.noSegments
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                spacing: 10
                D.FilledButtonStyle {
                    objectName: "reviewAndClean"
                    text: screenModel.text.reviewAndClean
                    symbol: "checkmark"
                    tint: D.Palette.primaryFill
                    foreground: D.Palette.primaryLabel
                    large: true
                    primary: true
                    enabled: screenModel.reviewEnabled
                    Accessible.name: text
                    onClicked: screenModel.reviewAndClean()
                }
                D.QuietButtonStyle {
                    objectName: "openDiskMap"
                    text: screenModel.text.openDiskMap
                    large: true
                    Accessible.name: text
                    onClicked: screenModel.openDiskMap()
                }
            }
        }
    }

    // CPU, memory, storage, then battery or temperature.
    RowLayout {
        objectName: "tileRow"
        Layout.fillWidth: true
        spacing: 14

        Repeater {
            model: screenModel.tiles
            delegate: D.Card {
                required property var modelData
                objectName: "tile"
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
                padding: 14

                RowLayout {
                    spacing: 5
                    D.Glyph {
                        symbol: modelData.symbol
                        size: 11
                        color: D.Palette.textSecond
                    }
                    Text {
                        objectName: "tileTitle"
                        text: modelData.title
                        font: D.Fonts.system(11.5, Font.Medium)
                        color: D.Palette.textSecond
                    }
                }
                RowLayout {
                    Layout.topMargin: 6
                    spacing: 3
                    Text {
                        objectName: "tileValue"
                        Layout.alignment: Qt.AlignBaseline
                        text: modelData.value
                        font: D.Fonts.qelMetric
                        color: D.Palette.text
                    }
                    Text {
                        objectName: "tileUnit"
                        Layout.alignment: Qt.AlignBaseline
                        text: modelData.unit
                        font: D.Fonts.system(13, Font.Medium)
                        color: D.Palette.textTertiary
                    }
                }
                D.ZiveBar {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    Layout.preferredHeight: 4
                    value: modelData.fraction
                    color: D.Palette.tokens[modelData.color]
                }
                Text {
                    objectName: "tileDetail"
                    Layout.fillWidth: true
                    text: modelData.detail
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    // The drive-health card, drawn by the storage monitor.
    Loader {
        objectName: "storageCardLoader"
        Layout.fillWidth: true
        visible: item !== null && item.implicitHeight > 0
        Component.onCompleted: setSource(screenModel.embeds.storageCard, {
            store: view.store ? view.store.storeFor("driveHealth") : null,
            app: view.store
        })
    }

    // Quick actions and recent activity.
    RowLayout {
        objectName: "bottomRow"
        Layout.fillWidth: true
        spacing: 14

        D.Card {
            objectName: "quickActionsCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            padding: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 13
                D.CardHeader {
                    title: screenModel.text.quickTitle
                    symbol: "bolt"
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 9
                    rowSpacing: 9
                    Repeater {
                        model: screenModel.quickItems
                        delegate: D.QuietButtonStyle {
                            id: quickButton
                            required property var modelData
                            objectName: "quick-" + modelData.feature
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.minimumWidth: 10
                            Accessible.name: modelData.title
                            onClicked: screenModel.openQuickAction(modelData.feature)
                            contentItem: RowLayout {
                                spacing: 10
                                D.IconTile {
                                    symbol: quickButton.modelData.symbol
                                    tint: D.Palette.tokens[quickButton.modelData.color]
                                    size: 28
                                    chip: true
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 1
                                    Text {
                                        Layout.fillWidth: true
                                        text: quickButton.modelData.title
                                        font: D.Fonts.system(12.5, Font.Medium)
                                        color: D.Palette.text
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: quickButton.modelData.detail
                                        font: D.Fonts.system(11)
                                        color: D.Palette.textTertiary
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                D.Glyph {
                                    Layout.leftMargin: 4
                                    symbol: "chevron.right"
                                    size: 10
                                    color: D.Palette.textTertiary
                                }
                            }
                        }
                    }
                }
            }
        }

        D.FlushCard {
            objectName: "recentCard"
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop

            D.CardHeader {
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 16
                Layout.bottomMargin: 12
                title: screenModel.text.recentTitle
                symbol: "clock.arrow.circlepath"
                D.QuietButtonStyle {
                    objectName: "allHistory"
                    text: screenModel.text.all
                    Accessible.name: text
                    onClicked: screenModel.showAllHistory()
                }
            }
            D.StateMessage {
                objectName: "noActivity"
                visible: screenModel.recentRows.length === 0
                symbol: "clock"
                title: screenModel.text.noActivityTitle
                detail: screenModel.text.noActivityDetail
            }
            Repeater {
                model: screenModel.recentRows
                delegate: D.ListRow {
                    required property var modelData
                    objectName: "recentRow"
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
                            spacing: 1
                            Text {
                                objectName: "recentTitle"
                                Layout.fillWidth: true
                                text: modelData.title
                                font: D.Fonts.qelRowTitle
                                color: D.Palette.text
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "recentCount"
                                Layout.fillWidth: true
                                text: modelData.countLine
                                font: D.Fonts.qelCaption
                                color: D.Palette.textTertiary
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            objectName: "recentTime"
                            Layout.leftMargin: 8
                            text: modelData.time
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                        }
                    }
                }
            }
        }
    }
}
