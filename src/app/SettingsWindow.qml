import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D
import Larkspan.App

// The Settings window. Its tabs and panes come with the Settings screen;
// until then it opens, titled, and shows nothing that pretends to work.
ApplicationWindow {
    id: settings
    objectName: "settings"

    required property AppState app

    title: ShellText.settingsWindowTitle
    width: 620
    height: 460
    color: D.Palette.windowBG
}
