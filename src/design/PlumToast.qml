import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The dark result toast: optional bolt, the line with its reclaimed figure
// emphasised, and an accessory (an Undo button or nothing) at the end.
Rectangle {
    id: toast

    property string text: ""
    property bool bolt: false
    // A line longer than the toast's room goes on over more lines, where
    // cutting it would lose what it says (a result of several sentences).
    property bool wraps: false
    default property alias accessory: accessoryBox.data

    Layout.fillWidth: true
    implicitWidth: line.implicitWidth + 28
    implicitHeight: line.implicitHeight + 20
    radius: 12
    color: D.Palette.toastSurface
    border.width: 1
    border.color: D.Palette.dark ? "#4E2468" : "transparent"

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        D.Glyph {
            visible: toast.bolt
            symbol: "bolt.fill"
            size: 14
            color: D.Palette.sunshineMoment
        }
        Text {
            objectName: "toastLine"
            Layout.fillWidth: toast.wraps
            Layout.minimumWidth: 0
            // Wrapped, its lines as far apart as a paragraph's.
            wrapMode: toast.wraps ? Text.WordWrap : Text.NoWrap
            lineHeightMode: toast.wraps ? Text.FixedHeight : Text.ProportionalHeight
            lineHeight: toast.wraps ? D.Fonts.lineSpacing(font) : 1.0
            text: D.PlumToastText.styledLine(toast.text, toast.bolt)
            textFormat: Text.StyledText
            font: D.Fonts.system(12.5, Font.Medium)
            color: "#FFF6EC"
            elide: Text.ElideRight
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        RowLayout {
            id: accessoryBox
            spacing: 8
        }
    }
}
