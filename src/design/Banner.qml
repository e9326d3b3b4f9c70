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

    readonly property color kindColor: D.Tones.bannerColor(kind, D.Palette.dark)
    readonly property string kindSymbol: D.Tones.bannerSymbol(kind)

    Layout.fillWidth: true
    implicitWidth: line.implicitWidth + 28
    implicitHeight: line.implicitHeight + 20
    radius: 10
    color: D.Tones.bannerFill(kind, D.Palette.dark)
    border.width: 1
    border.color: D.Tones.bannerBorder(kind, D.Palette.dark)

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
        D.Paragraph {
            Layout.fillWidth: true
            text: banner.text
            font: D.Fonts.system(12)
            color: D.Palette.text
        }
    }
}
