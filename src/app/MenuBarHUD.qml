import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// The menu-bar panel. Its readings come with the Dashboard; until then it
// shows the mark and the name, and closes when it loses focus.
Window {
    id: panel
    objectName: "menuBarPanel"

    required property AppState app

    flags: Qt.Popup | Qt.FramelessWindowHint
    width: 300
    height: 96
    color: D.Palette.card
    onActiveChanged: if (!active) close()

    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        D.LarkspanMark { size: 32 }
        Text {
            text: ShellText.appMenu
            font: D.Fonts.system(13.5, Font.DemiBold)
            color: D.Palette.text
            Layout.fillWidth: true
        }
    }
}
