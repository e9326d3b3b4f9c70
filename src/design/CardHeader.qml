import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A card's title row: optional symbol, title, and a trailing view at the end.
RowLayout {
    id: header

    property string title: ""
    property string symbol: ""
    property color titleColor: D.Palette.text
    default property alias trailing: trailingBox.data

    Layout.fillWidth: true
    spacing: 8

    D.Glyph {
        visible: header.symbol !== ""
        symbol: header.symbol
        size: 12
        color: D.Palette.textSecond
    }
    Text {
        objectName: "cardHeaderTitle"
        text: header.title
        font: D.Fonts.qelCardTitle
        color: header.titleColor
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 8
    }
    RowLayout {
        id: trailingBox
        spacing: 8
    }
}
