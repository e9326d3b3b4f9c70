import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// The footer line: where moved items go, and the keys of the phase.
RowLayout {
    id: footer

    property DuplicatesScreenModel model

    spacing: 12

    Text {
        objectName: "duplicates.footerNote"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        text: footer.model ? footer.model.text.footerNote : ""
        elide: Text.ElideRight
        font: D.Fonts.qelCaption
        color: D.Palette.textTertiary
    }
    Text {
        objectName: "duplicates.footerHint"
        text: footer.model ? footer.model.footerHint : ""
        font: D.Fonts.qelCaption
        color: D.Palette.textTertiary
    }
}
