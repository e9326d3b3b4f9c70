import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A title in 13-point semibold over a caption line: the stages of a scan and
// the always-skipped rows.
ColumnLayout {
    property string title: ""
    property string detail: ""

    Layout.fillWidth: true
    spacing: 2

    Text {
        Layout.fillWidth: true
        text: parent.title
        font: D.Fonts.system(13, Font.DemiBold)
        color: D.Palette.text
        elide: Text.ElideRight
    }
    Text {
        Layout.fillWidth: true
        text: parent.detail
        font: D.Fonts.qelCaption
        color: D.Palette.textSecond
        elide: Text.ElideRight
    }
}
