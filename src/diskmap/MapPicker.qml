import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A segmented picker: one segment per title, the picked one raised. Each
// segment is also a spoken control of 88 by 24 named by its title.
Rectangle {
    id: picker

    property var titles: []
    property int current: 0
    signal picked(int index)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 28
    radius: 7
    color: D.Palette.track

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2

        Repeater {
            model: picker.titles
            delegate: Rectangle {
                id: segment
                required property string modelData
                required property int index
                objectName: "segment." + modelData
                Layout.preferredWidth: 88
                Layout.fillHeight: true
                radius: 6
                color: segment.index === picker.current ? D.Palette.card : "transparent"
                border.width: segment.index === picker.current ? 1 : 0
                border.color: D.Palette.stroke

                Text {
                    anchors.centerIn: parent
                    text: segment.modelData
                    font: D.Fonts.system(12, segment.index === picker.current ? Font.DemiBold : Font.Normal)
                    color: segment.index === picker.current ? D.Palette.text : D.Palette.textSecond
                }
                TapHandler {
                    onTapped: picker.picked(segment.index)
                }
                D.SpokenControl {
                    anchors.centerIn: parent
                    width: 88
                    height: 24
                    title: segment.modelData
                    identifier: segment.modelData
                    onPressed: picker.picked(segment.index)
                }
            }
        }
    }
}
