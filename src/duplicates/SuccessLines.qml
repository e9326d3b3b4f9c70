import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// The lines and buttons of the success card. Its colours are the card's
// own, the same in both appearances.
ColumnLayout {
    id: lines

    property DuplicatesScreenModel model

    Layout.fillWidth: true
    spacing: 8

    Text {
        objectName: "duplicates.successCaption"
        text: lines.model ? lines.model.text.successCaption : ""
        font: D.Fonts.qelCaption
        color: "#E9D9EE"
    }
    Text {
        objectName: "duplicates.successFigure"
        text: lines.model ? lines.model.successFigure : ""
        font: D.Fonts.system(28, Font.DemiBold)
        color: "#FFF6EC"
    }
    Text {
        objectName: "duplicates.successLine"
        Layout.fillWidth: true
        text: lines.model ? lines.model.successLine : ""
        wrapMode: Text.Wrap
        font: D.Fonts.qelBody
        color: "#E9D9EE"
    }
    Text {
        objectName: "duplicates.cloneNote"
        visible: text !== ""
        Layout.fillWidth: true
        text: lines.model ? lines.model.cloneNote : ""
        wrapMode: Text.Wrap
        font: D.Fonts.qelBody
        color: "#E9D9EE"
    }
    RowLayout {
        spacing: 8
        D.QuietButtonStyle {
            objectName: "duplicates.successDone"
            text: lines.model ? lines.model.text.done : ""
            Accessible.name: text
            onClicked: lines.model.closeOutcome()
        }
        D.QuietButtonStyle {
            objectName: "duplicates.showInTrash"
            text: lines.model ? lines.model.text.showInTrash : ""
            Accessible.name: text
            onClicked: lines.model.showInTrash()
        }
    }
}
