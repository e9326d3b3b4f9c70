import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The amount a clean reclaimed, counting up once as it comes on screen (at
// once with Reduce Motion), on its own dark plum in both appearances.
Rectangle {
    id: figure

    property real bytes: 0
    property string word: ""
    property color background
    property color glowColor
    property real progress: 0
    readonly property real shown: D.MotionGate.animates ? bytes * progress : bytes
    readonly property bool glows: !D.Palette.increaseContrast

    Layout.fillWidth: true
    implicitHeight: stack.implicitHeight + 32
    radius: 12
    color: background

    Component.onCompleted: if (D.MotionGate.animates) rise.start()
    NumberAnimation {
        id: rise
        target: figure
        property: "progress"
        from: 0
        to: 1
        duration: 250
        easing.type: Easing.OutCubic
    }

    ColumnLayout {
        id: stack
        x: 16
        y: 16
        width: figure.width - 32
        spacing: 6

        Item {
            implicitWidth: 30
            implicitHeight: 30
            // The glow reaches its whole radius beyond the bolt and fades
            // out there; a smaller item would cut it off square.
            D.SoftShadow {
                objectName: "boltGlow"
                visible: figure.glows
                anchors.fill: parent
                anchors.margins: -blur
                cornerRadius: 15
                blur: 24
                color: figure.glowColor
            }
            D.Glyph {
                anchors.centerIn: parent
                symbol: "bolt.fill"
                size: 28
                color: D.Palette.sunshineMoment
            }
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "completionAmount"
                Layout.alignment: Qt.AlignBaseline
                Layout.maximumWidth: stack.width - reclaimed.implicitWidth - 8
                text: D.ByteFormat.string(figure.shown)
                font: D.Fonts.system(66, Font.Black)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 40
                color: D.Palette.sunshineMoment
                elide: Text.ElideRight
            }
            Text {
                id: reclaimed
                Layout.alignment: Qt.AlignBaseline
                text: figure.word
                font: D.Fonts.system(17, Font.DemiBold)
                color: D.Palette.sunshineMoment
            }
        }
    }
}
