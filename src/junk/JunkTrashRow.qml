import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Junk

// The user's Trash under the System Junk header: what it holds, the one
// button that empties it for good, or why it cannot be emptied, and the
// entries an emptying left behind.
ColumnLayout {
    id: trashRow

    property CleanStore store
    property CleanScreenModel model

    spacing: 6

    Text {
        objectName: "trashEyebrow"
        visible: trashRow.model.showsTrashEyebrow
        text: trashRow.model.trashEyebrow
        font: D.Fonts.system(11, Font.DemiBold, 0.4)
        color: D.Palette.textTertiary
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        EmptyingMark {
            objectName: "emptyingMark"
            visible: trashRow.store && !trashRow.store.hasTrashPermission && trashRow.store.emptyingTrash
            text: trashRow.model.emptyingLine
            ellipsis: trashRow.model.emptyingEllipsis
        }
        D.Paragraph {
            objectName: "trashLine"
            visible: !(trashRow.store && !trashRow.store.hasTrashPermission && trashRow.store.emptyingTrash)
            Layout.fillWidth: true
            text: trashRow.model.trashLine
            font: D.Fonts.system(13, Font.Medium)
            color: D.Palette.text
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8; visible: trashRow.store ? trashRow.store.emptyingTrash : false }
        D.QuietButtonStyle {
            objectName: "openSettings"
            visible: trashRow.model.settingsButton !== ""
            text: trashRow.model.settingsButton
            Accessible.name: text
            onClicked: trashRow.model.openPrivacySettings()
        }
        EmptyTrashButtonStyle {
            objectName: "empty-trash"
            Layout.rightMargin: 80
            visible: trashRow.model.trashButton !== "" && !(trashRow.store && trashRow.store.emptyingTrash)
            text: trashRow.model.trashButton
            enabled: trashRow.model.emptyTrashEnabled
            Accessible.name: trashRow.model.emptyTrashAccessLabel
            Accessible.description: trashRow.model.emptyTrashHint
            onClicked: trashRow.model.emptyTrash()
        }
    }

    Repeater {
        model: trashRow.store ? trashRow.store.emptyLeftLines : []
        delegate: Text {
            required property string modelData
            objectName: "trashLeftLine"
            text: modelData
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
    }
}
