import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The card at the top of a reclaiming screen: how much can be reclaimed, the
// screen's summary beside it (`detail`) and its buttons (`actions`).
D.Card {
    id: header

    property string caption: ""
    property real bytes: 0
    property string subtitle: ""
    property alias detail: detailSlot.data
    property alias actions: actionsSlot.data
    readonly property var figure: D.ByteFormat.parts(bytes)
    // The width the detail and the actions share: the row less the figure,
    // the divider, the spacer's least width and the gaps. Read from the
    // texts themselves, so a detail that wraps can take its width before the
    // row is laid out (a layout cannot give a wrapped text its height for a
    // width it hands out itself).
    readonly property real roomBesideFigure: width - 2 * padding - 1 - 8 - 4 * 16
                                             - Math.max(captionText.implicitWidth,
                                                        heroText.implicitWidth + 4 + unitText.implicitWidth,
                                                        subtitleText.implicitWidth)

    padding: 15

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: implicitWidth
            spacing: 2
            Text {
                id: captionText
                objectName: "reclaimCaption"
                text: header.caption.toUpperCase()
                font: D.Fonts.system(10.5, Font.DemiBold, 0.55)
                color: D.Palette.textTertiary
            }
            RowLayout {
                spacing: 4
                D.HeroFigure {
                    id: heroText
                    objectName: "reclaimFigure"
                    Layout.alignment: Qt.AlignBaseline
                    text: header.figure.value
                    font: D.Fonts.system(31, Font.DemiBold)
                }
                Text {
                    id: unitText
                    objectName: "reclaimUnit"
                    Layout.alignment: Qt.AlignBaseline
                    text: header.figure.unit
                    font: D.Fonts.system(16, Font.Medium)
                    color: D.Palette.textTertiary
                }
            }
            Text {
                id: subtitleText
                objectName: "reclaimSubtitle"
                text: header.subtitle
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
            }
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 52
            color: D.Palette.stroke
        }
        RowLayout {
            id: detailSlot
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        RowLayout {
            id: actionsSlot
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
        }
    }
}
