import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Larkspan.Design as D

// One group of the table: its name over the folders that hold its copies,
// the copies, the size of one and the space every copy but one frees. The
// whole row is one button that shows the group in the side panel.
T.AbstractButton {
    id: row

    required property string groupId
    required property string name
    required property string folders
    required property string copies
    required property string each
    required property string reclaimable
    required property bool selected
    required property string spokenLabel
    required property string spokenValue

    objectName: "duplicates.groupRow:" + name
    // A click takes the keys from the search field, so the screen's
    // shortcuts answer again; the ring shows only for keyboard focus.
    focusPolicy: Qt.StrongFocus
    implicitHeight: body.implicitHeight + 12
    Accessible.role: Accessible.Button
    Accessible.name: spokenLabel
    Accessible.description: spokenValue

    background: Rectangle {
        radius: 6
        color: row.selected ? Qt.rgba(D.Palette.systemAccent.r, D.Palette.systemAccent.g, D.Palette.systemAccent.b, 0.13) : "transparent"
    }

    contentItem: Item {
        RowLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                spacing: 2
                Text {
                    objectName: "duplicates.groupName"
                    Layout.fillWidth: true
                    text: row.name
                    textFormat: Text.PlainText
                    font: D.Fonts.system(13)
                    color: D.Palette.text
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Text {
                    objectName: "duplicates.groupFolders"
                    Layout.fillWidth: true
                    text: row.folders
                    textFormat: Text.PlainText
                    font: D.Fonts.qelCaption
                    color: D.Palette.textSecond
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
            Text {
                objectName: "duplicates.groupCopies"
                Layout.preferredWidth: 90
                text: row.copies
                font: D.Fonts.system(13)
                color: D.Palette.text
                elide: Text.ElideRight
            }
            Text {
                objectName: "duplicates.groupEach"
                Layout.preferredWidth: 70
                horizontalAlignment: Text.AlignRight
                text: row.each
                font: D.Fonts.system(13)
                color: D.Palette.text
            }
            Text {
                objectName: "duplicates.groupReclaimable"
                Layout.preferredWidth: 100
                horizontalAlignment: Text.AlignRight
                text: row.reclaimable
                font: D.Fonts.system(13)
                color: D.Palette.text
            }
        }
    }

    D.FocusRing {
        shown: row.visualFocus
        anchors.margins: 1
        radius: 6
    }
}
