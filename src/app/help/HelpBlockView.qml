import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Help

// One block of a help article, drawn by its kind. Every text wraps and keeps
// its full height.
Loader {
    id: view

    // {kind, text, items, noteKind, title, url} from HelpViewModel.blocks.
    property var block: ({})
    property HelpViewModel help: null

    Layout.fillWidth: true
    sourceComponent: {
        switch (block.kind) {
        case "lede": return lede
        case "heading": return heading
        case "body": return body
        case "bullets": return bullets
        case "command": return command
        case "note": return note
        case "link": return link
        default: return null
        }
    }

    Component {
        id: lede
        D.Paragraph {
            text: view.block.text
            font: D.Fonts.system(14.5)
            color: D.Palette.text
        }
    }
    Component {
        id: heading
        Item {
            implicitHeight: headingText.implicitHeight + 6
            D.Paragraph {
                id: headingText
                y: 6
                width: parent.width
                text: view.block.text
                font: D.Fonts.system(13, Font.DemiBold)
                color: D.Palette.text
            }
        }
    }
    Component {
        id: body
        D.Paragraph {
            text: view.block.text
            font: D.Fonts.qelBody
            color: D.Palette.textSecond
        }
    }
    Component {
        id: bullets
        Column {
            spacing: 7
            Repeater {
                model: view.block.items
                delegate: Row {
                    required property string modelData
                    width: parent.width
                    spacing: 8
                    Item {
                        width: 5
                        height: itemText.font.pixelSize
                        Rectangle {
                            y: 5
                            width: 5
                            height: 5
                            radius: 2.5
                            color: D.Palette.copper
                        }
                    }
                    D.Paragraph {
                        id: itemText
                        width: parent.width - 13
                        text: modelData
                        font: D.Fonts.qelBody
                        color: D.Palette.textSecond
                    }
                }
            }
        }
    }
    Component {
        id: command
        Rectangle {
            implicitHeight: commandRow.implicitHeight + 20
            radius: 8
            color: D.Palette.track
            RowLayout {
                id: commandRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                TextEdit {
                    Layout.fillWidth: true
                    text: view.block.text
                    font: D.Fonts.qelMonoBody
                    color: D.Palette.text
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    selectionColor: D.Palette.accent
                }
                D.QuietButtonStyle {
                    text: view.help ? view.help.text.copy : ""
                    onClicked: view.help.copyCommand(view.block.text)
                }
            }
        }
    }
    Component {
        id: note
        D.Banner {
            kind: view.block.noteKind
            text: view.block.text
        }
    }
    Component {
        id: link
        Rectangle {
            id: linkBox
            implicitHeight: linkRow.implicitHeight + 20
            // A stop of the Tab order: Return, Enter or Space opens it, as a click does.
            activeFocusOnTab: true
            Keys.onReturnPressed: view.help.openLink(view.block.url)
            Keys.onEnterPressed: view.help.openLink(view.block.url)
            Keys.onSpacePressed: view.help.openLink(view.block.url)
            radius: 10
            color: Qt.rgba(D.Palette.blue.r, D.Palette.blue.g, D.Palette.blue.b, 0.1)
            border.width: 1
            border.color: Qt.rgba(D.Palette.blue.r, D.Palette.blue.g, D.Palette.blue.b, 0.22)
            RowLayout {
                id: linkRow
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 8
                D.Glyph {
                    symbol: "arrow.up.right.square"
                    size: 12
                    color: D.Palette.blue
                }
                D.Paragraph {
                    Layout.fillWidth: true
                    text: view.block.title
                    font: D.Fonts.system(12.5, Font.Medium)
                    color: D.Palette.blue
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: view.help.openLink(view.block.url)
            }
            Accessible.role: Accessible.Link
            Accessible.name: view.block.title
            D.FocusRing {
                objectName: "linkFocusRing"
                controlRadius: 10
            }
        }
    }
}
