import QtQuick
import QtQuick.Window
import Larkspan.Design as D
import Larkspan.Help

// The About window: the program's mark, name and version, and the cleanup
// engine's credit.
Window {
    id: window

    readonly property AboutModel model: about

    width: 380
    height: 300
    minimumWidth: 380
    maximumWidth: 380
    minimumHeight: 300
    maximumHeight: 300
    title: about.windowTitle
    color: D.Palette.windowBG

    AboutModel { id: about }

    Shortcut {
        sequences: [StandardKey.Cancel, StandardKey.Close]
        onActivated: window.close()
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 28
        width: parent.width - 48
        spacing: 8

        D.LarkspanMark {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 64
        }
        Item { width: 1; height: 4 }
        Text {
            objectName: "aboutName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: about.name
            font: D.Fonts.system(17, Font.Bold)
            color: D.Palette.text
        }
        Text {
            objectName: "aboutVersion"
            anchors.horizontalCenter: parent.horizontalCenter
            text: about.version
            font: D.Fonts.system(11)
            color: D.Palette.textSecond
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "aboutCredits"
            width: parent.width
            text: about.credits
            font: D.Fonts.system(11)
            color: D.Palette.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            // Three points between lines.
            lineHeightMode: Text.FixedHeight
            lineHeight: creditMetrics.height + 3
            FontMetrics {
                id: creditMetrics
                font: D.Fonts.system(11)
            }
        }
    }
}
