import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Larkspan.Design as D
import Larkspan.Duplicates

// The move confirmation: what the ticks would move, the paths behind a
// disclosure, Cancel (which Return presses) and Move to Trash.
ColumnLayout {
    id: body

    property DuplicatesScreenModel model

    spacing: 12
    // Takes the sheet's keys: Return and Enter cancel, as the default
    // button does; the buttons themselves answer Space.
    focus: true
    Keys.onReturnPressed: model.cancelSheet()
    Keys.onEnterPressed: model.cancelSheet()

    Text {
        objectName: "duplicates.sheetTitle"
        Layout.fillWidth: true
        text: body.model ? body.model.sheetTitle : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: D.Fonts.system(16, Font.DemiBold)
        color: D.Palette.text
    }
    Text {
        objectName: "duplicates.sheetSubtitle"
        Layout.fillWidth: true
        text: body.model ? body.model.sheetSubtitle : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: D.Fonts.qelBody
        color: D.Palette.textSecond
    }
    Repeater {
        model: body.model ? body.model.sheetLines : []
        delegate: Text {
            required property string modelData
            objectName: "duplicates.sheetLine"
            Layout.fillWidth: true
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: D.Fonts.qelBody
            color: D.Palette.text
        }
    }

    // The disclosure of the paths.
    T.AbstractButton {
        id: disclosure
        objectName: "duplicates.showPaths"
        readonly property bool expanded: body.model !== null && body.model.sheetShowsPaths
        implicitWidth: disclosureRow.implicitWidth
        implicitHeight: disclosureRow.implicitHeight + 4
        // Reached by Tab; a click leaves Return to the sheet.
        focusPolicy: Qt.TabFocus
        text: body.model ? body.model.sheetDisclosure : ""
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: expanded
        onClicked: body.model.showSheetPaths(!expanded)
        contentItem: Row {
            id: disclosureRow
            spacing: 4
            D.Glyph {
                anchors.verticalCenter: parent.verticalCenter
                symbol: disclosure.expanded ? "chevron.down" : "chevron.right"
                size: 14
                color: D.Palette.textSecond
            }
            Text {
                id: disclosureLabel
                text: disclosure.text
                font: D.Fonts.qelBody
                color: D.Palette.text
            }
        }
        D.FocusRing {}
    }
    ListView {
        id: paths
        objectName: "duplicates.sheetPaths"
        visible: disclosure.expanded
        Layout.fillWidth: true
        Layout.preferredHeight: visible ? Math.min(contentHeight, 160) : 0
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: paths.contentHeight > paths.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        model: visible && body.model ? body.model.sheetPaths : []
        delegate: Text {
            required property var modelData
            objectName: "duplicates.sheetPath"
            width: ListView.view ? ListView.view.width : 0
            // On screen on one line, cut in the middle; spoken whole.
            text: modelData.shown
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: D.Fonts.qelMono
            color: D.Palette.textSecond
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.spoken
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 8
        Item { Layout.fillWidth: true }
        D.QuietButtonStyle {
            objectName: "duplicates.cancel"
            text: body.model ? body.model.text.cancel : ""
            Accessible.name: text
            onClicked: body.model.cancelSheet()
        }
        D.FilledButtonStyle {
            objectName: "duplicates.confirmMove"
            tint: D.Palette.destructiveFill
            foreground: D.Palette.destructiveLabel
            text: body.model ? body.model.text.moveToTrash : ""
            Accessible.name: text
            onClicked: body.model.confirmMove()
        }
    }
}
