import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// The table of the visible groups: the column header over a list that makes
// rows only for what is on screen, at most `tallest` high before it scrolls.
ColumnLayout {
    id: table

    property DuplicatesScreenModel model
    property real tallest: 480

    spacing: 0

    RowLayout {
        objectName: "duplicates.tableHeader"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.bottomMargin: 4
        Repeater {
            model: table.model ? table.model.text.headers : []
            delegate: Text {
                required property string modelData
                required property int index
                Layout.fillWidth: index === 0
                Layout.preferredWidth: [0, 90, 70, 100][index]
                horizontalAlignment: index < 2 ? Text.AlignLeft : Text.AlignRight
                text: modelData
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
            }
        }
    }

    ListView {
        id: rows
        objectName: "duplicates.groupRows"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, table.tallest)
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {
            policy: rows.contentHeight > rows.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        model: table.model ? table.model.groupRows : null
        delegate: GroupRow {
            width: ListView.view ? ListView.view.width : 0
            onClicked: table.model.select(groupId)
        }
    }
}
