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

    // Whether the screens are made and the window shows them.
    readonly property bool contentReady: rootLoader.status === Loader.Ready

    title: rootLoader.item ? rootLoader.item.windowTitle : ShellText.appMenu
    width: 1320
    height: 872
    minimumWidth: 1080
    minimumHeight: 680
    color: D.Palette.windowBG

    menuBar: D.MenuBarStyle {
        objectName: "menuBar"
        D.MenuStyle {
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
            D.MenuSeparatorStyle {}
            Action {
                text: ShellText.quitItem
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
        D.MenuStyle {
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
                // On Duplicates the same keys scan: the screen's own.
                shortcut: window.app && window.app.feature === "duplicates" ? "" : "Ctrl+Shift+R"
                onTriggered: window.app.refreshStatus()
            }
            D.MenuSeparatorStyle {}
            Action {
                text: ShellText.revealOperationsLog
                onTriggered: window.app.revealOperationsLog()
            }
        }
        D.MenuStyle {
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
            D.MenuSeparatorStyle { objectName: "helpSeparator" }
            Repeater {
                model: ShellText.helpItems(1)
                delegate: HelpMenuItem {}
            }
        }
    }

    component HelpMenuItem: D.MenuItemStyle {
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

    // The window's first frame is its own colour and menu bar; the screens
    // are made once that frame is out, so the window never waits black.
    FirstFrame {
        id: firstFrame
        window: window
    }
    Loader {
        id: rootLoader
        anchors.fill: parent
        active: firstFrame.shown
        sourceComponent: RootView { app: window.app }
    }
}
