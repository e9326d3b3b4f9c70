import QtQuick
import QtQuick.Layouts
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

    RowLayout {
        anchors.fill: parent
        spacing: 0

        UninstallListPane {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 420
            model: view.model
        }
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: D.Palette.line
        }
        UninstallDetailPane {
            Layout.preferredWidth: 348
            Layout.minimumWidth: 348
            Layout.fillHeight: true
            model: view.model
        }
    }
}
