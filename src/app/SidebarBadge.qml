import QtQuick
import Larkspan.Design as D
import Larkspan.App

// A sidebar row's badge: a count, an amount or a word on a capsule. Its
// visual is silent; what it says is spoken through the control behind it.
Item {
    id: badge

    property string text: ""
    property string spoken: ""
    property bool hot: false
    property bool filled: false
    property string ink: "plain"
    property color filledInk

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 2

    D.SpokenControl {
        anchors.centerIn: parent
        width: parent.width
        height: parent.height
        title: badge.spoken
        textual: true
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: badge.filled ? D.Palette.brandFill : D.Palette.chipFill
        Accessible.ignored: true

        Text {
            id: label
            objectName: "badgeText"
            anchors.centerIn: parent
            text: badge.text
            font: D.Fonts.system(11, badge.hot ? Font.Bold : Font.DemiBold)
            color: badge.ink === "filled" ? badge.filledInk
                 : badge.ink === "accent" ? D.Palette.accent : D.Palette.sideText
            Accessible.ignored: true
        }
    }
}
