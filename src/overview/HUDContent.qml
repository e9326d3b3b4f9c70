import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Larkspan.Design as D
import Larkspan.Overview

// The menu-bar panel's content, 296 points wide: health at a glance, three
// meters, drive health, the reclaimable amount, two shortcuts and Quit. It
// only reads its stores; the buttons speak through `hudModel`'s signals,
// which the window hosting the panel carries out.
ColumnLayout {
    id: content

    property QtObject status: null
    property QtObject clean: null
    property QtObject storageHealth: null
    readonly property alias hudModel: hudModel

    width: 296 - 2 * 14
    spacing: 11

    MenuBarHUDModel {
        id: hudModel
        objectName: "hudModel"
        status: content.status
        clean: content.clean
    }

    RowLayout {
        objectName: "hudHeader"
        Layout.fillWidth: true
        spacing: 11
        D.HealthRing {
            objectName: "hudRing"
            score: hudModel.ringScore
            caption: ""
            diameter: 44
            lineWidth: 5
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "hudGrade"
                text: hudModel.gradeText
                font: D.Fonts.system(12.5, Font.DemiBold)
                color: D.Palette.text
            }
            Text {
                objectName: "hudStatusLine"
                Layout.fillWidth: true
                text: hudModel.statusLine
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
                elide: Text.ElideRight
            }
        }
    }

    Repeater {
        model: hudModel.meters
        delegate: ColumnLayout {
            required property var modelData
            objectName: "hudMeter"
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: modelData.title
                    font: D.Fonts.system(12)
                    color: D.Palette.textSecond
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "hudMeterFigure"
                    text: modelData.figure
                    font: D.Fonts.system(12, Font.DemiBold)
                    color: D.Palette.text
                }
            }
            D.ZiveBar {
                Layout.fillWidth: true
                Layout.preferredHeight: 4
                value: modelData.bar
                color: D.Palette.tokens[modelData.color]
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: D.Palette.line
    }

    // The drive-health section, drawn by the storage monitor.
    Loader {
        objectName: "storageSectionLoader"
        Layout.fillWidth: true
        visible: item !== null && item.implicitHeight > 0
        Component.onCompleted: setSource(hudModel.embeds.storageSection, { store: content.storageHealth })
    }

    Rectangle {
        objectName: "reclaimDivider"
        visible: hudModel.showsReclaimable
        Layout.fillWidth: true
        implicitHeight: 1
        color: D.Palette.line
    }
    RowLayout {
        objectName: "reclaimRow"
        visible: hudModel.showsReclaimable
        Layout.fillWidth: true
        Text {
            text: hudModel.text.reclaimable
            font: D.Fonts.system(12)
            color: D.Palette.text
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "reclaimFigure"
            text: hudModel.reclaimable
            font: D.Fonts.system(12, Font.DemiBold)
            color: D.Palette.green
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 2
        spacing: 7
        // Both as wide as the panel, their titles centred.
        D.FilledButtonStyle {
            id: reviewButton
            objectName: "reviewSystemJunk"
            Layout.fillWidth: true
            text: hudModel.text.reviewSystemJunk
            tint: D.Palette.primaryFill
            foreground: D.Palette.primaryLabel
            primary: true
            Accessible.name: text
            onClicked: hudModel.reviewSystemJunk()
            contentItem: Item {
                implicitWidth: reviewLabel.implicitWidth
                implicitHeight: reviewLabel.implicitHeight
                D.ButtonLabel {
                    id: reviewLabel
                    anchors.centerIn: parent
                    text: reviewButton.text
                    font: reviewButton.font
                    color: reviewButton.labelColor
                }
            }
        }
        D.QuietButtonStyle {
            id: openButton
            objectName: "openLarkspan"
            Layout.fillWidth: true
            text: hudModel.text.openLarkspan
            Accessible.name: text
            onClicked: hudModel.openLarkspan()
            contentItem: Item {
                implicitWidth: openLabel.implicitWidth
                implicitHeight: openLabel.implicitHeight
                D.ButtonLabel {
                    id: openLabel
                    anchors.centerIn: parent
                    text: openButton.text
                    font: openButton.font
                    color: openButton.labelColor
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: D.Palette.line
    }

    T.Button {
        id: quitButton
        objectName: "quitLarkspan"
        text: hudModel.text.quit
        font: D.Fonts.system(12)
        padding: 0
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        Accessible.name: text
        contentItem: Text {
            text: quitButton.text
            font: quitButton.font
            color: D.Palette.textSecond
        }
        background: Item {
            D.FocusRing {
                objectName: "quitFocusRing"
                shown: quitButton.visualFocus
            }
        }
        onClicked: hudModel.quitLarkspan()
    }
}
