import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// Drive Health: the low-space banner, the failing-drive notice and cards,
// the volume wells, the drives and battery cards, the alerts-off card and
// the footnote. Always shows its content; a running check changes nothing
// until the store publishes. Every text and choice comes from the model.
D.Screen {
    id: view

    property StorageHealthStore store: null

    DriveHealthScreenModel {
        id: screenModel
        objectName: "driveHealthScreenModel"
        store: view.store
    }

    topPadding: 12

    // The screen's main action, in the toolbar, where nothing the page
    // scrolls passes under it.
    toolbar: D.QuietButtonStyle {
        objectName: "checkNow"
        symbol: "arrow.clockwise"
        text: HealthText.words.checkNow
        Accessible.name: text
        onClicked: screenModel.checkNow()
        D.ToolTipStyle {
            text: HealthText.words.checkNow
            visible: parent.hovered
        }
    }

    Rectangle {
        objectName: "lowBanner"
        visible: screenModel.hasLowBanner
        Layout.fillWidth: true
        implicitHeight: bannerText.implicitHeight + 24
        radius: 10
        color: D.Palette.pillWarn.fill
        D.Paragraph {
            id: bannerText
            objectName: "lowBannerText"
            anchors.fill: parent
            anchors.margins: 12
            text: screenModel.lowBanner
            font: D.Fonts.system(13)
            // The pale fill stays pale in the dark appearance: its own ink reads on it.
            color: D.Palette.pillWarn.text
        }
    }

    D.Paragraph {
        id: announcementLine
        objectName: "announcement"
        visible: screenModel.hasAnnouncement
        Layout.fillWidth: true
        text: screenModel.announcement
        font: D.Fonts.system(13, Font.DemiBold)
        color: D.Palette.text
        Accessible.name: text
        // On screen: the model acknowledges the episode once.
        onVisibleChanged: if (visible) screenModel.announcementShown()
        onTextChanged: if (visible) screenModel.announcementShown()
        Component.onCompleted: if (visible) screenModel.announcementShown()
    }

    Repeater {
        objectName: "failingCards"
        model: screenModel.failingCards
        delegate: SmartFailingCard {
            required property var modelData
            objectName: "failingCard"
            card: modelData
            offersBackUp: screenModel.offersBackUp
            onBackUpNow: screenModel.backUpNow()
            onLearnMore: screenModel.learnMore()
            onSnooze: screenModel.snooze(modelData.drive)
        }
    }

    D.Card {
        objectName: "volumesCard"
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14
            D.CardHeader {
                title: HealthText.words.volumesTitle
                symbol: "internaldrive"
            }
            Text {
                objectName: "checkingFreeSpace"
                visible: !screenModel.hasVolumes
                text: HealthText.words.checkingFreeSpace
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
            }
            Repeater {
                objectName: "volumeWells"
                model: screenModel.wells
                delegate: VolumeWell {
                    required property var modelData
                    objectName: "volumeWell"
                    record: modelData
                    onWatch: screenModel.watch(modelData.id)
                }
            }
        }
    }

    DrivesCard {
        objectName: "drivesCard"
        card: screenModel.drivesCard
    }

    BatteryCard {
        objectName: "batteryCard"
        visible: screenModel.hasBattery
        card: screenModel.batteryCard
    }

    D.Card {
        objectName: "alertsOffCard"
        visible: screenModel.showsAlertsOff
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            D.Paragraph {
                Layout.fillWidth: true
                text: HealthText.words.alertsOff
                font: D.Fonts.system(13)
                color: D.Palette.textSecond
            }
            D.QuietButtonStyle {
                objectName: "turnOnAlerts"
                text: HealthText.words.turnOnAlerts
                Accessible.name: text
                onClicked: screenModel.turnOnAlerts()
            }
        }
    }

    D.Paragraph {
        objectName: "footnote"
        Layout.fillWidth: true
        text: HealthText.words.footnote
        font: D.Fonts.qelCaption
        color: D.Palette.textTertiary
    }
}
