import QtQuick
import Larkspan.Design as D

// One system symbol drawn from the icon font at `size` design points.
Text {
    property string symbol: ""
    property real size: 13

    text: D.Symbols.glyph(symbol)
    font.family: D.Symbols.family
    font.pixelSize: Math.round(size)
    color: D.Palette.text
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
