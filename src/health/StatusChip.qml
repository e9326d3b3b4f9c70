import QtQuick
import Larkspan.Design as D

// A volume's storage level as a capsule; the tone ("ok", "warn", "bad",
// "neutral") and the text come from the view model unchanged.
Rectangle {
    id: chip

    property string text: ""
    property string tone: "neutral"

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: D.Tones.pillFill(tone, D.Palette.dark)

    Text {
        id: label
        objectName: "chipText"
        anchors.centerIn: parent
        text: chip.text
        font: D.Fonts.system(12, Font.DemiBold)
        color: D.Tones.pillText(chip.tone, D.Palette.dark)
        wrapMode: Text.NoWrap
    }
}
