import QtQuick
import Larkspan.Design as D

// A table column's title in small capitals-like upper case. Give it a width
// to align it over its column; without one it takes its natural width.
Item {
    id: header

    property string text: ""
    property int alignment: Qt.AlignLeft

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        anchors.fill: parent
        text: header.text.toUpperCase()
        font: D.Fonts.system(10, Font.DemiBold, 0.5)
        color: D.Palette.textTertiary
        horizontalAlignment: header.alignment & Qt.AlignRight ? Text.AlignRight
                           : header.alignment & Qt.AlignHCenter ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: header.alignment & Qt.AlignBottom ? Text.AlignBottom
                         : header.alignment & Qt.AlignTop ? Text.AlignTop : Text.AlignVCenter
    }
}
