import QtQuick
import Larkspan.Design as D
import Larkspan.Uninstall

// The Uninstall screen: the list pane (toolbar and application list) beside
// the detail pane of the focused application. Every text and decision comes
// from the screen model; this file lays them out.
Rectangle {
    id: view
    objectName: "uninstallScreen"

    property UninstallStore store
    // The application's Full Disk Access state, for the detail pane's notice.
    property bool fullDiskAccessDenied: false

    readonly property UninstallScreenModel model: UninstallScreenModel {
        objectName: "uninstallModel"
        store: view.store
        fullDiskAccessDenied: view.fullDiskAccessDenied
    }

    color: D.Palette.windowBG
    Component.onCompleted: model.appeared()

    // The detail pane keeps its width and is opaque; the list pane takes
    // what is left and clips, so the two never draw over each other at any
    // width the window allows (the list's columns give way inside it).
    UninstallListPane {
        anchors.left: parent.left
        anchors.right: divider.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true
        model: view.model
    }
    Rectangle {
        id: divider
        anchors.right: detail.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: D.Palette.line
    }
    Rectangle {
        id: detail
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 348
        color: D.Palette.windowBG

        UninstallDetailPane {
            anchors.fill: parent
            model: view.model
        }
    }
}
