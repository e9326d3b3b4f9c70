import QtQuick
import Larkspan.Design as D

// A single-value bar: the filled share `value` (0 to 1) of a capsule track.
Item {
    id: bar

    property real value: 0
    property color color: D.Palette.blue
    readonly property real fraction: D.Tones.barFraction(value)
    // The value slides; a change of width (a resized window) does not.
    property real shownFraction: fraction

    implicitWidth: 120
    implicitHeight: 6

    Rectangle {
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: D.Palette.track
    }
    Rectangle {
        objectName: "zivebarFill"
        height: parent.height
        width: parent.width * bar.shownFraction
        radius: Math.min(width, height) / 2
        color: bar.color
    }

    Behavior on shownFraction {
        enabled: D.MotionGate.animates
        NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
    }
}
