import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A labelled menu picker of the filter card: the label beside a button that
// shows the picked entry and opens the menu of every entry. Entries listed
// in `disabled` (by position) show but cannot be picked. Tab reaches the
// button, which wears the design's ring.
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
        // The space bar previews on this screen: Return presses.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        id: button
        objectName: picker.objectName + ".button"
        Layout.fillWidth: true
        Layout.maximumWidth: picker.maximumWidth - x
        text: picker.currentTitle
        symbol: "chevron.down"
        Accessible.name: picker.label
        onClicked: menu.popup(button, 0, button.height)

        // A long entry (a folder's name) ends in an ellipsis within the
        // picker's width; the button itself never clips, so its focus ring
        // shows whole.
        contentItem: RowLayout {
            spacing: 5
            D.Glyph {
                symbol: button.symbol
                size: button.font.pixelSize > 0 ? button.font.pixelSize : 13
                color: button.enabled ? button.labelColor : D.Palette.textTertiary
            }
            Text {
                objectName: picker.objectName + ".title"
                Layout.fillWidth: true
                text: button.text
                font: button.font
                color: button.enabled ? button.labelColor : D.Palette.textTertiary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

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
