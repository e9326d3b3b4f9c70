import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// The main window's content: the Full Disk Access onboarding in place of
// everything, or the sidebar beside the detail, which shows the engine setup
// screen while the engine is missing and the selected screen otherwise.
Item {
    id: root
    objectName: "rootView"

    required property AppState app
    readonly property string windowTitle: rootModel.showsOnboarding ? ShellText.appMenu : rootModel.title

    RootModel {
        id: rootModel
        app: root.app
    }

    Loader {
        objectName: "onboardingLoader"
        anchors.fill: parent
        active: rootModel.showsOnboarding
        sourceComponent: FullDiskAccessOnboarding { app: root.app }
    }

    SplitView {
        id: split
        objectName: "root.split"
        anchors.fill: parent
        visible: !rootModel.showsOnboarding
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: D.Palette.stroke
        }

        // The sidebar keeps its one width.
        SidebarView {
            objectName: "sidebar"
            SplitView.preferredWidth: 236
            SplitView.minimumWidth: 236
            SplitView.maximumWidth: 236
            app: root.app
        }

        Rectangle {
            id: detail
            objectName: "detail"
            SplitView.fillWidth: true
            color: D.Palette.windowBG

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                // The title and subtitle travel with the detail, whatever it shows.
                Rectangle {
                    objectName: "detailHeader"
                    Layout.fillWidth: true
                    implicitHeight: headerColumn.implicitHeight + 24
                    color: D.Palette.windowBG

                    ColumnLayout {
                        id: headerColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 24
                        anchors.rightMargin: 24
                        spacing: 1
                        Text {
                            objectName: "detailTitle"
                            text: rootModel.title
                            font: D.Fonts.system(15, Font.DemiBold)
                            color: D.Palette.text
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "detailSubtitle"
                            text: rootModel.subtitle
                            visible: text !== ""
                            font: D.Fonts.qelCaption
                            color: D.Palette.textSecond
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: D.Palette.stroke
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    // Made only while the engine is missing: a start with the
                    // engine in place builds the screen it shows and no other.
                    Loader {
                        anchors.fill: parent
                        active: rootModel.showsSetup
                        sourceComponent: ZiveMissingView {
                            objectName: "setupScreen"
                            app: root.app
                        }
                    }

                    // The selected feature's screen, built with the store the
                    // application state owns for it; none while the setup
                    // screen is up, so nothing works beneath it.
                    Loader {
                        id: screenLoader
                        objectName: "screenLoader"
                        anchors.fill: parent
                        readonly property bool wanted: !rootModel.showsSetup && rootModel.hasScreen
                        readonly property url wantedScreen: rootModel.screen
                        readonly property QtObject wantedStore: rootModel.store
                        // The screen and its store change together: both are read
                        // from the model at once, so a screen is never made with the
                        // store of the feature selected before.
                        function reload() {
                            if (wanted && rootModel.store)
                                setSource(rootModel.screen, { store: rootModel.store })
                            else
                                source = ""
                        }
                        onWantedChanged: Qt.callLater(reload)
                        onWantedScreenChanged: Qt.callLater(reload)
                        onWantedStoreChanged: Qt.callLater(reload)
                        Component.onCompleted: reload()
                        // A screen that shows the access state follows it.
                        onLoaded: {
                            if ("fullDiskAccessDenied" in item)
                                item.fullDiskAccessDenied = Qt.binding(() => rootModel.fullDiskAccessDenied)
                        }
                    }

                    FeatureTitleView {
                        objectName: "featureTitleView"
                        anchors.fill: parent
                        visible: !rootModel.showsSetup && !rootModel.hasScreen
                        title: rootModel.title
                    }
                }
            }
        }
    }
}
