import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A segmented picker: one segment per label, the picked one raised. Each
// segment is named `segmentPrefix` followed by its label, and speaks as a
// radio button that says whether it is the picked one. Tab reaches it; the
// arrow keys pick the segment beside the picked one.
Rectangle {
    id: picker

    property var labels: []
    property int current: 0
    property string segmentPrefix: "segment-"
    signal picked(int index)

    implicitHeight: 22
    radius: 6
    color: D.Palette.track
    activeFocusOnTab: enabled
    Keys.onLeftPressed: if (picker.current > 0) picker.picked(picker.current - 1)
    Keys.onRightPressed: if (picker.current < picker.labels.length - 1) picker.picked(picker.current + 1)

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
                readonly property bool chosen: index === picker.current
                objectName: picker.segmentPrefix + modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 5
                color: chosen ? D.Palette.card : "transparent"
                border.width: chosen ? 1 : 0
                border.color: D.Palette.stroke

                Text {
                    anchors.centerIn: parent
                    text: segment.modelData
                    font: D.Fonts.system(11.5, segment.chosen ? Font.DemiBold : Font.Medium)
                    color: segment.chosen ? D.Palette.text : D.Palette.textSecond
                    Accessible.ignored: true
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.picked(segment.index)
                }
                D.SpokenControl {
                    anchors.fill: parent
                    title: segment.modelData
                    value: D.ScaffoldText.checkboxValue(segment.chosen ? "on" : "off")
                    Accessible.role: Accessible.RadioButton
                    onPressed: picker.picked(segment.index)
                }
            }
        }
    }

    D.FocusRing {
        objectName: "pickerFocusRing"
        controlRadius: picker.radius
    }
}
