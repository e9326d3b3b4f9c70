import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// One view tile: the view's title, the bytes and the file count of its rows
// under the current filters; the picked one is outlined in the accent. Tab
// reaches it and Return or Enter picks it (the screen's space bar previews a
// file).
Rectangle {
    id: tile

    property string title: ""
    property string bytes: ""
    property string count: ""
    property string spoken: ""
    property bool selected: false
    signal picked()

    objectName: title
    Layout.fillWidth: true
    implicitHeight: stack.implicitHeight + 28
    radius: 14
    color: D.Palette.card
    border.width: selected ? 2 : 1
    border.color: selected ? D.Palette.accent : D.Palette.stroke
    activeFocusOnTab: true
    Keys.onReturnPressed: tile.picked()
    Keys.onEnterPressed: tile.picked()
    Keys.onSpacePressed: tile.picked()

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.margins: 14
        spacing: 4
        Text {
            text: tile.title
            font: D.Fonts.system(12, Font.DemiBold)
            color: tile.selected ? D.Palette.accent : D.Palette.textSecond
            Accessible.ignored: true
        }
        Text {
            objectName: "tileBytes"
            text: tile.bytes
            font: D.Fonts.system(20, Font.DemiBold)
            color: D.Palette.text
            Accessible.ignored: true
        }
        Text {
            objectName: "tileCount"
            text: tile.count
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
            Accessible.ignored: true
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: tile.picked()
    }
    D.SpokenControl {
        anchors.fill: parent
        title: tile.spoken
        value: D.ScaffoldText.checkboxValue(tile.selected ? "on" : "off")
        Accessible.role: Accessible.Button
        onPressed: tile.picked()
    }

    D.FocusRing {
        objectName: "tileFocusRing"
        controlRadius: tile.radius
    }
}
