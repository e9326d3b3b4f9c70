import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A labelled menu picker of the filter card: the label beside a button that
// shows the picked entry and opens the menu of every entry. Entries listed
// in `disabled` (by position) show but cannot be picked.
RowLayout {
    id: picker

    property string label: ""
    property var entries: []
    property var disabled: []
    property int current: -1
    property string currentTitle: current >= 0 && current < entries.length ? entries[current] : ""
    property real maximumWidth: 240
    signal picked(int index)

    Layout.maximumWidth: maximumWidth
    spacing: 6

    Text {
        text: picker.label
        font: D.Fonts.qelBody
        color: D.Palette.textSecond
        Accessible.ignored: true
    }
    D.QuietButtonStyle {
        id: button
        objectName: picker.objectName + ".button"
        Layout.fillWidth: true
        Layout.maximumWidth: picker.maximumWidth - x
        clip: true
        text: picker.currentTitle
        symbol: "chevron.down"
        Accessible.name: picker.label
        onClicked: menu.popup(button, 0, button.height)

        D.MenuStyle {
            id: menu
            objectName: picker.objectName + ".menu"
            Instantiator {
                model: picker.entries
                delegate: D.MenuItemStyle {
                    required property string modelData
                    required property int index
                    objectName: picker.objectName + ":" + modelData
                    text: modelData
                    enabled: picker.disabled.indexOf(index) < 0
                    onTriggered: picker.picked(index)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}
