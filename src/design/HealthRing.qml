import QtQuick
import Larkspan.Design as D

// The health score as a coloured ring with the number in the middle.
Item {
    id: ring

    property int score: 0
    property string caption: ""
    property real diameter: 120
    property real lineWidth: 10
    readonly property color scoreColor: D.Palette.tokens[D.ChartRules.healthTint(score)]

    implicitWidth: diameter
    implicitHeight: diameter
    width: diameter
    height: diameter

    D.ArcShape {
        anchors.fill: parent
        progress: 1
        lineWidth: ring.lineWidth
        roundCap: false
        color: D.Palette.track
    }
    D.ArcShape {
        objectName: "healthArc"
        anchors.fill: parent
        progress: ring.score / 100
        lineWidth: ring.lineWidth
        roundCap: true
        color: ring.scoreColor
        Behavior on progress {
            enabled: D.MotionGate.animates
            NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 5
        Text {
            objectName: "healthNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            text: String(ring.score)
            font: D.Fonts.system(D.ChartRules.healthNumberSize(ring.diameter), Font.DemiBold)
            color: D.Palette.text
        }
        Text {
            objectName: "healthCaption"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: ring.caption !== ""
            text: ring.caption
            font: D.Fonts.system(D.ChartRules.healthCaptionSize(ring.diameter), Font.DemiBold, 1.1)
            color: D.Palette.textTertiary
        }
    }
}
