import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A segmented picker: one segment per label, the picked one raised.
Rectangle {
    id: picker

    property var labels: []
    property int current: 0
    signal picked(int index)

    implicitHeight: 22
    radius: 6
    color: D.Palette.track

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2

        Repeater {
            model: picker.labels
            delegate: Rectangle {
                id: segment
                required property string modelData
                required property int index
                objectName: "metricSegment" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 5
                color: segment.index === picker.current ? D.Palette.card : "transparent"
                border.width: segment.index === picker.current ? 1 : 0
                border.color: D.Palette.stroke

                Text {
                    anchors.centerIn: parent
                    text: segment.modelData
                    font: D.Fonts.system(11.5, segment.index === picker.current ? Font.DemiBold : Font.Normal)
                    color: segment.index === picker.current ? D.Palette.text : D.Palette.textSecond
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.picked(segment.index)
                }
                D.SpokenControl {
                    anchors.fill: parent
                    title: segment.modelData
                    onPressed: picker.picked(segment.index)
                }
            }
        }
    }
}
