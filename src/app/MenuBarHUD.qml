import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App
import Larkspan.Overview

// The menu-bar panel: the readings of the live-status and System Junk stores
// at a glance, with shortcuts into the main window. It closes when it loses
// focus, and after any of its buttons.
Window {
    id: panel
    objectName: "menuBarPanel"

    required property AppState app
    // Opens the main window; none in tests that load the panel alone.
    property QtObject windows: null

    flags: Qt.Popup | Qt.FramelessWindowHint
    width: 296
    height: content.implicitHeight + 2 * 14
    color: D.Palette.card
    onActiveChanged: if (!active) close()

    HUDContent {
        id: content
        objectName: "hudContent"
        x: 14
        y: 14
        status: panel.app.storeFor("status")
        clean: panel.app.storeFor("clean")
        storageHealth: panel.app.storeFor("driveHealth")
    }

    Connections {
        target: content.hudModel
        function onNavigate(feature) { panel.app.goTo(feature) }
        function onOpenMainWindow() {
            if (panel.windows)
                panel.windows.openMain()
            panel.close()
        }
        function onQuitRequested() { Qt.quit() }
    }
}
