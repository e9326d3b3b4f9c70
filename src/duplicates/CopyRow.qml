import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Duplicates

// One copy of the shown group: its tick symbol, name, path and, on the last
// copy, the pill that says it stays; "Trash" or "Keep" at the end. A click
// or Space asks the panel model to tick or untick it.
Item {
    id: row

    required property string path
    required property string fileName
    required property string shownPath
    required property string symbol
    required property bool lastCopy
    required property string mark
    required property string pill
    required property string spokenLabel
    required property string spokenValue
    required property string spokenHint

    property DuplicatesPanelModel panelModel

    objectName: "duplicates.copyRow:" + path
    implicitHeight: line.implicitHeight + 12
    activeFocusOnTab: true
    Keys.onSpacePressed: row.panelModel.toggle(row.path)

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: hover.hovered ? D.Palette.hover : "transparent"
    }

    RowLayout {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 8

        D.Glyph {
            objectName: "duplicates.copySymbol"
            Layout.alignment: Qt.AlignVCenter
            symbol: row.symbol
            size: 16
            color: row.lastCopy ? D.Palette.textSecond : D.Palette.text
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "duplicates.copyName"
                Layout.fillWidth: true
                text: row.fileName
                font: D.Fonts.system(12.5)
                color: D.Palette.text
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                objectName: "duplicates.copyPath"
                Layout.fillWidth: true
                text: row.shownPath
                font: D.Fonts.qelMono
                color: D.Palette.textSecond
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Rectangle {
                objectName: "duplicates.lastCopyPill"
                visible: row.pill !== ""
                implicitWidth: pillText.implicitWidth + 12
                implicitHeight: pillText.implicitHeight + 4
                radius: height / 2
                color: D.Tones.bannerFill("success", D.Palette.dark)
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: row.pill
                    font: D.Fonts.qelCaption
                    color: D.Palette.text
                }
            }
        }
        Text {
            objectName: "duplicates.copyMark"
            Layout.alignment: Qt.AlignVCenter
            text: row.mark
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: row.panelModel.toggle(row.path) }

    // The row as one button for the screen reader: the name and full path,
    // whether it is ticked, and what Space does.
    D.SpokenControl {
        anchors.fill: parent
        title: row.spokenLabel
        value: row.spokenValue
        Accessible.role: Accessible.Button
        Accessible.description: row.spokenHint
        onPressed: row.panelModel.toggle(row.path)
    }

    D.FocusRing {
        anchors.margins: -1
        radius: 7
    }
}
