import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D
import Larkspan.Duplicates

// The search of the header row, while there are groups to search: every
// edit narrows the table at once.
TextField {
    id: field

    property DuplicatesScreenModel model

    visible: model !== null && model.offersSearch
    implicitWidth: 220
    text: model ? model.query : ""
    placeholderText: model ? model.text.searchPrompt : ""
    font: D.Fonts.system(12.5)
    color: D.Palette.text
    placeholderTextColor: D.Palette.textTertiary
    selectionColor: D.Palette.accent
    leftPadding: 26
    Accessible.name: placeholderText
    onTextEdited: model.search(text)
    background: Rectangle {
        implicitHeight: 28
        radius: 7
        color: D.Palette.card
        border.width: 1
        border.color: field.activeFocus ? D.Palette.accent : D.Palette.stroke
        D.Glyph {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            symbol: "magnifyingglass"
            size: 12
            color: D.Palette.textTertiary
        }
    }
}
