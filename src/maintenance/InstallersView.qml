import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Maintenance

// The Installers screen: how much each searched folder holds in leftover
// installer files, one row per file, and the move of the ticked files to the
// Trash. Every text and decision comes from the screen model.
D.Screen {
    id: view

    property InstallerStore store

    readonly property InstallersScreenModel model: InstallersScreenModel {
        store: view.store
    }

    phase: store ? store.phase : D.Phases.idle()

    Component.onCompleted: model.appeared()

    // 1. A card per folder, largest first; one card when nothing was found.
    RowLayout {
        objectName: "sourceCards"
        visible: sources.count > 0
        Layout.fillWidth: true
        spacing: 14

        Repeater {
            id: sources
            model: view.model.sourceCards
            delegate: D.Card {
                required property var modelData
                objectName: "sourceCard:" + modelData.name
                Layout.fillWidth: true
                Layout.preferredWidth: 1 // cards share the row equally
                Layout.alignment: Qt.AlignVCenter
                padding: 14

                RowLayout {
                    spacing: 5
                    D.Glyph {
                        symbol: "folder"
                        size: 11.5
                        color: D.Palette.textSecond
                    }
                    Text {
                        objectName: "sourceName"
                        Layout.fillWidth: true
                        text: modelData.name
                        font: D.Fonts.system(11.5, Font.Medium)
                        color: D.Palette.textSecond
                        elide: Text.ElideRight
                    }
                }
                Row {
                    Layout.topMargin: 6
                    spacing: 3
                    Text {
                        id: figure
                        objectName: "sourceNumber"
                        text: modelData.number
                        font: D.Fonts.qelMetric
                        color: D.Palette.text
                    }
                    Text {
                        objectName: "sourceUnit"
                        anchors.baseline: figure.baseline
                        text: modelData.unit
                        font: D.Fonts.system(13, Font.Medium)
                        color: D.Palette.textTertiary
                    }
                }
                D.ZiveBar {
                    objectName: "sourceBar"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    implicitHeight: 4
                    value: modelData.share
                    color: D.Palette.teal
                }
                Text {
                    objectName: "sourceFiles"
                    text: modelData.files
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                }
            }
        }
    }

    D.Card {
        objectName: "noSourcesCard"
        visible: sources.count === 0
        padding: 16
        Text {
            text: view.model.noSources
            font: D.Fonts.qelBody
            color: D.Palette.textSecond
        }
    }

    // 2. The last move's summary, until the next move.
    D.PlumToast {
        objectName: "installersToast"
        visible: view.store ? view.store.hasLastResult : false
        text: view.store ? view.store.lastResult : ""
    }

    // 3. The action bar and the files.
    D.FlushCard {
        objectName: "installerCard"
        Layout.fillWidth: true

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            Layout.topMargin: 11
            Layout.bottomMargin: 11
            spacing: 10

            D.ZiveCheckbox {
                objectName: "allInstallers"
                checkState: view.model.allState
                label: view.model.allInstallers
                onClicked: view.model.toggleAll()
            }
            Text {
                objectName: "selectionText"
                text: view.model.selectionText
                font: D.Fonts.system(12.5, Font.DemiBold)
                color: D.Palette.text
            }
            D.Pill {
                objectName: "selectedSize"
                text: view.model.selectedSize
                tone: "neutral"
            }
            Item { Layout.fillWidth: true }
            D.QuietButtonStyle {
                objectName: "rescanButton"
                text: view.model.rescanTitle
                symbol: "arrow.clockwise"
                Accessible.name: text
                onClicked: view.model.rescan()
            }
            D.FilledButtonStyle {
                objectName: "moveButton"
                text: view.model.moveTitle
                symbol: "trash"
                tint: D.Palette.destructiveFill
                foreground: D.Palette.destructiveLabel
                enabled: view.model.moveEnabled
                Accessible.name: text
                onClicked: view.model.requestTrash()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: D.Palette.strokeFaint
        }

        D.StateMessage {
            objectName: "installersEmpty"
            visible: view.model.showsEmptyState
            Layout.fillWidth: true
            symbol: "arrow.down.circle"
            title: view.model.emptyTitle
            detail: view.model.emptyDetail
        }

        ListView {
            objectName: "installerList"
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            interactive: false
            model: view.store ? view.store.files : null
            delegate: InstallerRow {
                width: ListView.view ? ListView.view.width : 0
                screen: view.model
            }
        }
    }
}
