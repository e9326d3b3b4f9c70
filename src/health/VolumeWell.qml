import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// One volume in its dark well: gauge, name and chip, free space, the watch
// button while unwatched, and the free-space line. Spoken as one element.
Item {
    id: well

    property var record: ({})
    signal watch()

    Layout.fillWidth: true
    implicitHeight: stack.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: well.record.accessibilityLabel || ""

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: HealthPalette.wellBackground
    }

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Text {
            objectName: "freeSpaceEyebrow"
            visible: well.record.watched === true
            text: HealthText.words.freeSpace
            font: D.Fonts.system(11, Font.Bold, 0.4)
            color: D.Palette.sunshineMoment
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            WellGauge {
                objectName: "wellGauge"
                Layout.preferredWidth: 148
                Layout.preferredHeight: 86
                spans: well.record.gauge || ({})
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                // The name keeps to one line beside its chip.
                Item {
                    id: nameRow
                    Layout.fillWidth: true
                    implicitHeight: Math.max(volumeName.implicitHeight, volumeChip.implicitHeight)
                    Text {
                        id: volumeName
                        objectName: "volumeName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, Math.max(0, nameRow.width - volumeChip.width - 8))
                        text: well.record.name || ""
                        font: D.Fonts.system(14, Font.DemiBold)
                        color: HealthPalette.wellText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    StatusChip {
                        id: volumeChip
                        objectName: "volumeChip"
                        x: volumeName.width + 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: well.record.chipText || ""
                        tone: well.record.chipTone || "neutral"
                    }
                }
                Text {
                    objectName: "volumeAvailable"
                    text: well.record.available || ""
                    font: D.Fonts.system(20, Font.DemiBold)
                    color: HealthPalette.wellText
                }
                AbstractButton {
                    id: watchButton
                    objectName: "watchThisDisk"
                    visible: well.record.watched === false
                    text: HealthText.words.watchThisDisk
                    Accessible.name: text
                    font: D.Fonts.system(12, Font.DemiBold)
                    contentItem: Text {
                        text: watchButton.text
                        font: watchButton.font
                        color: D.Palette.sunshineMoment
                        opacity: watchButton.down ? 0.7 : 1
                    }
                    background: Item {}
                    onClicked: well.watch()
                }
            }
        }

        FreeSpaceSparkline {
            objectName: "wellSparkline"
            visible: well.record.showsSparkline === true
            values: well.record.sparkline || []
            summary: well.record.sparklineSummary || ""
            showLowZone: well.record.showsLowZone === true
        }
    }
}
