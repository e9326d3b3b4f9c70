import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import Larkspan.Design as D
import Larkspan.Duplicates

// The Duplicates screen: the header row with Scan, Rescan or Stop Scan, the
// banners, and the pane of the phase (ready, scanning, empty, results) over
// the footer, with the undo toast along the bottom and the move confirmation
// over it all. Texts and decisions come from the screen model; this file
// lays them out.
Rectangle {
    id: view

    property DuplicatesStore store
    readonly property DuplicatesScreenModel model: DuplicatesScreenModel { store: view.store }
    // Focus of the last-copy alert box in the side panel.
    property bool guardFocused: false
    // The skipped-files popover of the summary.
    property bool skippedOpen: false
    // The width a wrapping line of the scrolled column takes.
    readonly property real room: Math.max(0, width - 48)
    // The side panel beside the results: 388 wide while the list keeps 360;
    // a narrower screen takes from the list first, then from the panel.
    readonly property real panelWidth: Math.max(320, Math.min(388, room - 14 - 360))
    // What the panel leaves the results' list column.
    readonly property real listRoom: view.model.showsPanel ? Math.max(0, room - 14 - panelWidth) : room

    color: D.Palette.windowBG

    Component.onCompleted: model.appeared()

    // Focus follows the alert: into its box when one is raised, out when
    // it is gone (not when the screen first shows).
    readonly property string guardPath: model.guardPath
    onGuardPathChanged: guardFocused = guardPath !== ""

    onSkippedOpenChanged: skippedOpen ? skippedPopover.open() : skippedPopover.close()
    readonly property bool sheetPresented: model.sheetPresented
    onSheetPresentedChanged: sheetPresented ? sheet.open() : sheet.close()

    function pickFolder() {
        chooser.active = true
    }

    Shortcut {
        objectName: "duplicates.stopKey"
        sequence: "Ctrl+."
        enabled: view.model.scanning
        onActivated: view.model.stopScan()
    }
    Shortcut {
        objectName: "duplicates.scanKey"
        sequence: "Ctrl+Shift+R"
        enabled: !view.model.scanning && view.model.scanEnabled
        onActivated: view.model.scan()
    }
    // Popups close on Escape themselves; the sheet cancels through its own.
    Shortcut {
        objectName: "duplicates.escapeKey"
        sequence: "Escape"
        enabled: !view.skippedOpen && !view.sheetPresented && !chooser.active && !groupPanel.choosingFolder
        onActivated: view.model.escape()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header row: what a toolbar holds elsewhere.
        RowLayout {
            objectName: "duplicates.header"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            spacing: 10
            Item { Layout.fillWidth: true }
            SearchField {
                id: search
                objectName: "duplicates.search"
                model: view.model
            }
            D.QuietButtonStyle {
                objectName: "duplicates.stop"
                visible: view.model.scanning
                text: view.model.text.stop
                symbol: "stop.fill"
                Accessible.name: text
                onClicked: view.model.stopScan()
            }
            D.QuietButtonStyle {
                objectName: "duplicates.scan"
                visible: !view.model.scanning
                enabled: view.model.scanEnabled
                text: view.model.scanTitle
                symbol: "arrow.clockwise"
                Accessible.name: text
                onClicked: view.model.scan()
            }
        }

        D.Screen {
            id: screen
            Layout.fillWidth: true
            Layout.fillHeight: true
            topPadding: 18
            phase: D.Phases.ready()

            // 1. The partial scan, and Scan Again.
            D.Banner {
                objectName: "duplicates.partialBanner"
                visible: view.model.partialBanner !== ""
                kind: "warning"
                text: view.model.partialBanner
            }
            D.QuietButtonStyle {
                objectName: "duplicates.scanAgain"
                visible: view.model.partialBanner !== ""
                text: view.model.text.scanAgain
                Accessible.name: text
                onClicked: view.model.scan()
            }
            // 2. Folders the scan could not read.
            D.Banner {
                objectName: "duplicates.unreadableBanner"
                visible: view.model.unreadableBanner !== ""
                kind: "warning"
                text: view.model.unreadableBanner
            }
            D.QuietButtonStyle {
                objectName: "duplicates.openPrivacySettings"
                visible: view.model.showsOpenPrivacySettings
                text: view.model.text.openPrivacySettings
                Accessible.name: text
                onClicked: view.model.openPrivacySettings()
            }
            // 3. The store's own line: the scan's or the last move's.
            D.Banner {
                objectName: "duplicates.storeBanner"
                visible: view.model.storeBanner !== ""
                kind: "warning"
                text: view.model.storeBanner
            }
            D.QuietButtonStyle {
                objectName: "duplicates.showDetails"
                visible: view.model.offersDetails
                text: view.model.text.showDetails
                Accessible.name: text
                onClicked: view.model.showDetails()
            }
            Repeater {
                model: view.model.changedNames
                delegate: Text {
                    required property string modelData
                    objectName: "duplicates.changedName"
                    Layout.preferredWidth: view.room
                    text: modelData
                    elide: Text.ElideMiddle
                    font: D.Fonts.qelCaption
                    color: D.Palette.text
                }
            }

            // The ready pane.
            ColumnLayout {
                objectName: "duplicates.ready"
                visible: view.model.pane === "ready"
                Layout.fillWidth: true
                spacing: 16

                PaneCard {
                    objectName: "duplicates.hero"
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            text: view.model.text.heroCaption
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: view.model.text.heroTitle
                            font: D.Fonts.system(22, Font.DemiBold)
                            color: D.Palette.text
                            elide: Text.ElideRight
                        }
                        D.Paragraph {
                            Layout.preferredWidth: view.room - 32
                            text: view.model.text.heroBody
                            font: D.Fonts.qelBody
                            color: D.Palette.textSecond
                        }
                        D.FilledButtonStyle {
                            objectName: "duplicates.scan.hero"
                            primary: true
                            enabled: view.model.scanEnabled
                            text: view.model.text.heroScan
                            Accessible.name: text
                            onClicked: view.model.scan()
                        }
                    }
                }
                ScopeSection {
                    objectName: "duplicates.scope"
                    model: view.model
                    onAddFolderAsked: view.pickFolder()
                }
                PaneCard {
                    objectName: "duplicates.alwaysSkipped"
                    padding: 14
                    spacing: 0
                    Text {
                        Layout.bottomMargin: 6
                        text: view.model.text.alwaysSkippedCaption
                        font: D.Fonts.qelCaption
                        color: D.Palette.textTertiary
                    }
                    Repeater {
                        model: view.model.text.alwaysSkipped
                        delegate: TitledRow {
                            required property var modelData
                            Layout.topMargin: 6
                            Layout.bottomMargin: 6
                            title: modelData.title
                            detail: modelData.detail
                        }
                    }
                }
            }

            // The scanning pane.
            PaneCard {
                objectName: "duplicates.scanning"
                visible: view.model.pane === "scanning"
                spacing: 12
                Text {
                    objectName: "duplicates.scanningCaption"
                    text: view.model.scanningCaption
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                }
                Text {
                    objectName: "duplicates.scanningFigure"
                    text: view.model.text.scanningFigure
                    font: D.Fonts.qelHero
                    color: D.Palette.accent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: view.model.scanningSpoken
                }
                Repeater {
                    model: view.model.stages
                    delegate: TitledRow {
                        required property var modelData
                        title: modelData.title
                        detail: modelData.detail
                    }
                }
                D.Paragraph {
                    Layout.preferredWidth: view.room - 32
                    text: view.model.text.scanningNote
                    font: D.Fonts.qelCaption
                    color: D.Palette.textSecond
                }
                ScopeSection {
                    model: view.model
                    onAddFolderAsked: view.pickFolder()
                }
            }

            // The empty state.
            ColumnLayout {
                objectName: "duplicates.empty"
                visible: view.model.pane === "empty"
                Layout.fillWidth: true
                spacing: 12
                D.StateMessage {
                    objectName: "duplicates.emptyMessage"
                    symbol: "doc.on.doc"
                    title: view.model.emptyTitle
                    action: ({ title: view.model.text.addFolder, run: function() { view.pickFolder() } })
                }
                Text {
                    objectName: "duplicates.checkedLine"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: view.model.checkedLine
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                    elide: Text.ElideRight
                }
            }

            // The results pane.
            RowLayout {
                objectName: "duplicates.results"
                visible: view.model.pane === "results"
                Layout.fillWidth: true
                spacing: 14

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 10

                    // The figure and the scope side by side while both fit
                    // the list's width; else the scope under the figure.
                    GridLayout {
                        id: summary
                        objectName: "duplicates.summary"
                        readonly property bool sideBySide:
                            summaryFigures.implicitWidth + summaryScope.implicitWidth + 2 * columnSpacing <= view.listRoom
                        visible: view.model.showsSummary
                        Layout.fillWidth: true
                        columns: sideBySide ? 3 : 1
                        columnSpacing: 12
                        rowSpacing: 8
                        ColumnLayout {
                            id: summaryFigures
                            Layout.alignment: Qt.AlignTop
                            spacing: 4
                            Text {
                                objectName: "duplicates.summaryCaption"
                                text: view.model.summaryCaption
                                font: D.Fonts.qelCaption
                                color: D.Palette.textTertiary
                            }
                            Text {
                                objectName: "duplicates.summaryFigure"
                                Layout.maximumWidth: view.listRoom
                                text: view.model.summaryFigure
                                font: D.Fonts.system(28, Font.DemiBold)
                                color: D.Palette.accent
                                elide: Text.ElideRight
                            }
                        }
                        Item {
                            visible: summary.sideBySide
                            Layout.fillWidth: true
                        }
                        ColumnLayout {
                            id: summaryScope
                            readonly property int edge: summary.sideBySide ? Qt.AlignRight : Qt.AlignLeft
                            Layout.alignment: Qt.AlignTop | edge
                            Layout.maximumWidth: summary.sideBySide ? Math.max(120, view.listRoom / 2) : view.listRoom
                            spacing: 4
                            Text {
                                objectName: "duplicates.summaryScope"
                                Layout.alignment: summaryScope.edge
                                Layout.maximumWidth: summaryScope.Layout.maximumWidth
                                text: view.model.summaryScope
                                font: D.Fonts.qelCaption
                                color: D.Palette.textSecond
                                elide: Text.ElideMiddle
                            }
                            RowLayout {
                                visible: view.model.scanTime !== ""
                                Layout.alignment: summaryScope.edge
                                spacing: 4
                                Text {
                                    objectName: "duplicates.scanTime"
                                    text: view.model.scanTime
                                    font: D.Fonts.qelCaption
                                    color: D.Palette.textSecond
                                }
                                AbstractButton {
                                    id: skippedButton
                                    objectName: "duplicates.whatWasSkipped"
                                    implicitWidth: skippedLabel.implicitWidth
                                    implicitHeight: skippedLabel.implicitHeight
                                    Accessible.role: Accessible.Button
                                    Accessible.name: view.model.text.whatWasSkipped
                                    contentItem: Text {
                                        id: skippedLabel
                                        text: view.model.text.whatWasSkipped
                                        font: D.Fonts.qelCaption
                                        color: D.Palette.accent
                                    }
                                    onClicked: view.skippedOpen = true

                                    D.FocusRing {
                                        shown: skippedButton.visualFocus
                                        radius: 5
                                    }

                                    Popup {
                                        id: skippedPopover
                                        objectName: "duplicates.skippedPopover"
                                        y: skippedButton.height + 6
                                        x: skippedButton.width - width
                                        padding: 12
                                        // Takes the keys, so Escape closes it.
                                        focus: true
                                        onClosed: view.skippedOpen = false
                                        background: D.PopupSurface {}
                                        contentItem: Column {
                                            spacing: 4
                                            Repeater {
                                                model: view.model.skippedLines
                                                delegate: Text {
                                                    required property string modelData
                                                    objectName: "duplicates.skippedLine"
                                                    text: modelData
                                                    font: D.Fonts.system(12.5)
                                                    color: D.Palette.text
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }

                    PaneCard {
                        objectName: "duplicates.success"
                        visible: view.model.hasOutcome
                        fill: "#2A1238"
                        outlined: false
                        SuccessLines {
                            model: view.model
                        }
                    }

                    ColumnLayout {
                        objectName: "duplicates.noMatches"
                        visible: view.model.noMatches !== ""
                        spacing: 8
                        Text {
                            objectName: "duplicates.noMatchesLine"
                            Layout.maximumWidth: view.listRoom
                            text: view.model.noMatches
                            font: D.Fonts.qelBody
                            color: D.Palette.text
                            elide: Text.ElideMiddle
                        }
                        D.QuietButtonStyle {
                            objectName: "duplicates.clearSearch"
                            text: view.model.text.clearSearch
                            Accessible.name: text
                            onClicked: view.model.clearSearch()
                        }
                    }
                    GroupTable {
                        objectName: "duplicates.groupTable"
                        visible: view.model.noMatches === ""
                        Layout.fillWidth: true
                        model: view.model
                        tallest: Math.max(240, view.height - 280)
                    }
                    DoneSection {
                        objectName: "duplicates.done"
                        visible: view.model.showsDone
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        model: view.model
                    }
                }

                PaneCard {
                    objectName: "duplicates.panel"
                    visible: view.model.showsPanel
                    Layout.fillWidth: false
                    Layout.preferredWidth: view.panelWidth
                    Layout.alignment: Qt.AlignTop
                    padding: 14
                    spacing: 10
                    fill: D.Palette.panel
                    outlined: false
                    GroupPanel {
                        id: groupPanel
                        store: view.store
                        guardFocused: view.guardFocused
                        room: view.panelWidth - 28
                    }
                }
            }
        }

        // The undo toast: the scrolled content ends above it.
        ToastBar {
            objectName: "duplicates.toast"
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.room
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            model: view.model
            keysEnabled: !search.activeFocus
        }

        DuplicatesFooter {
            objectName: "duplicates.footer"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            model: view.model
        }
    }

    // The move confirmation: Escape or any other way out cancels it.
    Popup {
        id: sheet
        objectName: "duplicates.sheet"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 460
        padding: 20
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        onClosed: view.model.dismissSheet()
        background: D.PopupSurface { radius: 12 }
        contentItem: SheetBody {
            objectName: "duplicates.sheetBody"
            model: view.model
        }
    }

    // The folder chooser, made each time it is asked for.
    Loader {
        id: chooser
        active: false
        sourceComponent: FolderDialog {
            objectName: "duplicates.folderChooser"
            title: view.model.text.chooserTitle
            acceptLabel: view.model.text.chooserTitle
            onAccepted: {
                view.model.addFolder(selectedFolder)
                chooser.active = false
            }
            onRejected: chooser.active = false
        }
        onLoaded: item.open()
    }
}
