import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D
import Larkspan.App

// The window "help". Its catalogue comes with the Help screen; until then it
// shows the title of the topic it was opened on.
ApplicationWindow {
    id: help
    objectName: "help"

    required property QtObject router

    title: ShellText.helpWindowTitle
    width: 920
    height: 640
    color: D.Palette.windowBG

    Text {
        objectName: "helpTopicTitle"
        anchors.centerIn: parent
        text: help.router.topicTitle
        font: D.Fonts.system(17, Font.DemiBold)
        color: D.Palette.textTertiary
    }
}
