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

    padding: 15

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: implicitWidth
            spacing: 2
            Text {
                objectName: "reclaimCaption"
                text: header.caption.toUpperCase()
                font: D.Fonts.system(10.5, Font.DemiBold, 0.55)
                color: D.Palette.textTertiary
            }
            RowLayout {
                spacing: 4
                D.HeroFigure {
                    objectName: "reclaimFigure"
                    Layout.alignment: Qt.AlignBaseline
                    text: header.figure.value
                    font: D.Fonts.system(31, Font.DemiBold)
                }
                Text {
                    objectName: "reclaimUnit"
                    Layout.alignment: Qt.AlignBaseline
                    text: header.figure.unit
                    font: D.Fonts.system(16, Font.Medium)
                    color: D.Palette.textTertiary
                }
            }
            Text {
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
