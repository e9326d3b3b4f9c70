import QtQuick
import Larkspan.Design as D

// A capsule label in one of the tones neutral, ok, warn, bad, info, muted.
// It always takes its full text; its container makes room.
Rectangle {
    id: pill

    property string text: ""
    property string tone: "neutral"

    readonly property color textColor: D.Tones.pillText(tone, D.Palette.dark)
    readonly property color fillColor: D.Tones.pillFill(tone, D.Palette.dark)

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 5
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: fillColor

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        font: D.Fonts.qelLabel
        color: pill.textColor
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
    }
}
