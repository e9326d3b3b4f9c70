import QtQuick
import QtQuick.Window
import Larkspan.Design as D

// The preview window: the one file of the shared preview, drawn when it is
// an image or text, otherwise a short note on why it is not. Escape or the
// space bar closes it.
Window {
    id: window

    // The preview controller (QuickLookPanel).
    required property QtObject panel

    width: 720
    height: 540
    minimumWidth: 320
    minimumHeight: 240
    title: panel.title
    color: D.Palette.windowBG

    Shortcut {
        sequences: [StandardKey.Cancel, "Space"]
        onActivated: window.close()
    }

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        color: D.Palette.card

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                objectName: "title"
                width: parent.width
                text: window.panel.title
                font: D.Fonts.qelCardTitle
                color: D.Palette.text
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "detail"
                width: parent.width
                visible: text.length > 0
                text: window.panel.detail
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: D.Palette.line
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16

        Image {
            id: image
            objectName: "image"
            anchors.fill: parent
            visible: window.panel.showsImage && status !== Image.Error
            source: window.panel.showsImage ? window.panel.imageSource : ""
            // Large photographs are read at a bounded size, never in full.
            sourceSize.width: 2048
            sourceSize.height: 2048
            // Small images keep their own size instead of being blown up.
            fillMode: implicitWidth > width || implicitHeight > height ? Image.PreserveAspectFit : Image.Pad
            asynchronous: true
            smooth: true
        }

        Rectangle {
            objectName: "textCard"
            anchors.fill: parent
            visible: window.panel.showsText
            radius: 14
            color: D.Palette.card
            border.width: 1
            border.color: D.Palette.stroke

            Flickable {
                id: scroller
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                contentWidth: width
                contentHeight: textView.height
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: textView
                    objectName: "text"
                    width: scroller.width
                    text: window.panel.showsText ? window.panel.text : ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    font: D.Fonts.qelMonoBody
                    color: D.Palette.text
                    selectionColor: D.Palette.accent
                }
            }
        }

        D.Paragraph {
            objectName: "message"
            anchors.centerIn: parent
            width: Math.min(parent.width, 420)
            // An image whose body the reader gives up on says so too.
            visible: window.panel.showsMessage || (window.panel.showsImage && image.status === Image.Error)
            text: window.panel.showsMessage ? window.panel.message : window.panel.undrawnMessage
            font: D.Fonts.qelBody
            color: D.Palette.textSecond
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
