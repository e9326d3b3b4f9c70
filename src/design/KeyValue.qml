import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A key on the left and its value on the right, figures in equal widths.
Item {
    id: pair

    property string key: ""
    property string value: ""
    property color valueColor: D.Palette.text
    property bool mono: false

    Layout.fillWidth: true
    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight + 5

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.topMargin: 2.5
        anchors.bottomMargin: 2.5
        spacing: 8

        Text {
            objectName: "keyValueKey"
            text: pair.key
            font: D.Fonts.system(12)
            color: D.Palette.textSecond
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 12
        }
        Text {
            objectName: "keyValueValue"
            text: pair.value
            font: pair.mono ? D.Fonts.qelMonoBody : D.Fonts.system(12, Font.DemiBold)
            color: pair.valueColor
        }
    }
}
