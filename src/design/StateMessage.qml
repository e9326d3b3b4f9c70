import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The centred empty or error state: a large symbol, a title, an optional
// detail and an optional action ({title, run}).
Item {
    id: message

    property string symbol: ""
    property string title: ""
    property string detail: ""
    property var action: null

    Layout.fillWidth: true
    implicitWidth: stack.implicitWidth
    implicitHeight: stack.implicitHeight + 92

    Column {
        id: stack
        anchors.horizontalCenter: parent.horizontalCenter
        y: 46
        spacing: 9

        D.Glyph {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: message.symbol
            size: 26
            color: D.Palette.textTertiary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            // A title too long for the pane (names from the disk) is cut.
            width: Math.min(implicitWidth, message.width - 32)
            elide: Text.ElideRight
            text: message.title
            font: D.Fonts.system(13, Font.Medium)
            color: D.Palette.text
        }
        D.Paragraph {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: message.detail !== ""
            width: Math.min(implicitWidth, 380, message.width)
            text: message.detail
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
            horizontalAlignment: Text.AlignHCenter
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: message.action !== null
            implicitWidth: actionButton.implicitWidth
            implicitHeight: actionButton.implicitHeight + 4
            width: implicitWidth
            height: implicitHeight

            D.QuietButtonStyle {
                id: actionButton
                objectName: message.action ? message.action.title : ""
                y: 4
                large: false
                text: message.action ? message.action.title : ""
                Accessible.name: text
                onClicked: if (message.action && message.action.run) message.action.run()
            }
        }
    }
}
