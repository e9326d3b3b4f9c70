import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// About Larkspan: the mark, the name and the version.
ApplicationWindow {
    id: about
    objectName: "about"

    title: ShellText.aboutItem
    width: 320
    height: 240
    color: D.Palette.windowBG

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10
        D.LarkspanMark {
            size: 64
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: ShellText.appMenu
            font: D.Fonts.system(17, Font.DemiBold)
            color: D.Palette.text
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: Qt.application.version
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
