import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// Settings, Storage Alerts: the alerts switch, the refused-notifications
// row, the health switches and one section per volume with its watch switch
// and four steppers. Shows what the store published; every change is an
// edit the store saves and checks again, after which the controls follow.
Flickable {
    id: pane

    property StorageHealthStore store: null

    contentWidth: width
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: pane.contentHeight > pane.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    StorageAlertsPaneModel {
        id: paneModel
        objectName: "storageAlertsPaneModel"
        store: pane.store
    }

    // A grouped-form section: its rows on a card.
    component Group: Rectangle {
        id: group
        default property alias rows: groupColumn.data
        Layout.fillWidth: true
        implicitHeight: groupColumn.implicitHeight + 20
        radius: 10
        color: D.Palette.card
        border.width: 1
        border.color: D.Palette.stroke
        ColumnLayout {
            id: groupColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 8
        }
    }

    // A switch that shows the published value: a flip sends the wish and
    // returns to the published value until the store publishes again.
    component Toggle: RowLayout {
        id: toggle
        property string label: ""
        property bool shown: false
        signal wished(bool on)
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        D.Paragraph {
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            text: toggle.label
            font: D.Fonts.qelBody
            color: D.Palette.text
        }
        D.SwitchStyle {
            id: toggleSwitch
            objectName: "switch"
            checked: toggle.shown
            Accessible.name: toggle.label
            onToggled: {
                const wanted = checked
                checked = Qt.binding(function () { return toggle.shown })
                toggle.wished(wanted)
            }
        }
    }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: pane.width - 40
        spacing: 14

        Group {
            Toggle {
                objectName: "alertsToggle"
                label: HealthText.pane.storageAlerts
                shown: paneModel.alertsOn
                onWished: function (on) { paneModel.setAlertsOn(on) }
            }
            // Only while notifications are refused: why nothing arrives, and the way to fix it.
            D.Paragraph {
                objectName: "permissionRow"
                visible: paneModel.showsPermissionRow
                Layout.fillWidth: true
                text: paneModel.permissionText
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
            D.QuietButtonStyle {
                objectName: "openNotificationSettings"
                visible: paneModel.showsPermissionRow && paneModel.opensSystemSettings
                text: HealthText.pane.openNotificationSettings
                Accessible.name: text
                onClicked: paneModel.openNotificationSettings()
            }
            Toggle {
                objectName: "smartFailingToggle"
                label: HealthText.pane.smartFailing
                shown: paneModel.smartFailing
                onWished: function (on) { paneModel.setFlag("smartFailing", on) }
            }
            Toggle {
                objectName: "batteryServiceToggle"
                label: HealthText.pane.batteryService
                shown: paneModel.batteryService
                onWished: function (on) { paneModel.setFlag("batteryService", on) }
            }
            Toggle {
                objectName: "batteryBelowEightyToggle"
                label: HealthText.pane.batteryBelowEighty
                shown: paneModel.batteryBelowEighty
                onWished: function (on) { paneModel.setFlag("batteryBelowEighty", on) }
            }
        }

        D.Paragraph {
            objectName: "noVolumes"
            visible: !paneModel.hasVolumes
            Layout.fillWidth: true
            text: HealthText.pane.noVolumes
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
        }

        Repeater {
            objectName: "volumeSections"
            model: paneModel.sections
            delegate: ColumnLayout {
                id: section
                required property var modelData
                objectName: "volumeSection"
                Layout.fillWidth: true
                spacing: 6

                Text {
                    objectName: "sectionName"
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    text: section.modelData.name
                    font: D.Fonts.system(12, Font.DemiBold)
                    color: D.Palette.textSecond
                    elide: Text.ElideRight
                }
                Group {
                    Toggle {
                        objectName: "watchToggle"
                        label: HealthText.pane.watchThisVolume
                        shown: section.modelData.watched
                        onWished: function (on) { paneModel.setWatched(section.modelData.id, on) }
                    }
                    Repeater {
                        model: section.modelData.numbers
                        delegate: RowLayout {
                            id: stepper
                            required property var modelData
                            objectName: "stepper." + modelData.number
                            Layout.fillWidth: true
                            Layout.minimumHeight: 28
                            spacing: 6
                            Text {
                                objectName: "stepperLabel"
                                Layout.fillWidth: true
                                text: stepper.modelData.label
                                font: D.Fonts.qelBody
                                color: D.Palette.text
                            }
                            D.QuietButtonStyle {
                                objectName: "lower"
                                symbol: "minus"
                                text: ""
                                enabled: stepper.modelData.canLower
                                Accessible.name: stepper.modelData.lowerName
                                onClicked: paneModel.step(section.modelData.id, stepper.modelData.number, -1)
                            }
                            D.QuietButtonStyle {
                                objectName: "raise"
                                symbol: "plus"
                                text: ""
                                enabled: stepper.modelData.canRaise
                                Accessible.name: stepper.modelData.raiseName
                                onClicked: paneModel.step(section.modelData.id, stepper.modelData.number, 1)
                            }
                        }
                    }
                }
            }
        }
    }
}
