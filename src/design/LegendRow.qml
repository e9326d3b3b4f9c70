import QtQuick
import Larkspan.Design as D

// The legend under a segmented bar: a dot, the label and the formatted value
// of each segment, wrapping onto further lines.
D.FlowLayout {
    id: legend

    property var segments: []
    property var formatter: function (value) { return D.ByteFormat.string(value) }

    spacing: 16
    lineSpacing: 8

    Repeater {
        model: legend.segments
        delegate: Row {
            required property var modelData
            spacing: 6

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: modelData.color
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.label + " " + legend.formatter(modelData.value)
                font: D.Fonts.system(11.5)
                color: D.Palette.textSecond
            }
        }
    }
}
