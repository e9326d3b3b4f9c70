import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Settings

// The Settings window: four tabs over the application state. The selected
// tab is the application state's, so another part of the program can choose
// it before opening the window.
Window {
    id: window

    // The application state (AppState).
    required property QtObject appState
    readonly property SettingsModel model: settings

    // F1 or Ctrl+?: Help on its welcome topic (the window director opens it).
    signal helpRequested()

    width: 520
    height: 560
    minimumWidth: 520
    maximumWidth: 520
    minimumHeight: 560
    maximumHeight: 560
    title: settings.text.windowTitle
    color: D.Palette.windowBG

    SettingsModel {
        id: settings
        objectName: "settingsModel"
        statusStore: window.appState ? window.appState.storeFor("status") : null
        ziveVersion: window.appState ? window.appState.ziveVersion : ""
        hasZiveVersion: window.appState ? window.appState.hasZiveVersion : false
        isZiveInstalled: window.appState ? window.appState.isZiveInstalled : false
        fullDiskAccess: window.appState ? window.appState.fullDiskAccessName : "unknown"
        hasDownloadsDesktopAccess: window.appState ? window.appState.hasDownloadsDesktopAccess : false
        onBootstrapRequested: window.appState.requestBootstrap()
    }

    Shortcut {
        sequences: ["F1", "Ctrl+?"]
        onActivated: window.helpRequested()
    }
    // Escape and Ctrl+W close the window, as its close button does.
    Shortcut {
        sequences: [StandardKey.Cancel, StandardKey.Close]
        onActivated: window.close()
    }

    readonly property int tabIndex: {
        const name = window.appState ? window.appState.settingsTab : "general"
        for (let i = 0; i < settings.tabs.length; ++i) {
            if (settings.tabs[i].name === name)
                return i
        }
        return 0
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The tab bar.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 62
            color: D.Palette.card

            Row {
                anchors.centerIn: parent
                spacing: 4

                Repeater {
                    id: tabs
                    model: settings.tabs

                    delegate: Rectangle {
                        id: tab
                        required property var modelData
                        required property int index
                        readonly property bool selected: index === window.tabIndex

                        objectName: "tab." + modelData.name
                        width: Math.max(78, label.implicitWidth + 16)
                        height: 50
                        radius: 7
                        color: selected ? D.Palette.hover : D.Palette.card
                        // Each tab is a stop of the keyboard: Space or Return
                        // picks it, the arrows pick its neighbours.
                        activeFocusOnTab: true
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.title
                        Accessible.selected: selected
                        Accessible.onPressAction: pick()
                        Keys.onSpacePressed: pick()
                        Keys.onReturnPressed: pick()
                        Keys.onEnterPressed: pick()
                        Keys.onLeftPressed: neighbour(-1)
                        Keys.onRightPressed: neighbour(1)

                        function pick() { window.appState.selectSettingsTab(modelData.name) }
                        function neighbour(step) {
                            const next = tabs.itemAt(index + step)
                            if (next) {
                                next.forceActiveFocus(Qt.TabFocusReason)
                                next.pick()
                            }
                        }

                        Column {
                            anchors.centerIn: parent
                            spacing: 3
                            D.Glyph {
                                anchors.horizontalCenter: parent.horizontalCenter
                                symbol: tab.modelData.symbol
                                size: 18
                                color: tab.selected ? D.Palette.accent : D.Palette.textSecond
                            }
                            Text {
                                id: label
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tab.modelData.title
                                font: D.Fonts.system(11, Font.Medium)
                                color: tab.selected ? D.Palette.accent : D.Palette.textSecond
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: tab.pick()
                        }
                        D.FocusRing { objectName: "tabFocusRing"; controlRadius: 7 }
                    }
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: D.Palette.line
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: window.tabIndex

            // General.
            Item {
                objectName: "pane.general"
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 12

                    SettingsCaption { text: settings.text.generalIntro }
                    SettingsGroup {
                        SettingsRow {
                            label: settings.text.showInMenuBar
                            Item { Layout.fillWidth: true }
                            D.SwitchStyle {
                                objectName: "menuBarToggle"
                                Accessible.name: settings.text.showInMenuBar
                                checked: settings.showMenuBarHUD
                                onToggled: settings.showMenuBarHUD = checked
                            }
                        }
                    }
                    SettingsGroup {
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            SettingsRow {
                                label: settings.text.statusRefresh
                                Text {
                                    text: settings.text.sliderMinimum
                                    font: D.Fonts.qelCaption
                                    color: D.Palette.textSecond
                                }
                                D.SliderStyle {
                                    id: slider
                                    objectName: "intervalSlider"
                                    Layout.fillWidth: true
                                    from: 1
                                    to: 10
                                    stepSize: 1
                                    snapMode: Slider.SnapAlways
                                    Accessible.name: settings.text.statusRefresh
                                    value: settings.statusInterval
                                    // Only the user's moves store and push a value.
                                    onMoved: settings.moveStatusInterval(value)
                                }
                                Text {
                                    text: settings.text.sliderMaximum
                                    font: D.Fonts.qelCaption
                                    color: D.Palette.textSecond
                                }
                            }
                            SettingsCaption {
                                objectName: "intervalLine"
                                text: settings.intervalLine
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }

            // Cleanup Engine.
            Item {
                objectName: "pane.cleanupEngine"
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 12

                    SettingsCaption { text: settings.text.engineIntro }
                    SettingsGroup {
                        SettingsRow {
                            label: settings.text.versionLabel
                            Text {
                                objectName: "versionLine"
                                text: settings.versionLine
                                font: D.Fonts.qelBody
                                color: settings.versionKnown ? D.Palette.text : D.Palette.orange
                            }
                            D.Pill {
                                objectName: "installedPill"
                                visible: settings.showsInstalledPill
                                text: settings.text.installedPill
                                tone: "ok"
                            }
                            Item { Layout.fillWidth: true }
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: D.Palette.line }
                        SettingsRow {
                            label: settings.text.locationLabel
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: Math.max(location.implicitHeight, hidden.implicitHeight)
                                TextMetrics {
                                    id: metrics
                                    font: D.Fonts.qelMono
                                    text: settings.locationText
                                    elide: Qt.ElideMiddle
                                    elideWidth: location.width
                                }
                                // Selectable; truncated in the middle until it is selected.
                                TextInput {
                                    id: location
                                    objectName: "locationText"
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: settings.showsPath
                                    readOnly: true
                                    selectByMouse: true
                                    clip: true
                                    text: activeFocus ? settings.locationText : metrics.elidedText
                                    font: D.Fonts.qelMono
                                    color: D.Palette.text
                                    selectionColor: D.Palette.accent
                                }
                                Text {
                                    id: hidden
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !settings.showsPath
                                    text: settings.text.hiddenByDefault
                                    font: D.Fonts.qelBody
                                    color: D.Palette.textTertiary
                                }
                            }
                            SettingsButton {
                                objectName: "pathButton"
                                text: settings.pathButton
                                onClicked: settings.togglePath()
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        SettingsButton {
                            objectName: "chooseButton"
                            text: settings.text.choose
                            onClicked: chooser.active = true
                        }
                        SettingsButton {
                            objectName: "useDetectedButton"
                            text: settings.text.useDetected
                            enabled: settings.canUseDetected
                            onClicked: settings.useDetected()
                        }
                    }
                    D.Paragraph {
                        objectName: "chooserRefusal"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: settings.chooserRefusal
                        font: D.Fonts.qelCaption
                        color: D.Palette.orange
                    }
                    SettingsCaption { text: settings.text.diskVerificationNote }
                    SettingsCaption { text: settings.text.engineUntouchedNote }
                    Item { Layout.fillHeight: true }
                }
            }

            // Permissions.
            Item {
                objectName: "pane.permissions"
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 12

                    SettingsCaption { text: settings.text.permissionsIntro }
                    SettingsGroup {
                        SettingsRow {
                            label: settings.text.fullDiskAccessLabel
                            Item { Layout.fillWidth: true }
                            D.Pill {
                                objectName: "fullDiskAccessPill"
                                text: settings.fullDiskAccessPill
                                tone: settings.fullDiskAccessTone
                            }
                        }
                        SettingsCaption { text: settings.text.fullDiskAccessNeed }
                        SettingsCaption { text: settings.text.fullDiskAccessWhere }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: D.Palette.line }
                        SettingsRow {
                            label: settings.text.downloadsDesktopLabel
                            Item { Layout.fillWidth: true }
                            D.Pill {
                                objectName: "downloadsPill"
                                text: settings.downloadsDesktopPill
                                tone: settings.downloadsDesktopTone
                            }
                        }
                        SettingsCaption { text: settings.text.downloadsDesktopNote }
                    }
                    // One row of four: compact, as the platform's default
                    // push buttons are, so the row fits the fixed width.
                    RowLayout {
                        objectName: "permissionButtons"
                        spacing: 6
                        SettingsButton {
                            objectName: "openPrivacySettingsButton"
                            visible: settings.opensSystemSettings
                            text: settings.text.openPrivacySettings
                            onClicked: settings.openPrivacySettings()
                        }
                        SettingsButton {
                            objectName: "openFilesAndFoldersButton"
                            visible: settings.opensSystemSettings
                            text: settings.text.openFilesAndFolders
                            onClicked: settings.openFilesAndFolders()
                        }
                        SettingsButton {
                            objectName: "recheckButton"
                            text: settings.text.recheck
                            onClicked: window.appState.recheckSystemAccess()
                        }
                        SettingsButton {
                            objectName: "settings.showSetupAgain"
                            Accessible.name: text
                            text: settings.text.showSetupAgain
                            onClicked: window.appState.showSetupAgain()
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }

            // Storage Alerts: the one place the drive-health settings pane
            // plugs in. It fills the tab without the other panes' padding
            // and takes the storage-health store; until that pane exists
            // (an empty source) the tab shows its title only.
            Item {
                objectName: "pane.storageAlerts"
                Loader {
                    id: storageAlerts
                    objectName: "storageAlertsPane"
                    anchors.fill: parent
                    active: settings.storageAlertsPane.toString() !== ""
                    Component.onCompleted: {
                        if (active)
                            setSource(settings.storageAlertsPane,
                                      { store: window.appState ? window.appState.storeFor("driveHealth") : null })
                    }
                }
                Text {
                    objectName: "storageAlertsTitle"
                    anchors.centerIn: parent
                    visible: !storageAlerts.active
                    text: settings.text.storageAlertsTitle
                    font: D.Fonts.system(17, Font.DemiBold)
                    color: D.Palette.textTertiary
                }
            }
        }
    }

    // The engine chooser, made each time it is asked for.
    Loader {
        id: chooser
        active: false
        sourceComponent: FileDialog {
            fileMode: FileDialog.OpenFile
            // Starts on the stored engine, when one is stored.
            selectedFile: settings.storedEngineFile
            onAccepted: {
                settings.chooseEngine(selectedFile)
                chooser.active = false
            }
            onRejected: chooser.active = false
        }
        onLoaded: item.open()
    }
}
