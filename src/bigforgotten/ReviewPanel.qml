import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.BigForgotten

// The review of the ticked rows: each item with every path it moves, its
// size and last use, then the total, what the Trash frees once emptied, and
// the reminder to quit apps using them. It moves nothing itself.
D.Card {
    id: panel

    property BigForgottenScreenModel model

    Layout.preferredWidth: 320
    Layout.maximumWidth: 320
    padding: 16

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: panel.model.text.reviewHeading
                font: D.Fonts.qelCardTitle
                color: D.Palette.text
            }
            Item { Layout.fillWidth: true }
            D.QuietButtonStyle {
                // The space bar previews on this screen: Return presses.
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                objectName: "reviewClose"
                text: panel.model.text.close
                Accessible.name: text
                onClicked: panel.model.closeReview()
            }
        }

        Repeater {
            model: panel.model.reviewItems
            ColumnLayout {
                required property var modelData
                objectName: "reviewItem:" + modelData.name
                Layout.fillWidth: true
                spacing: 3
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        objectName: "reviewName"
                        Layout.fillWidth: true
                        text: modelData.name
                        font: D.Fonts.system(12.5, Font.DemiBold)
                        color: D.Palette.text
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    // Tab reaches it; Return or Enter takes the item out (the
                    // screen's space bar previews a file).
                    D.Glyph {
                        id: remove
                        objectName: "reviewRemove"
                        symbol: "xmark.circle.fill"
                        size: 14
                        color: D.Palette.textTertiary
                        activeFocusOnTab: true
                        Keys.onReturnPressed: panel.model.toggle(modelData.key)
                        Keys.onEnterPressed: panel.model.toggle(modelData.key)
                        Keys.onSpacePressed: panel.model.toggle(modelData.key)
                        TapHandler { onTapped: panel.model.toggle(modelData.key) }
                        D.FocusRing {
                            objectName: "reviewRemoveFocusRing"
                            controlRadius: remove.width / 2
                        }
                        D.SpokenControl {
                            anchors.fill: parent
                            title: modelData.removeLabel
                            Accessible.role: Accessible.Button
                            onPressed: panel.model.toggle(modelData.key)
                        }
                    }
                }
                Repeater {
                    model: modelData.paths
                    TextEdit {
                        required property string modelData
                        objectName: "reviewPath"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 320 - 32
                        readOnly: true
                        selectByMouse: true
                        text: modelData
                        font: D.Fonts.qelMono
                        color: D.Palette.textTertiary
                        selectionColor: D.Palette.accent
                        wrapMode: TextEdit.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        // At most three lines.
                        clip: true
                        Layout.maximumHeight: 3 * fontMetrics.lineSpacing
                        FontMetrics { id: fontMetrics; font: D.Fonts.qelMono }
                    }
                }
                Text {
                    objectName: "reviewDetail"
                    Layout.fillWidth: true
                    text: modelData.detail
                    font: D.Fonts.qelCaption
                    color: D.Palette.textSecond
                    elide: Text.ElideRight
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: D.Palette.strokeFaint
        }
        Text {
            objectName: "reviewTotal"
            text: panel.model.reviewTotal
            font: D.Fonts.system(16, Font.DemiBold)
            color: D.Palette.text
        }
        D.Paragraph {
            objectName: "reviewReclaim"
            Layout.preferredWidth: 320 - 32
            text: panel.model.reviewReclaim
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
        D.Paragraph {
            Layout.preferredWidth: 320 - 32
            text: panel.model.text.quitHint
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
    }
}
