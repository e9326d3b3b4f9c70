import QtQuick
import QtQuick.Controls.Basic
import Larkspan.Design as D
import Larkspan.App

// The main window: its menus and the root view. The application gives it
// the one AppState and, when it runs, the window director that opens the
// other windows.
ApplicationWindow {
    id: window
    objectName: MainWindowText.windowName

    required property AppState app
    property QtObject windows: null

    title: root.windowTitle
    width: 1320
    height: 872
    minimumWidth: 1080
    minimumHeight: 680
    visible: true
    color: D.Palette.windowBG

    menuBar: MenuBar {
        objectName: "menuBar"
        // The bar in the window's appearance; its menus are D.PopupMenu.
        palette.button: D.Palette.sidebarBG
        palette.buttonText: D.Palette.text
        palette.mid: D.Palette.hover
        D.PopupMenu {
            objectName: "appMenu"
            title: ShellText.appMenu
            Action {
                text: ShellText.aboutItem
                onTriggered: if (window.windows) window.windows.openAbout()
            }
            Action {
                objectName: "settingsAction"
                text: ShellText.settingsItem
                shortcut: "Ctrl+,"
                onTriggered: window.app.openSettingsWindow()
            }
            D.PopupMenuSeparator {}
            Action {
                text: ShellText.quitItem
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
        D.PopupMenu {
            objectName: "cleanupMenu"
            title: ShellText.cleanupMenu
            Action {
                objectName: "rescanAction"
                text: ShellText.rescanCleanup
                shortcut: "Ctrl+R"
                onTriggered: window.app.rescanCleanup()
            }
            Action {
                objectName: "refreshAction"
                text: ShellText.refreshStatus
                shortcut: "Ctrl+Shift+R"
                onTriggered: window.app.refreshStatus()
            }
            D.PopupMenuSeparator {}
            Action {
                text: ShellText.revealOperationsLog
                onTriggered: window.app.revealOperationsLog()
            }
        }
        D.PopupMenu {
            objectName: "helpMenu"
            title: ShellText.helpMenu
            Action {
                text: ShellText.helpItem
                shortcut: "Ctrl+?"
                onTriggered: if (window.windows) window.windows.openWelcomeHelp()
            }
            // The topics, a separator between the two groups.
            Repeater {
                model: ShellText.helpItems(0)
                delegate: HelpMenuItem {}
            }
            D.PopupMenuSeparator { objectName: "helpSeparator" }
            Repeater {
                model: ShellText.helpItems(1)
                delegate: HelpMenuItem {}
            }
        }
    }

    component HelpMenuItem: D.PopupMenuItem {
        required property var modelData
        text: modelData.text
        onTriggered: if (window.windows) window.windows.openHelp(modelData.topic)
    }

    // The other key that opens Help on its welcome topic, beside the Help
    // menu's own.
    Shortcut {
        sequence: "F1"
        onActivated: if (window.windows) window.windows.openWelcomeHelp()
    }

    RootView {
        id: root
        anchors.fill: parent
        app: window.app
    }
}
