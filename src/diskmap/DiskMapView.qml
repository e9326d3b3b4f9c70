import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.DiskMap

// The Disk Map screen: the header row with the Map picker (and, for the
// Folder pane, the View picker), always within reach, over the Folder pane
// or the Whole disk pane. `store` is the application state, which reaches
// both stores.
Rectangle {
    id: screen

    property var store
    readonly property DiskMapScreenModel model: DiskMapScreenModel {
        folder: screen.store ? screen.store.folderMap : null
        wholeDisk: screen.store ? screen.store.analyze : null
        // A row shown from another feature opens the Whole disk pane.
        Component.onCompleted: if (screen.store && screen.store.takeDiskMapPane) pane = screen.store.takeDiskMapPane()
    }

    color: D.Palette.windowBG

    // Segments of 88 points, 2 apart, inside a 2-point rim.
    function pickerWidth(labels) {
        return labels.length * 90 + 2
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "diskMapHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            spacing: 10
            // The design's picker: Tab reaches it, the arrows pick.
            D.SegmentedPicker {
                objectName: "mapPicker"
                implicitWidth: screen.pickerWidth(labels)
                implicitHeight: 28
                labels: screen.model.paneTitles
                current: screen.model.panes.indexOf(screen.model.pane)
                segmentPrefix: "segment."
                Accessible.name: screen.model.mapLabel
                onPicked: (index) => screen.model.pane = screen.model.panes[index]
            }
            Item { Layout.fillWidth: true }
            D.SegmentedPicker {
                objectName: "viewPicker"
                visible: screen.model.pane === "folder"
                implicitWidth: screen.pickerWidth(labels)
                implicitHeight: 28
                labels: screen.model.modeTitles
                current: screen.model.modes.indexOf(screen.model.mode)
                segmentPrefix: "segment."
                Accessible.name: screen.model.viewLabel
                onPicked: (index) => screen.model.mode = screen.model.modes[index]
            }
        }

        Loader {
            objectName: "paneLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: screen.model.pane === "wholeDisk" ? wholeDiskPane : folderPane
        }
    }

    Component {
        id: folderPane
        AnalyzeView { model: screen.model }
    }

    Component {
        id: wholeDiskPane
        SpaceMapView { store: screen.model.wholeDisk }
    }
}
