import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// One labelled row of a settings group: the label at the leading edge, the
// value after it, taking the rest of the width.
RowLayout {
    id: row

    property string label: ""
    default property alias value: trailing.data

    Layout.fillWidth: true
    Layout.minimumHeight: 30
    spacing: 12

    Text {
        Layout.preferredWidth: 128
        text: row.label
        font: D.Fonts.qelBody
        color: D.Palette.text
    }
    RowLayout {
        id: trailing
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 8
    }
}
