import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// An inline notice of kind info, warning or success. A `symbol` of its own
// replaces the kind's symbol; the kind's colours stay.
Rectangle {
    id: banner

    property string kind: "info"
    property string text: ""
    property string symbol: ""

    readonly property color kindColor: kind === "warning" ? D.Palette.orange
                                     : kind === "success" ? D.Palette.green : D.Palette.blue
    readonly property string kindSymbol: kind === "warning" ? "exclamationmark.triangle.fill"
                                       : kind === "success" ? "checkmark.shield.fill" : "info.circle.fill"

    Layout.fillWidth: true
    implicitWidth: line.implicitWidth + 28
    implicitHeight: line.implicitHeight + 20
    radius: 10
    color: Qt.rgba(kindColor.r, kindColor.g, kindColor.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(kindColor.r, kindColor.g, kindColor.b, 0.24)

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 10

        D.Glyph {
            objectName: "bannerSymbol"
            symbol: banner.symbol !== "" ? banner.symbol : banner.kindSymbol
            size: 13
            color: banner.kindColor
        }
        Text {
            Layout.fillWidth: true
            text: banner.text
            font: D.Fonts.system(12)
            color: D.Palette.text
            wrapMode: Text.WordWrap
        }
    }
}
