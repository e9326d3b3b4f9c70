import QtQuick
import Larkspan.Design as D

// The busy panel's mark: a pulsing ring, a track and a turning arc around
// the application mark. Still at an elapsed time of 0.
Item {
    id: probe

    property real elapsed: 0
    property real diameter: 76
    readonly property var pose: D.ChartRules.probePose(elapsed)

    implicitWidth: diameter
    implicitHeight: diameter
    width: diameter
    height: diameter

    Rectangle {
        objectName: "probePulse"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: D.Tones.faded(D.Palette.systemAccent, 0.22)
        scale: probe.pose.ringScale
        opacity: probe.pose.ringOpacity
    }
    Rectangle {
        anchors.centerIn: parent
        width: probe.diameter * 0.72
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: D.Palette.stroke
    }
    D.ArcShape {
        objectName: "probeArc"
        anchors.centerIn: parent
        width: probe.diameter * 0.72
        height: width
        progress: 0.22
        lineWidth: 2.2
        roundCap: true
        color: D.Palette.systemAccent
        // Turned while painting, so the arc's edges stay smooth at any angle.
        turn: probe.pose.angle
    }
    D.LarkspanMark {
        anchors.centerIn: parent
        size: 18
    }
}
