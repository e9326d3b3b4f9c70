import QtQuick
import Larkspan.Design as D

// A small ring gauge with its percentage, or a short label in its place.
Item {
    id: gauge

    property real value: 0
    property color color: D.Palette.accent
    property string label: ""
    property real diameter: 64

    implicitWidth: diameter
    implicitHeight: diameter
    width: diameter
    height: diameter

    D.ArcShape {
        anchors.fill: parent
        progress: 1
        lineWidth: 7
        roundCap: false
        color: D.Palette.track
    }
    D.ArcShape {
        objectName: "gaugeArc"
        anchors.fill: parent
        progress: gauge.value
        lineWidth: 7
        roundCap: true
        color: gauge.color
        Behavior on progress {
            enabled: D.MotionGate.animates
            NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
        }
    }
    Text {
        objectName: "gaugeText"
        anchors.centerIn: parent
        text: D.ChartRules.gaugeText(gauge.value, gauge.label)
        font: D.Fonts.system(gauge.diameter * 0.21, Font.DemiBold)
        color: D.Palette.text
    }
}
