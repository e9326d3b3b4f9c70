import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Larkspan.Design as D

// One scan folder: pressing it includes or leaves it out; the cross, where
// offered, removes it. `folder` is one of the screen model's chips.
Rectangle {
    id: chip

    property var folder: ({})
    signal toggled()
    signal removed()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(26, row.implicitHeight + 8)
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: folder.included ? D.Palette.systemAccent : D.Palette.stroke

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4

        T.Button {
            id: toggle
            objectName: "duplicates.chip:" + chip.folder.path
            implicitWidth: label.implicitWidth
            implicitHeight: label.implicitHeight
            Accessible.name: chip.folder.name
            Accessible.description: chip.folder.value
            contentItem: RowLayout {
                id: label
                spacing: 4
                D.Glyph {
                    objectName: "chipSymbol"
                    symbol: chip.folder.included ? "checkmark" : "circle"
                    size: 12
                    color: chip.folder.included ? D.Palette.systemAccent : D.Palette.textSecond
                }
                Text {
                    objectName: "chipTitle"
                    // A long name is cut in its middle, where the chip ends.
                    Layout.maximumWidth: 280
                    text: chip.folder.title
                    elide: Text.ElideMiddle
                    font: D.Fonts.system(12)
                    color: toggle.enabled ? D.Palette.text : D.Palette.textTertiary
                }
            }
            onClicked: chip.toggled()
            D.FocusRing {
                shown: toggle.visualFocus
                anchors.margins: -4
                radius: 6
            }
        }

        T.Button {
            id: remove
            objectName: "duplicates.chipRemove:" + chip.folder.path
            visible: chip.folder.removable === true
            implicitWidth: 16
            implicitHeight: 16
            Accessible.name: chip.folder.removeLabel
            contentItem: D.Glyph {
                symbol: "xmark"
                size: 11
                color: D.Palette.textSecond
            }
            onClicked: chip.removed()
            D.FocusRing {
                shown: remove.visualFocus
                anchors.margins: -2
                radius: 10
            }
        }
    }
}
