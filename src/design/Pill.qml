import QtQuick
import Larkspan.Design as D

// A capsule label in one of the tones neutral, ok, warn, bad, info, muted.
// It always takes its full text; its container makes room.
Rectangle {
    id: pill

    property string text: ""
    property string tone: "neutral"

    readonly property color textColor: {
        switch (tone) {
        case "ok": return D.Palette.pillOk.text
        case "warn": return D.Palette.pillWarn.text
        case "bad": return D.Palette.pillBad.text
        case "info": return D.Palette.pillInfo.text
        case "muted": return D.Palette.textTertiary
        default: return D.Palette.textSecond
        }
    }
    readonly property color fillColor: {
        switch (tone) {
        case "ok": return D.Palette.pillOk.fill
        case "warn": return D.Palette.pillWarn.fill
        case "bad": return D.Palette.pillBad.fill
        case "info": return D.Palette.pillInfo.fill
        default: return D.Palette.track
        }
    }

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
