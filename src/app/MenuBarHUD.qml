import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App
import Larkspan.Overview

// The menu-bar panel: the readings of the live-status and System Junk stores
// at a glance, with shortcuts into the main window. It goes away when it
// loses focus, and after any of its buttons. It is hidden, never closed: on
// X11 the window manager does not manage a popup, so the server's keyboard
// focus stays on the window under it while Qt takes the panel for the
// focused one, and closing the panel's native window would then leave no
// window with the keyboard once it went (no focus comes back from a server
// whose focus never moved).
Window {
    id: panel
    objectName: "menuBarPanel"

    required property AppState app
    // Opens the main window; none in tests that load the panel alone.
    property QtObject windows: null

    // Room around the panel for its shadow: the window itself is clear there.
    // Without a compositor clear pixels show black, so the panel fills its
    // window, square-cornered.
    readonly property bool clearSurround: ScreenCompositing.clearWindows
    readonly property int shadowMargin: clearSurround ? 20 : 0

    flags: Qt.Popup | Qt.FramelessWindowHint
    width: 296 + 2 * shadowMargin
    height: content.implicitHeight + 2 * 14 + 2 * shadowMargin
    color: clearSurround ? "transparent" : D.Palette.windowBG
    onActiveChanged: if (!active) hide()

    // Escape puts the panel away, as a click outside it does.
    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: panel.hide()
    }

    // The panel's frame: rounded, with a hairline and a soft shadow, so it
    // stands apart from a window of the same colour behind it.
    D.PopupSurface {
        id: frame
        objectName: "panelFrame"
        anchors.fill: parent
        anchors.margins: panel.shadowMargin
        radius: panel.clearSurround ? 12 : 0
        shadowBlur: panel.clearSurround ? 14 : 0
    }

    HUDContent {
        id: content
        objectName: "hudContent"
        x: panel.shadowMargin + 14
        y: panel.shadowMargin + 14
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
            panel.hide()
        }
        function onQuitRequested() { Qt.quit() }
    }
}
