import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Junk

// The engine's dry-run output behind a disclosure, without the engine's name.
D.FlushCard {
    id: card

    property CleanStore store
    property CleanScreenModel model

    Item {
        Layout.fillWidth: true
        implicitHeight: header.implicitHeight + 30
        RowLayout {
            id: header
            anchors.fill: parent
            anchors.margins: 15
            Text {
                text: card.model.transcriptTitle
                font: D.Fonts.qelCardTitle
                color: D.Palette.text
            }
            Item { Layout.fillWidth: true }
            D.Glyph {
                symbol: "chevron.right"
                size: 10
                font.bold: true
                color: D.Palette.textTertiary
                rotation: card.store && card.store.showTranscript ? 90 : 0
                Behavior on rotation {
                    enabled: D.MotionGate.animates
                    NumberAnimation { duration: 180 }
                }
            }
        }
        MouseArea {
            objectName: "transcriptDisclosure"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (card.store) card.store.showTranscript = !card.store.showTranscript
        }
    }
    Rectangle {
        visible: card.store ? card.store.showTranscript : false
        Layout.fillWidth: true
        implicitHeight: 1
        color: D.Palette.strokeFaint
    }
    ScrollView {
        visible: card.store ? card.store.showTranscript : false
        Layout.fillWidth: true
        Layout.preferredHeight: visible ? Math.min(transcript.implicitHeight, 260) : 0
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        TextEdit {
            id: transcript
            objectName: "transcriptText"
            width: card.width
            padding: 15
            readOnly: true
            selectByMouse: true
            text: card.model.transcriptText
            font: D.Fonts.qelMono
            color: D.Palette.text
            wrapMode: TextEdit.Wrap
        }
    }
}
