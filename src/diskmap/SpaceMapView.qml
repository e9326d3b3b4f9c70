import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.DiskMap

// The Whole disk pane: the Full Disk Access banner, the headline with its
// volume menu, the map card with the treemap and the review card beside it,
// or one full-pane message; the status strip along the bottom, the toast
// over it, and the undo shortcut. Texts and decisions come from the screen
// model; this file lays them out.
Item {
    id: pane

    property SpaceMapStore store
    readonly property SpaceMapScreenModel model: SpaceMapScreenModel { store: pane.store }

    Component.onCompleted: model.appeared()

    D.Screen {
        id: screen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: strip.visible ? strip.top : parent.bottom
        topPadding: 18
        phase: pane.model.phase
        retryAction: function() { pane.model.scan() }
        cancelAction: function() { pane.model.cancel() }

        // Full Disk Access: the banner, and 8 points under it its two buttons.
        ColumnLayout {
            visible: pane.model.showsAccessBanner
            Layout.fillWidth: true
            spacing: 8
            D.Banner {
                objectName: "diskmap.fdaBanner"
                kind: "warning"
                text: pane.model.accessBanner
            }
            RowLayout {
                spacing: 8
                D.QuietButtonStyle {
                    objectName: "openPrivacySettings"
                    visible: pane.model.showsOpenPrivacySettings
                    text: pane.model.text.openPrivacySettings
                    Accessible.name: text
                    onClicked: pane.model.openPrivacySettings()
                }
                D.QuietButtonStyle {
                    objectName: "accessRescan"
                    text: pane.model.text.rescan
                    Accessible.name: text
                    onClicked: pane.model.scan()
                }
            }
        }

        // One message instead of the cards.
        D.Card {
            objectName: "wholeDiskMessage"
            visible: pane.model.hasMessage
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                D.StateMessage {
                    objectName: "wholeDiskMessageText"
                    Layout.fillWidth: true
                    symbol: pane.model.messageSymbol
                    title: pane.model.messageTitle
                    detail: pane.model.messageDetail
                    action: pane.model.messageAction !== ""
                            ? { title: pane.model.messageAction, run: function() { pane.model.messageActionPressed() } }
                            : null
                }
                D.QuietButtonStyle {
                    objectName: "messageBack"
                    visible: pane.model.messageOffersBack
                    Layout.alignment: Qt.AlignHCenter
                    text: pane.model.text.back
                    enabled: pane.model.backEnabled
                    Accessible.name: text
                    onClicked: pane.model.goUp()
                }
                D.FilledButtonStyle {
                    objectName: "scanThisDisk"
                    visible: pane.model.messageOffersScan
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 16
                    text: pane.model.text.scanThisDisk
                    primary: true
                    Accessible.name: text
                    onClicked: pane.model.scan()
                }
            }
        }

        // The headline.
        D.Card {
            objectName: "headlineCard"
            visible: !pane.model.hasMessage
            padding: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                RowLayout {
                    spacing: 8
                    Text {
                        text: pane.model.text.volume
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                    D.QuietButtonStyle {
                        id: volumeButton
                        objectName: "diskmap.volumePicker"
                        Layout.maximumWidth: 360
                        text: pane.model.volumeTitle
                        symbol: "chevron.down"
                        Accessible.name: pane.model.text.volume
                        onClicked: volumeMenu.popup(volumeButton, 0, volumeButton.height)
                        // A long volume name ends in an ellipsis within the
                        // button; the button itself never clips, so its focus
                        // ring shows whole.
                        contentItem: D.ButtonLabel {
                            text: volumeButton.text
                            symbol: volumeButton.symbol
                            font: volumeButton.font
                            color: volumeButton.enabled ? volumeButton.labelColor : D.Palette.textTertiary
                            elide: Text.ElideRight
                        }
                        D.MenuStyle {
                            id: volumeMenu
                            Instantiator {
                                model: pane.model.volumeNames
                                delegate: D.MenuItemStyle {
                                    required property string modelData
                                    required property int index
                                    text: modelData
                                    onTriggered: pane.model.chooseVolume(index)
                                }
                                onObjectAdded: (index, object) => volumeMenu.insertItem(index, object)
                                onObjectRemoved: (index, object) => volumeMenu.removeItem(object)
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 22
                    Repeater {
                        model: pane.model.figures
                        delegate: ColumnLayout {
                            required property var modelData
                            Layout.alignment: Qt.AlignTop
                            spacing: 1
                            Text {
                                text: modelData.label
                                font.family: D.Fonts.systemFamily
                                font.pointSize: 10
                                font.weight: Font.DemiBold
                                font.letterSpacing: 0.4
                                color: D.Palette.textTertiary
                            }
                            Text {
                                objectName: "figure." + modelData.label
                                text: modelData.value
                                font: D.Fonts.system(18, Font.DemiBold)
                                color: D.Palette.text
                            }
                        }
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                    ColumnLayout {
                        Layout.alignment: Qt.AlignTop
                        spacing: 2
                        Text {
                            objectName: "snapshotLine"
                            visible: text !== ""
                            Layout.alignment: Qt.AlignRight
                            text: pane.model.snapshotLine
                            font: D.Fonts.qelCaption
                            color: D.Palette.textSecond
                        }
                        Text {
                            objectName: "progressLine"
                            Layout.alignment: Qt.AlignRight
                            text: pane.model.progressLine
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                        }
                    }
                }
                D.HeroFigure {
                    objectName: "freeLine"
                    visible: pane.model.showsCapacity
                    text: pane.model.freeLine
                    font: D.Fonts.system(12, Font.DemiBold)
                }
                D.CapacityBar {
                    visible: pane.model.showsCapacity
                    Layout.fillWidth: true
                    implicitHeight: 4
                    capacity: pane.model.capacity
                    free: pane.model.available
                    purgeable: pane.model.purgeable
                    attributed: pane.model.attributed
                }
            }
        }

        RowLayout {
            visible: !pane.model.hasMessage
            Layout.fillWidth: true
            spacing: 14

            // The map.
            D.Card {
                objectName: "wholeDiskMapCard"
                Layout.alignment: Qt.AlignTop
                padding: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        D.QuietButtonStyle {
                            objectName: "mapBack"
                            symbol: "chevron.left"
                            enabled: pane.model.backEnabled
                            Accessible.name: pane.model.text.back
                            onClicked: pane.model.goUp()
                        }
                        Text {
                            objectName: "mapBreadcrumb"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            text: pane.model.breadcrumb
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font: D.Fonts.system(12, Font.Medium)
                            color: D.Palette.text
                        }
                        Text {
                            objectName: "statusTitle"
                            visible: text !== ""
                            text: pane.model.statusTitle
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                        }
                        D.QuietButtonStyle {
                            objectName: "statusAction"
                            visible: pane.model.statusAction !== ""
                            text: pane.model.statusAction
                            Accessible.name: text
                            onClicked: pane.model.statusActionPressed()
                        }
                    }
                    Text {
                        objectName: "statusDetail"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: pane.model.statusDetail
                        wrapMode: Text.WordWrap
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                    Text {
                        visible: pane.model.showsUnreadableLine
                        text: pane.model.text.unreadable
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                    TreemapChart {
                        id: wholeDiskMap
                        objectName: "wholeDiskMap"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 420
                        items: pane.model.tiles
                        selectedId: pane.model.selectedId
                        canvas: D.Palette.plum
                        onOpened: (id) => pane.model.select(id)
                    }
                    D.QuietButtonStyle {
                        objectName: "unreadableGroupButton"
                        visible: pane.model.groupButton !== ""
                        text: pane.model.groupButton
                        Accessible.name: text
                        onClicked: pane.model.selectGroup()
                    }
                }
            }

            // The review card.
            D.Card {
                objectName: "reviewCard"
                visible: pane.model.hasSelection
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: false
                Layout.preferredWidth: 300
                padding: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Text {
                        text: pane.model.text.review
                        font: D.Fonts.qelCardTitle
                        color: D.Palette.text
                    }
                    Text {
                        objectName: "reviewTitle"
                        Layout.fillWidth: true
                        text: pane.model.reviewTitle
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: D.Fonts.system(16, Font.DemiBold)
                        color: D.Palette.text
                    }
                    TextEdit {
                        objectName: "reviewPath"
                        visible: text !== ""
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: pane.model.reviewPath
                        font: D.Fonts.qelCaption
                        color: D.Palette.textTertiary
                        clip: true
                        // At most four lines.
                        Layout.maximumHeight: captionMetrics.height * 4
                        FontMetrics { id: captionMetrics; font: D.Fonts.qelCaption }
                    }
                    Text {
                        objectName: "reviewSize"
                        text: pane.model.reviewSize
                        font: D.Fonts.system(20, Font.DemiBold)
                        color: D.Palette.text
                    }
                    Text {
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: pane.model.unreadableNote
                        wrapMode: Text.WordWrap
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                    Repeater {
                        model: pane.model.groupMembers
                        delegate: TextButton {
                            required property var modelData
                            Layout.fillWidth: true
                            text: modelData.name
                            elide: Text.ElideMiddle
                            font: D.Fonts.qelCaption
                            color: D.Palette.textSecond
                            onClicked: pane.model.select(modelData.path)
                        }
                    }
                    ColumnLayout {
                        visible: pane.model.failureText !== ""
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: pane.model.text.moveFailed
                            font: D.Fonts.system(13, Font.DemiBold)
                            color: D.Palette.orange
                        }
                        Text {
                            objectName: "reviewFailure"
                            Layout.fillWidth: true
                            text: pane.model.failureText
                            wrapMode: Text.WordWrap
                            font: D.Fonts.qelCaption
                            color: D.Palette.textSecond
                        }
                    }
                    Text {
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: pane.model.linkNote
                        wrapMode: Text.WordWrap
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                    Text {
                        objectName: "reviewRefusal"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: pane.model.refusalText
                        wrapMode: Text.WordWrap
                        font: D.Fonts.qelCaption
                        color: D.Palette.orange
                    }
                    Text {
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: pane.model.cloudWarning
                        wrapMode: Text.WordWrap
                        font: D.Fonts.qelCaption
                        color: D.Palette.orange
                    }
                    D.FilledButtonStyle {
                        objectName: "Move to Trash"
                        visible: pane.model.offersTrash || pane.model.moveChecking
                        enabled: pane.model.offersTrash
                        text: pane.model.text.moveToTrash
                        tint: D.Palette.destructiveFill
                        foreground: D.Palette.destructiveLabel
                        Accessible.name: text
                        onClicked: pane.model.requestTrash()
                    }
                    D.QuietButtonStyle {
                        objectName: "reviewOpen"
                        visible: pane.model.offersOpen
                        text: pane.model.text.open
                        Accessible.name: text
                        onClicked: {
                            // The card goes as the folder opens: the keyboard
                            // goes on in the map.
                            const byKeyboard = visualFocus
                            pane.model.open()
                            if (byKeyboard)
                                wholeDiskMap.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
            }
        }
    }

    // The strip once the toast has gone.
    Rectangle {
        id: strip
        objectName: "statusStrip"
        visible: pane.model.showsStrip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        implicitHeight: stripRow.implicitHeight + 20
        height: implicitHeight
        color: D.Palette.windowBG
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: D.Palette.stroke
        }
        RowLayout {
            id: stripRow
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 12
            Text {
                text: pane.model.text.undoNote
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
            Item { Layout.fillWidth: true }
            D.QuietButtonStyle {
                objectName: "stripRevealInTrash"
                visible: pane.model.offersRevealInTrash
                text: pane.model.text.revealInTrash
                Accessible.name: text
                onClicked: pane.model.revealInTrash()
            }
            D.QuietButtonStyle {
                objectName: "stripUndo"
                visible: pane.model.offersUndo
                text: pane.model.text.undo
                Accessible.name: text
                onClicked: pane.model.undo()
            }
        }
    }

    // The toast over the bottom edge.
    D.PlumToast {
        objectName: "wholeDiskToast"
        visible: pane.model.hasToast
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 18
        text: pane.model.toast
        D.ToastActionButtonStyle {
            objectName: "toastRevealInTrash"
            visible: pane.model.offersRevealInTrash
            text: pane.model.text.revealInTrash
            Accessible.name: text
            onClicked: pane.model.revealInTrash()
        }
        D.ToastActionButtonStyle {
            objectName: "toastUndo"
            visible: pane.model.toastOffersUndo
            text: pane.model.text.undo
            Accessible.name: text
            onClicked: pane.model.undo()
        }
    }

    // Ctrl+Z while the pane is on screen.
    Shortcut {
        sequences: [StandardKey.Undo]
        onActivated: pane.model.undo()
    }
}
