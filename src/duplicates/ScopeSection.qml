import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// Where a scan looks: the folders as chips with Add Folder…, the minimum
// size, and the notes on external and missing folders and the store's notice.
// Disabled as a whole while a scan runs.
// A column, not a layout: its lines wrap to its width.
Column {
    id: scope

    required property DuplicatesScreenModel model
    signal addFolderAsked()

    Layout.fillWidth: true
    spacing: 8
    enabled: !model.scanning
    opacity: enabled ? 1 : 0.55

    // The chips wrap onto further lines within the width.
    Flow {
        objectName: "duplicates.folderRow"
        width: scope.width
        spacing: 8

        Item {
            implicitWidth: lookIn.implicitWidth
            implicitHeight: 26
            Text {
                id: lookIn
                anchors.verticalCenter: parent.verticalCenter
                text: scope.model.text.lookIn
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
        }
        Repeater {
            model: scope.model.chips
            delegate: FolderChip {
                required property var modelData
                folder: modelData
                onToggled: scope.model.toggleFolder(modelData.path)
                onRemoved: scope.model.removeFolder(modelData.path)
            }
        }
        D.QuietButtonStyle {
            objectName: "duplicates.addFolder"
            text: scope.model.text.addFolder
            Accessible.name: text
            onClicked: scope.addFolderAsked()
        }
    }

    RowLayout {
        width: scope.width
        spacing: 8
        Text {
            text: scope.model.text.minimumTitle
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
        D.QuietButtonStyle {
            id: minimumPicker
            objectName: "duplicates.minimumPicker"
            Layout.preferredWidth: 90
            text: scope.model.minimumLabel
            symbol: "chevron.down"
            Accessible.name: scope.model.text.minimumTitle
            Accessible.description: scope.model.minimumLabel
            onClicked: minimumMenu.popup(minimumPicker, 0, minimumPicker.height)
            D.MenuStyle {
                id: minimumMenu
                Instantiator {
                    model: scope.model.minimumLabels
                    delegate: D.MenuItemStyle {
                        required property string modelData
                        required property int index
                        objectName: "duplicates.minimum:" + modelData
                        text: modelData
                        onTriggered: scope.model.chooseMinimum(index)
                    }
                    onObjectAdded: (index, object) => minimumMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => minimumMenu.removeItem(object)
                }
            }
        }
        Text {
            Layout.fillWidth: true
            text: scope.model.text.externalHint
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
            elide: Text.ElideRight
        }
    }

    Repeater {
        model: scope.model.externalNotes
        delegate: D.Paragraph {
            required property string modelData
            objectName: "duplicates.externalNote"
            width: scope.width
            text: modelData
            font: D.Fonts.qelBody
            color: D.Palette.text
        }
    }
    Repeater {
        model: scope.model.missingNotes
        delegate: Text {
            required property string modelData
            objectName: "duplicates.missingNote"
            width: scope.width
            text: modelData
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
            elide: Text.ElideMiddle
        }
    }
    D.Paragraph {
        objectName: "duplicates.notice"
        visible: text !== ""
        width: scope.width
        text: scope.model.notice
        font: D.Fonts.qelCaption
        color: D.Palette.textSecond
    }
}
