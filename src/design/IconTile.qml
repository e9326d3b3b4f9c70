import QtQuick
import Larkspan.Design as D

// A square tile with a symbol (or a short text) in a tint. `chip` draws the
// neutral chip colours; `solid` a full tint with a white glyph.
Rectangle {
    id: tile

    property string symbol: ""
    property string text: ""
    property color tint: D.Palette.blue
    property real size: 28
    property bool solid: false
    property bool chip: false

    readonly property color glyphColor: chip ? D.Palette.textSecond : solid ? "white" : tint

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    radius: size * 0.25
    color: chip ? D.Palette.chipFill : solid ? tint : Qt.rgba(tint.r, tint.g, tint.b, tint.a * 0.2)

    D.Glyph {
        anchors.centerIn: parent
        visible: tile.symbol !== ""
        symbol: tile.symbol
        size: tile.size * 0.5
        color: tile.glyphColor
    }
    Text {
        objectName: "tileText"
        anchors.centerIn: parent
        // A longer text (a four-letter kind) shrinks to stay inside the tile.
        width: tile.size - 4
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: 5
        minimumPixelSize: 5
        visible: tile.symbol === "" && tile.text !== ""
        text: tile.text
        font: D.Fonts.system(tile.size * 0.42, Font.Bold)
        color: tile.glyphColor
    }
}
