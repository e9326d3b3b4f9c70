import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// A volume's daily free-space lows, with the LOW ZONE label above while a
// watched volume is low or critical.
ColumnLayout {
    id: sparkline

    property var values: []
    property string summary: ""
    property bool showLowZone: false

    Layout.fillWidth: true
    spacing: 4
    Accessible.role: Accessible.Graphic
    Accessible.name: summary

    Rectangle {
        objectName: "lowZoneLabel"
        visible: sparkline.showLowZone
        implicitWidth: lowZoneText.implicitWidth + 12
        implicitHeight: lowZoneText.implicitHeight + 4
        radius: height / 2
        color: HealthPalette.lowZoneFill
        Text {
            id: lowZoneText
            anchors.centerIn: parent
            text: HealthText.words.lowZone
            font: D.Fonts.system(10, Font.Bold)
            color: D.Palette.sunshineMoment
        }
    }
    FreeSpaceLine {
        objectName: "freeSpaceLine"
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        values: sparkline.values
        color: D.Palette.accent
    }
}
