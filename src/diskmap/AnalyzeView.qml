import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.DiskMap

// The Folder pane: the map card with its breadcrumbs and chart, the selected
// entry's card, the notices of the last move, and the folder's contents and
// largest files. Texts and decisions come from the screen model.
D.Screen {
    id: pane

    property DiskMapScreenModel model

    phase: model ? model.phase : D.Phases.idle()
    retryAction: function() { pane.model.retry() }

    Component.onCompleted: if (model) model.folderAppeared()

    // Over a list that scrolls, the wheel moves that list alone, also at its
    // ends: the page under it never moves with it. Elsewhere it moves the page.
    readonly property real wheelStep: 60
    function scrollList(list, wheel) {
        const delta = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * pane.wheelStep
        const last = list.originY + Math.max(0, list.contentHeight - list.height)
        list.contentY = Math.max(list.originY, Math.min(last, list.contentY - delta))
        wheel.accepted = true
    }

    // The map card.
    D.Card {
        objectName: "mapCard"
        padding: 16
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 13
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                D.QuietButtonStyle {
                    objectName: "backButton"
                    symbol: "chevron.left"
                    enabled: pane.model.backEnabled
                    Accessible.name: pane.model.backTitle
                    onClicked: pane.model.goBack()
                }
                Item {
                    id: crumbRow
                    objectName: "breadcrumbs"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    // The room the row leaves, whatever the path would need.
                    Layout.preferredWidth: 0
                    implicitHeight: crumbLine.implicitHeight
                    clip: true

                    // A path longer than the room gives up its first folders
                    // to "…", so the current folder stays in view (and every
                    // folder shown is whole, for the pointer and for Tab).
                    readonly property int firstShown: {
                        const count = crumbRepeater.count
                        const needs = []
                        for (let i = 0; i < count; ++i) {
                            const each = crumbRepeater.itemAt(i)
                            if (!each)
                                return 0
                            needs.push(each.need + crumbLine.spacing)
                        }
                        const from = (first) => needs.slice(first).reduce((sum, need) => sum + need, 0)
                        const room = crumbRow.width - folderGlyph.implicitWidth
                        if (from(0) <= room)
                            return 0
                        let first = count - 1
                        while (first > 1 && from(first - 1) + ellipsis.implicitWidth + crumbLine.spacing <= room)
                            --first
                        return first
                    }

                    Row {
                        id: crumbLine
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        D.Glyph {
                            id: folderGlyph
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "folder"
                            size: 11
                            color: D.Palette.textTertiary
                        }
                        Text {
                            id: ellipsis
                            objectName: "crumbsCut"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: crumbRow.firstShown > 0
                            text: "\u2026"
                            color: D.Palette.textTertiary
                            font: D.Fonts.system(12)
                        }
                        Repeater {
                            id: crumbRepeater
                            model: pane.model.breadcrumbs
                            delegate: Row {
                                id: crumb
                                required property var modelData
                                required property int index
                                // Its separator and its name, at most 180 wide.
                                readonly property real need: (index > 0 ? separator.implicitWidth + spacing : 0)
                                                             + crumbButton.width
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                visible: crumb.index >= crumbRow.firstShown
                                spacing: 4
                                Text {
                                    id: separator
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: crumb.index > 0
                                    text: "\u203A"
                                    color: D.Palette.textTertiary
                                    font: D.Fonts.system(12)
                                }
                                TextButton {
                                    id: crumbButton
                                    objectName: "crumb." + crumb.index
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, 180)
                                    text: crumb.modelData.name
                                    elide: Text.ElideMiddle
                                    font: D.Fonts.system(12, crumb.modelData.current ? Font.DemiBold : Font.Normal)
                                    color: crumb.modelData.current ? D.Palette.text : D.Palette.textSecond
                                    onClicked: pane.model.openCrumb(crumb.modelData.path)
                                }
                            }
                        }
                    }
                }
                Text {
                    objectName: "totalsLine"
                    Layout.leftMargin: 12
                    text: pane.model.totalsLine
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                }
            }
            Loader {
                objectName: "chartLoader"
                Layout.fillWidth: true
                Layout.preferredHeight: pane.model.mode === "list" ? (item ? item.implicitHeight : 0) : 322
                sourceComponent: pane.model.mode === "treemap" ? treemap
                               : pane.model.mode === "sunburst" ? sunburst : list
            }
        }
    }

    Component {
        id: treemap
        TreemapChart {
            objectName: "treemapChart"
            items: pane.model.chartItems
            selectedId: pane.model.selectedId
            canvas: D.Palette.track
            onOpened: (id) => pane.model.open(id)
        }
    }
    Component {
        id: sunburst
        SunburstChart {
            objectName: "sunburstChart"
            items: pane.model.chartItems
            onOpened: (id) => pane.model.open(id)
        }
    }
    Component {
        id: list
        ColumnLayout {
            objectName: "listRows"
            spacing: 8
            Repeater {
                model: pane.model.listRows
                delegate: RowLayout {
                    required property string name
                    required property double relative
                    required property string color
                    required property string sizeText
                    Layout.fillWidth: true
                    spacing: 10
                    Text {
                        Layout.preferredWidth: 190
                        text: parent.name
                        elide: Text.ElideMiddle
                        font: D.Fonts.qelRowTitle
                        color: D.Palette.text
                    }
                    D.ZiveBar {
                        Layout.fillWidth: true
                        implicitHeight: 8
                        value: parent.relative
                        color: D.Palette.named(parent.color)
                    }
                    Text {
                        Layout.preferredWidth: 78
                        horizontalAlignment: Text.AlignRight
                        text: parent.sizeText
                        font: D.Fonts.system(12, Font.DemiBold)
                        color: D.Palette.text
                    }
                }
            }
        }
    }

    // The selected entry.
    D.Card {
        objectName: "selectionCard"
        visible: pane.model.hasSelection
        padding: 16
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    objectName: "selectionName"
                    Layout.fillWidth: true
                    text: pane.model.selectionName
                    elide: Text.ElideMiddle
                    font: D.Fonts.qelRowTitle
                    color: D.Palette.text
                }
                TextEdit {
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: pane.model.selectionPath
                    font: D.Fonts.qelMono
                    color: D.Palette.textTertiary
                    clip: true
                }
                Text {
                    objectName: "refusalText"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: pane.model.refusalText
                    wrapMode: Text.WordWrap
                    font: D.Fonts.qelCaption
                    color: D.Palette.orange
                }
                Text {
                    objectName: "cloudWarning"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: pane.model.cloudWarning
                    wrapMode: Text.WordWrap
                    font: D.Fonts.qelCaption
                    color: D.Palette.orange
                }
            }
            Text {
                objectName: "selectionSize"
                Layout.leftMargin: 10
                text: pane.model.selectionSize
                font: D.Fonts.system(13, Font.DemiBold)
                color: D.Palette.text
            }
            D.FilledButtonStyle {
                objectName: "moveToTrash"
                visible: pane.model.offersTrash || pane.model.moveChecking
                enabled: pane.model.offersTrash
                text: pane.model.moveToTrashTitle
                tint: D.Palette.destructiveFill
                foreground: D.Palette.destructiveLabel
                Accessible.name: text
                onClicked: pane.model.requestTrash()
            }
        }
    }

    D.Banner {
        objectName: "trashFailureBanner"
        visible: pane.model.trashFailure !== ""
        kind: "warning"
        text: pane.model.trashFailure
    }

    D.PlumToast {
        objectName: "moveToast"
        visible: pane.model.lastResult !== ""
        text: pane.model.lastResult
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        // The folder's contents.
        // The two cards share the width by fixed preferences, not by what
        // their rows happen to hold: Contents takes what Largest Files (at
        // most 420) leaves.
        D.FlushCard {
            objectName: "contentsCard"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.preferredWidth: 460
            D.CardHeader {
                Layout.fillWidth: true
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 15
                Layout.bottomMargin: 11
                title: pane.model.contentsTitle
                symbol: "list.bullet"
                D.Pill { text: pane.model.clickToOpen; tone: "muted" }
            }
            D.StateMessage {
                visible: pane.model.entries.count === 0
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                symbol: "folder"
                title: pane.model.emptyContentsTitle
            }
            // Folders with thousands of entries scroll inside the card.
            ListView {
                id: contents
                objectName: "contentsList"
                visible: count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 640)
                interactive: contentHeight > height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: pane.model.entries
                // One Tab stop: the arrows move between the rows, and the
                // row they reach has the keyboard (the first, after a new
                // listing).
                activeFocusOnTab: count > 0
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                ScrollBar.vertical: ScrollBar { policy: contents.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
                MouseArea {
                    objectName: "contentsWheel"
                    parent: contents
                    anchors.fill: parent
                    z: 1
                    enabled: contents.interactive
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => pane.scrollList(contents, wheel)
                }
                delegate: D.ListRow {
                    id: entryRow
                    required property string name
                    required property string path
                    required property string shownPath
                    required property double relative
                    required property string color
                    required property string sizeText
                    required property bool isDir
                    required property bool cleanable
                    required property bool selected
                    required property int index
                    objectName: "entryRow." + index
                    width: contents.width
                    // The row the arrows reached: Return opens it, Space
                    // ticks it, the Menu key or Shift+F10 opens its menu.
                    Keys.onReturnPressed: pane.model.open(entryRow.path)
                    Keys.onEnterPressed: pane.model.open(entryRow.path)
                    Keys.onSpacePressed: pane.model.toggle(entryRow.path)
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                            rowMenu.popup(entryRow, 48, entryRow.height / 2)
                            event.accepted = true
                        }
                    }
                    Accessible.role: Accessible.ListItem
                    Accessible.name: entryRow.name
                    RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    D.ZiveCheckbox {
                        objectName: "entryCheck." + entryRow.index
                        label: entryRow.name
                        checkState: entryRow.selected ? "on" : "off"
                        onClicked: pane.model.toggle(entryRow.path)
                    }
                    Rectangle {
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 3.5
                        color: D.Palette.named(entryRow.color)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: entryRow.name
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font: D.Fonts.qelRowTitle
                            color: D.Palette.text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: entryRow.shownPath
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font: D.Fonts.qelMono
                            color: D.Palette.textTertiary
                        }
                    }
                    D.Pill {
                        visible: entryRow.cleanable
                        text: pane.model.cleanableTitle
                        tone: "warn"
                    }
                    D.ZiveBar {
                        Layout.preferredWidth: 110
                        implicitHeight: 4
                        value: entryRow.relative
                        color: D.Palette.named(entryRow.color)
                    }
                    Text {
                        Layout.preferredWidth: 70
                        horizontalAlignment: Text.AlignRight
                        text: entryRow.sizeText
                        font: D.Fonts.system(12.5, Font.DemiBold)
                        color: D.Palette.text
                    }
                    D.Glyph {
                        Layout.preferredWidth: 10
                        symbol: "chevron.right"
                        size: 10
                        opacity: entryRow.isDir ? 1 : 0
                        color: D.Palette.textTertiary
                    }
                    TapHandler {
                        acceptedButtons: Qt.LeftButton
                        onTapped: pane.model.open(entryRow.path)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: rowMenu.popup()
                    }
                    Menu {
                        id: rowMenu
                        MenuItem { text: pane.model.openTitle; onTriggered: pane.model.open(entryRow.path) }
                        MenuItem { text: pane.model.revealTitle; onTriggered: pane.model.reveal(entryRow.path) }
                    }
                    }
                }
            }
        }

        // The largest files.
        D.FlushCard {
            objectName: "largestFilesCard"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.preferredWidth: 340
            Layout.maximumWidth: 420
            D.CardHeader {
                Layout.fillWidth: true
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 15
                Layout.bottomMargin: 11
                title: pane.model.largestFilesTitle
                symbol: "doc"
            }
            D.StateMessage {
                visible: pane.model.largeFiles.count === 0
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                symbol: "doc"
                title: pane.model.noLargeFilesTitle
                detail: pane.model.noLargeFilesDetail
            }
            ListView {
                id: files
                objectName: "largeFilesList"
                visible: count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 640)
                interactive: contentHeight > height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: pane.model.largeFiles
                activeFocusOnTab: count > 0
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                ScrollBar.vertical: ScrollBar { policy: files.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
                MouseArea {
                    objectName: "largeFilesWheel"
                    parent: files
                    anchors.fill: parent
                    z: 1
                    enabled: files.interactive
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => pane.scrollList(files, wheel)
                }
                delegate: D.ListRow {
                    id: fileRow
                    required property string name
                    required property string path
                    required property string folder
                    required property string sizeText
                    required property int index
                    objectName: "largeFileRow." + index
                    width: files.width
                    // The row the arrows reached: Return or Space shows the
                    // file, as a click does.
                    Keys.onReturnPressed: pane.model.reveal(fileRow.path)
                    Keys.onEnterPressed: pane.model.reveal(fileRow.path)
                    Keys.onSpacePressed: pane.model.reveal(fileRow.path)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: fileRow.name
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: fileRow.name
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font: D.Fonts.qelRowTitle
                            color: D.Palette.text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: fileRow.folder
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font: D.Fonts.qelMono
                            color: D.Palette.textTertiary
                        }
                    }
                    Text {
                        Layout.leftMargin: 8
                        text: fileRow.sizeText
                        font: D.Fonts.system(12.5, Font.DemiBold)
                        color: D.Palette.text
                    }
                    TapHandler { onTapped: pane.model.reveal(fileRow.path) }
                }
            }
        }
    }
}
