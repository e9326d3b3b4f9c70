import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.BigForgotten

// The Big & Forgotten Files screen: the header row (views, name filter,
// Scan, Refresh or Stop), the access and last-opened banners, the notice,
// the filter card, the view tiles, and the list with the review panel
// beside it. Every text and decision comes from the screen model; the
// store does the work.
D.Screen {
    id: view

    property QtObject store

    readonly property BigForgottenScreenModel model: BigForgottenScreenModel {
        store: view.store
    }

    phase: D.Phases.ready()

    Component.onCompleted: model.appeared()
    Component.onDestruction: model.left()

    // The space bar previews the first ticked file while the screen is up.
    SpaceKeyCatcher {
        objectName: "spaceKeyCatcher"
        visible: false
        onSpacePressed: view.model.previewFirstTicked()
    }

    Shortcut {
        objectName: "revealShortcut"
        sequences: ["Ctrl+R"]
        enabled: view.model.revealEnabled
        onActivated: view.model.reveal()
    }
    // The search field keeps its own editing keys.
    Shortcut {
        objectName: "undoShortcut"
        sequences: ["Ctrl+Z"]
        enabled: view.model.undoEnabled && !search.activeFocus
        onActivated: view.model.undo()
    }
    Shortcut {
        objectName: "reviewShortcut"
        sequences: ["Ctrl+Backspace"]
        enabled: view.model.reviewEnabled && !search.activeFocus
        onActivated: view.model.review()
    }

    // The header row: the views, the name filter and the primary button.
    RowLayout {
        objectName: "bigfilesHeader"
        Layout.fillWidth: true
        spacing: 10
        D.SegmentedPicker {
            objectName: "bigfiles.viewPicker"
            Layout.preferredWidth: 3 * 88
            implicitHeight: 24
            labels: view.model.viewTitles
            current: view.model.viewIndex
            segmentPrefix: "segment."
            onPicked: (index) => view.model.pickView(index)
        }
        Item { Layout.fillWidth: true }
        TextField {
            id: search
            objectName: "bigfiles.search"
            Layout.preferredWidth: 220
            placeholderText: view.model.text.searchPrompt
            font: D.Fonts.system(12.5)
            color: D.Palette.text
            placeholderTextColor: D.Palette.textTertiary
            selectionColor: D.Palette.accent
            leftPadding: 26
            Accessible.name: view.model.text.searchPrompt
            background: Rectangle {
                implicitHeight: 28
                radius: 7
                color: D.Palette.card
                border.width: 1
                border.color: search.activeFocus ? D.Palette.accent : D.Palette.stroke
                D.Glyph {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "magnifyingglass"
                    size: 12
                    color: D.Palette.textTertiary
                }
            }
            text: view.model.nameContains
            onTextEdited: view.model.search(text)
        }
        D.QuietButtonStyle {
            // The space bar previews on this screen: Return presses.
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            objectName: "Stop"
            visible: view.model.primaryIsStop
            text: view.model.primaryTitle
            Accessible.name: text
            onClicked: view.model.stop()
        }
        D.FilledButtonStyle {
            // The space bar previews on this screen: Return presses.
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            objectName: view.model.primaryTitle
            visible: !view.model.primaryIsStop
            primary: true
            text: view.model.primaryTitle
            Accessible.name: text
            onClicked: view.model.scan()
        }
    }

    // Full Disk Access is known to be off.
    ColumnLayout {
        objectName: "bigfilesAccess"
        visible: view.model.showsAccessBanner
        Layout.fillWidth: true
        spacing: 8
        D.Banner {
            objectName: "bigfiles.fdaBanner"
            kind: "warning"
            text: view.model.text.accessBanner
        }
        RowLayout {
            spacing: 8
            D.QuietButtonStyle {
                // The space bar previews on this screen: Return presses.
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                objectName: "openPrivacySettings"
                visible: view.model.showsOpenPrivacySettings
                text: view.model.text.openPrivacySettings
                Accessible.name: text
                onClicked: view.model.openPrivacySettings()
            }
            D.QuietButtonStyle {
                // The space bar previews on this screen: Return presses.
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                objectName: "scanAgain"
                text: view.model.text.scanAgain
                Accessible.name: text
                onClicked: view.model.scanAgain()
            }
        }
    }

    D.Banner {
        objectName: "bigfiles.lastOpenedBanner"
        visible: view.model.showsLastOpenedBanner
        kind: "info"
        text: view.model.text.lastOpenedBanner
    }

    D.PlumToast {
        objectName: "bigfilesNotice"
        visible: view.model.notice !== ""
        text: view.model.notice
    }

    // The filter card.
    D.Card {
        objectName: "bigfilesFilters"
        padding: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                MenuPicker {
                    objectName: "bigfiles.scopePicker"
                    maximumWidth: 280
                    label: view.model.text.scope
                    entries: view.model.scopes.map(scope => scope.name)
                    disabled: view.model.scopes.map((scope, index) => scope.enabled ? -1 : index)
                    current: view.model.scopes.findIndex(scope => scope.current)
                    currentTitle: view.model.scopeTitle
                    onPicked: (index) => view.model.chooseScope(index)
                }
                D.QuietButtonStyle {
                    // The space bar previews on this screen: Return presses.
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    objectName: "chooseFolder"
                    text: view.model.text.chooseFolder
                    Accessible.name: text
                    onClicked: folderPanel.active = true
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "bigfilesCounting"
                    visible: view.model.counting
                    text: view.model.countingText
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                }
                D.Pill {
                    objectName: "bigfilesPartial"
                    visible: view.model.showsPartial
                    text: view.model.text.partial
                    tone: "warn"
                }
                D.Pill {
                    objectName: "bigfilesUnreadable"
                    visible: view.model.showsUnreadable
                    text: view.model.text.unreadable
                    tone: "warn"
                }
                Text {
                    objectName: "bigfilesResults"
                    Layout.maximumWidth: 360
                    visible: text !== ""
                    text: view.model.resultsLine
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                    elide: Text.ElideRight
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                MenuPicker {
                    objectName: "bigfiles.sizePicker"
                    maximumWidth: 180
                    label: view.model.text.size
                    entries: view.model.sizeEntries
                    current: view.model.sizeIndex
                    onPicked: (index) => view.model.pickSize(index)
                }
                MenuPicker {
                    objectName: "bigfiles.agePicker"
                    label: view.model.text.age
                    entries: view.model.ageEntries
                    current: view.model.ageIndex
                    onPicked: (index) => view.model.pickAge(index)
                }
                CheckLine {
                    objectName: "bigfiles.cloudOnly"
                    text: view.model.text.cloudOnly
                    checked: view.model.showCloudOnly
                    onToggled: view.model.setShowCloudOnly(!checked)
                }
                Item { Layout.fillWidth: true }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                MenuPicker {
                    objectName: "bigfiles.kindPicker"
                    label: view.model.text.kind
                    entries: view.model.kindEntries
                    current: view.model.kindIndex
                    onPicked: (index) => view.model.pickKind(index)
                }
                MenuPicker {
                    objectName: "bigfiles.locationPicker"
                    maximumWidth: 180
                    label: view.model.text.location
                    entries: view.model.locationEntries
                    current: view.model.locationIndex
                    onPicked: (index) => view.model.pickLocation(index)
                }
                CheckLine {
                    objectName: "bigfiles.hideUnindexed"
                    text: view.model.text.hideUnindexed
                    checked: view.model.hideUnindexed
                    onToggled: view.model.setHideUnindexed(!checked)
                }
                D.QuietButtonStyle {
                    // The space bar previews on this screen: Return presses.
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    objectName: "clearFilters"
                    visible: view.model.showsClearFilters
                    text: view.model.text.clearFilters
                    Accessible.name: text
                    onClicked: view.model.clearFilters()
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    // The tiles: Big, Forgotten, Both.
    RowLayout {
        objectName: "bigfilesTiles"
        Layout.fillWidth: true
        spacing: 14
        Repeater {
            model: view.model.tiles
            ViewTile {
                required property var modelData
                required property int index
                title: modelData.title
                bytes: modelData.bytes
                count: modelData.count
                spoken: modelData.spoken
                selected: modelData.selected
                onPicked: view.model.pickView(index)
            }
        }
    }

    // The list, and the review beside it.
    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        D.FlushCard {
            id: listCard
            objectName: "bigfilesList"
            Layout.fillWidth: true
            // Its width is what the review leaves, never what its content asks.
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignTop

            // The selection and the actions share a line where they fit (the
            // review beside a small window leaves less), else the actions
            // take a line of their own under the selection.
            GridLayout {
                objectName: "bigfilesListHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 11
                Layout.bottomMargin: 11
                columns: listCard.width - 30 >= selectionLine.implicitWidth + columnSpacing + actionLine.implicitWidth
                         ? 2 : 1
                columnSpacing: 10
                rowSpacing: 8

                RowLayout {
                    id: selectionLine
                    Layout.fillWidth: true
                    spacing: 10
                    D.ZiveCheckbox {
                        id: selectAll
                        objectName: "selectAll"
                        enabled: view.model.selectAllEnabled
                        checkState: view.model.selectAllState
                        label: view.model.text.selectAll
                        onClicked: view.model.selectAll()
                        // The screen's space bar previews a file: Return ticks.
                        Keys.onReturnPressed: view.model.selectAll()
                        Keys.onEnterPressed: view.model.selectAll()
                        HoverHandler { id: selectAllHover }
                        D.ToolTipStyle {
                            text: view.model.selectAllTip
                            visible: selectAllHover.hovered
                        }
                    }
                    Text {
                        text: view.model.text.selectAll
                        font: D.Fonts.qelBody
                        color: D.Palette.textSecond
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "selectedCount"
                        text: view.model.selectedText
                        font: D.Fonts.system(12.5, Font.DemiBold)
                        color: D.Palette.text
                    }
                    D.Pill {
                        objectName: "selectedBytes"
                        text: view.model.selectedBytes
                        tone: "neutral"
                    }
                    Item { Layout.fillWidth: true }
                }
                RowLayout {
                    id: actionLine
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    spacing: 10
                    D.QuietButtonStyle {
                        // The space bar previews on this screen: Return presses.
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        objectName: "Reveal in Finder"
                        text: view.model.text.reveal
                        enabled: view.model.revealEnabled
                        Accessible.name: text
                        onClicked: view.model.reveal()
                    }
                    D.QuietButtonStyle {
                        // The space bar previews on this screen: Return presses.
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        objectName: "Reveal in Trash"
                        visible: view.model.showsRevealInTrash
                        text: view.model.text.revealInTrash
                        Accessible.name: text
                        onClicked: view.model.revealInTrash()
                    }
                    D.QuietButtonStyle {
                        // The space bar previews on this screen: Return presses.
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        objectName: "Undo"
                        text: view.model.text.undo
                        enabled: view.model.undoEnabled
                        Accessible.name: text
                        onClicked: view.model.undo()
                    }
                    D.QuietButtonStyle {
                        // The space bar previews on this screen: Return presses.
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        objectName: "Review"
                        text: view.model.text.review
                        enabled: view.model.reviewEnabled
                        Accessible.name: text
                        onClicked: view.model.review()
                    }
                    D.FilledButtonStyle {
                        // The space bar previews on this screen: Return presses.
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        objectName: "Move to Trash"
                        text: view.model.text.move
                        symbol: "trash"
                        tint: D.Palette.destructiveFill
                        foreground: D.Palette.destructiveLabel
                        enabled: view.model.moveEnabled
                        Accessible.name: text
                        onClicked: view.model.move()
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: D.Palette.strokeFaint
            }

            D.StateMessage {
                objectName: "bigfilesEmpty"
                visible: view.model.showsEmptyState
                Layout.fillWidth: true
                Layout.margins: 15
                symbol: view.model.emptySymbol
                title: view.model.emptyTitle
                detail: view.model.emptyDetail
                action: view.model.emptyActionTitle === "" ? null
                        : { title: view.model.emptyActionTitle, run: () => view.model.emptyAction() }
            }

            // Only the rows in view are built, however many files there are.
            ListView {
                id: rows
                objectName: "bigfilesRows"
                visible: count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, Math.max(400, view.height - 140))
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: true
                ScrollBar.vertical: ScrollBar {
                    policy: rows.contentHeight > rows.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }
                model: view.model.rows
                delegate: BigForgottenRow {
                    width: ListView.view ? ListView.view.width : 0
                    screen: view.model
                }
            }
        }

        ReviewPanel {
            objectName: "bigfilesReview"
            visible: view.model.showsReview
            Layout.alignment: Qt.AlignTop
            model: view.model
        }
    }

    // "Choose Folder…": made when asked for, opening at the home folder.
    Loader {
        id: folderPanel
        objectName: "folderPanel"
        active: false
        visible: false
        sourceComponent: FolderDialog {
            currentFolder: view.model.homeUrl()
            onAccepted: {
                view.model.chooseFolderAt(selectedFolder)
                folderPanel.active = false
            }
            onRejected: folderPanel.active = false
        }
        onLoaded: item.open()
    }
}
