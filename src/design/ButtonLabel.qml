import QtQuick
import Larkspan.Design as D

// A button's label: an optional symbol before the title.
Row {
    id: label

    property string text: ""
    property string symbol: ""
    property font font
    property color color

    spacing: 5

    D.Glyph {
        anchors.verticalCenter: parent.verticalCenter
        visible: label.symbol !== ""
        symbol: label.symbol
        size: label.font.pixelSize > 0 ? label.font.pixelSize : 13
        color: label.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        font: label.font
        color: label.color
    }
}
