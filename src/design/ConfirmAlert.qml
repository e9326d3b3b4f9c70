import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The confirmation alert: the mark, the title that names the amount, the
// explanation, and two buttons. Cancel is the default (rightmost, filled);
// the proceed button never takes the keyboard, so Return and Escape can only
// cancel and proceeding takes a click or an accessibility press.
Rectangle {
    id: alert

    property string title: ""
    property string message: ""
    property string proceedText: ""
    property string cancelText: D.ScaffoldText.cancel
    // The plain look with the application's mark, without the caution badge.
    property bool informational: false
    // "standard", "destructive" or "trash": the proceed label's colour.
    property string tint: "standard"
    property bool framed: true
    // Room above the content for a part of the shape that lies out of view
    // (a sheet hides its top corners above its window's edge).
    property real topInset: 0

    readonly property color proceedColor: D.Tones.proceedColor(tint, D.Palette.dark, D.Palette.increaseContrast)

    signal cancelled()
    signal proceeded()

    objectName: "confirmAlert"
    implicitWidth: 448
    implicitHeight: content.implicitHeight + 40 + topInset
    width: implicitWidth
    height: implicitHeight
    radius: framed ? 14 : 0
    // The card colour may be translucent; an alert never shows what is behind.
    color: Qt.tint(D.Palette.windowBG, D.Palette.card)
    border.width: framed ? 1 : 0
    border.color: D.Palette.stroke
    focus: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
            alert.cancelled()
        event.accepted = true
    }

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 20
        anchors.topMargin: 20 + alert.topInset
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Item {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 52
                implicitHeight: 52

                D.RoundedImage {
                    anchors.fill: parent
                    source: ":/Larkspan/Design/assets/larkspan-mark.svg"
                    cornerRadius: 52 * 0.27
                }
                D.Glyph {
                    objectName: "confirmBadge"
                    visible: !alert.informational
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.rightMargin: -4
                    anchors.bottomMargin: -4
                    symbol: "exclamationmark.triangle.fill"
                    size: 22
                    color: D.Palette.orange
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 6

                D.Paragraph {
                    objectName: "confirmTitle"
                    Layout.fillWidth: true
                    text: alert.title
                    font: D.Fonts.system(13.5, Font.Bold)
                    color: D.Palette.text
                }
                D.Paragraph {
                    objectName: "confirmMessage"
                    Layout.fillWidth: true
                    visible: alert.message !== ""
                    text: alert.message
                    font: D.Fonts.system(12)
                    color: D.Palette.textSecond
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            D.QuietButtonStyle {
                objectName: "confirmProceed"
                text: alert.proceedText
                labelColor: alert.proceedColor
                focusPolicy: Qt.NoFocus
                Accessible.name: alert.proceedText
                onClicked: alert.proceeded()
            }
            D.FilledButtonStyle {
                objectName: "confirmCancel"
                primary: true
                text: alert.cancelText
                focusPolicy: Qt.NoFocus
                Accessible.name: alert.cancelText
                onClicked: alert.cancelled()
            }
        }
    }
}
