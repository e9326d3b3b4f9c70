import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// The groups the moves of this scan have finished, each with the copies it
// kept; a long list scrolls within `tallest`.
ColumnLayout {
    id: done

    property DuplicatesScreenModel model
    property real tallest: 320

    spacing: 6

    Text {
        objectName: "duplicates.doneHeader"
        text: done.model ? done.model.doneHeader : ""
        font: D.Fonts.system(13, Font.DemiBold)
        color: D.Palette.text
    }
    ListView {
        id: list
        objectName: "duplicates.doneRows"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, done.tallest)
        clip: true
        spacing: 6
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        model: done.model ? done.model.doneRows : null
        delegate: RowLayout {
            id: doneRow
            required property string name
            required property string kept
            required property string spokenLabel
            objectName: "duplicates.doneRow:" + name
            width: ListView.view ? ListView.view.width : 0
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: spokenLabel + ", " + kept
            Text {
                objectName: "duplicates.doneName"
                Layout.fillWidth: true
                text: doneRow.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font: D.Fonts.system(13)
                color: D.Palette.text
            }
            Text {
                objectName: "duplicates.doneKept"
                text: doneRow.kept
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
        }
    }
}
