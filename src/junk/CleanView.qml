import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Junk

// The System Junk screen: the plan of one store, its header with the
// selected amount and actions, the Trash row, the notices, one card per
// category and the engine's transcript. Every text and decision comes from
// the screen model; this file lays them out.
D.Screen {
    id: view

    property CleanStore store
    // The application's Full Disk Access state, read for the banner only.
    property bool fullDiskAccessDenied: false

    readonly property CleanScreenModel model: CleanScreenModel {
        store: view.store
        fullDiskAccessDenied: view.fullDiskAccessDenied
    }

    phase: store ? store.phase : D.Phases.idle()
    retryAction: function() { view.model.rescan() }
    rescanAction: function() { view.model.rescan() }
    cancelAction: model.canCancel ? function() { view.model.cancel() } : null

    Component.onCompleted: model.appeared()

    // 1. The header.
    D.ReclaimHeader {
        id: header
        objectName: "cleanHeader"
        caption: view.model.caption
        bytes: view.store ? view.store.selectedBytes : 0
        subtitle: view.model.subtitle

        // The Safety text (up to 420 points) and the Trash note (up to 220)
        // share what the buttons leave beside the figure; while both cannot
        // have their widths, in that proportion, so neither is squeezed to a
        // column of words. Where that would leave the Safety text under 180
        // points (a narrow window), the actions take a line of their own below
        // and the Safety text the whole room beside the figure. Read from the
        // texts themselves, before any layout pass (see roomBesideFigure).
        readonly property real buttonsOnly: dryRunSwitch.implicitWidth + rescanButton.implicitWidth
                                            + moveButton.implicitWidth + 2 * actionRow.spacing
        // (The note's own `visible` also follows the slot it sits in.)
        readonly property bool hasNote: view.model.trashHelper !== ""
        readonly property real buttonsWidth: buttonsOnly + (hasNote ? actionRow.spacing : 0)
        readonly property real textRoom: Math.max(0, roomBesideFigure - buttonsWidth)
        readonly property real safetyWanted: Math.min(safetyText.implicitWidth, 420)
        readonly property real noteWanted: hasNote ? Math.min(trashHelper.implicitWidth, 220) : 0
        readonly property real besideSafetyWidth: textRoom >= safetyWanted + noteWanted
                                                  ? safetyWanted
                                                  : Math.min(safetyWanted, Math.max(textRoom * 420 / 640, textRoom - noteWanted))
        readonly property bool stacked: besideSafetyWidth < Math.min(safetyWanted, 180)
        readonly property real safetyWidth: stacked ? Math.min(safetyWanted, Math.max(0, roomBesideFigure))
                                                    : besideSafetyWidth
        readonly property real noteWidth: stacked
                                          ? Math.max(0, Math.min(trashHelper.implicitWidth,
                                                                 width - 2 * padding - buttonsWidth))
                                          : Math.max(0, Math.min(noteWanted, textRoom - safetyWidth))

        // A column, not a layout, holds the Safety text, whose width is
        // bound to the header's room: a layout that hands a wrapping text
        // its width while it is being made can keep that first width and
        // drop the later ones.
        detail: Column {
            spacing: 6
            RowLayout {
                spacing: 7
                D.Glyph { symbol: "checkmark.shield.fill"; size: 12; color: D.Palette.green }
                Text {
                    text: view.model.safetyTitle
                    font: D.Fonts.system(12.5, Font.DemiBold)
                    color: D.Palette.text
                }
            }
            D.Paragraph {
                id: safetyText
                objectName: "safetyText"
                width: header.safetyWidth
                text: view.model.safetyText
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
        }

        // Beside the Safety text while there is room for both.
        actions: Item {
            id: besideSlot
            visible: !header.stacked
            implicitWidth: actionRow.implicitWidth
            implicitHeight: actionRow.implicitHeight
        }

        // Below the figure and the Safety text on a narrow window.
        Item {
            id: belowSlot
            objectName: "cleanActionsBelow"
            visible: header.stacked
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: actionRow.implicitHeight
        }

        RowLayout {
            id: actionRow
            parent: header.stacked ? belowSlot : besideSlot
            anchors.right: parent ? parent.right : undefined
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            spacing: 9
            D.SwitchStyle {
                id: dryRunSwitch
                objectName: "dryRunSwitch"
                small: true
                font: D.Fonts.system(12, Font.Medium)
                text: view.model.dryRunLabel
                checked: view.store ? view.store.dryRun : false
                onToggled: if (view.store) view.store.dryRun = checked
                D.ToolTipStyle {
                    objectName: "dryRunHelp"
                    text: view.model.dryRunHelp
                    visible: dryRunSwitch.hovered
                }
            }
            D.QuietButtonStyle {
                id: rescanButton
                objectName: "rescanButton"
                text: view.model.rescanTitle
                symbol: "arrow.clockwise"
                enabled: view.store ? !view.store.emptyingTrash : false
                Accessible.name: text
                onClicked: view.model.rescan()
            }
            D.Paragraph {
                id: trashHelper
                objectName: "trashHelper"
                visible: header.hasNote
                Layout.preferredWidth: header.noteWidth
                text: view.model.trashHelper
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
                horizontalAlignment: Text.AlignRight
            }
            D.FilledButtonStyle {
                id: moveButton
                objectName: "move-to-trash"
                text: view.model.moveButtonTitle
                symbol: "sparkles"
                large: true
                primary: true
                enabled: view.model.moveEnabled
                Accessible.name: text
                onClicked: view.model.moveToTrash()
            }
        }
    }

    // 2. The Trash row, always.
    JunkTrashRow {
        objectName: "trashRow"
        Layout.fillWidth: true
        store: view.store
        model: view.model
    }

    // 3. The notice after emptying the Trash.
    ColumnLayout {
        objectName: "emptyNotice"
        visible: view.store ? view.store.hasEmptyNotice : false
        Layout.fillWidth: true
        spacing: 6
        D.PlumToast {
            objectName: "emptyNoticeToast"
            text: view.store ? view.store.emptyNoticeTitle : ""
            D.ToastActionButtonStyle {
                objectName: "emptyNoticeShowInTrash"
                visible: view.store ? view.store.emptyLeftLines.length > 0 : false
                text: view.model.showInTrashTitle
                Accessible.name: text
                onClicked: view.model.showEmptyLeftovers()
            }
        }
        D.Paragraph {
            objectName: "emptyNoticeDetail"
            visible: view.model.showsNoticeDetail
            Layout.fillWidth: true
            text: view.store ? view.store.emptyNoticeDetail : ""
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
        }
    }

    // 4. Full Disk Access.
    D.Banner {
        objectName: "fullDiskAccessBanner"
        visible: view.fullDiskAccessDenied
        kind: "warning"
        text: view.model.fullDiskAccessBanner
    }
    D.QuietButtonStyle {
        objectName: "openPrivacySettings"
        visible: view.fullDiskAccessDenied && view.model.opensSystemSettings
        text: view.model.openPrivacySettingsTitle
        Accessible.name: text
        onClicked: view.model.openPrivacySettings()
    }

    // 5. The safety note.
    D.Banner {
        objectName: "safetyNote"
        kind: "info"
        symbol: "doc.text"
        text: view.model.safetyNote
    }

    // 6. The outcome toast.
    D.PlumToast {
        objectName: "outcomeToast"
        visible: view.store ? view.store.hasLastResult : false
        text: view.store ? view.store.lastResult : ""
        bolt: view.store ? view.store.cleanCompleted : false
        D.ToastActionButtonStyle {
            objectName: "Show in Trash"
            visible: view.store ? view.store.offersShowInTrash : false
            text: view.model.showInTrashTitle
            Accessible.name: text
            onClicked: view.model.showInTrash()
        }
    }

    // 7. The completion figure, made anew each time it shows.
    Loader {
        objectName: "completionFigureLoader"
        Layout.fillWidth: true
        active: view.model.showsCompletionFigure
        visible: active
        sourceComponent: CompletionFigure {
            bytes: view.store ? view.store.reclaimedBytes : 0
            word: view.model.reclaimedWord
            background: view.model.figureBackground
            glowColor: view.model.glowColor
        }
    }

    // 8. Nothing found.
    D.Card {
        objectName: "emptyState"
        visible: view.model.showsEmptyState
        padding: 16
        D.StateMessage {
            symbol: "sparkles"
            title: view.model.emptyTitle
            detail: view.model.emptyDetail
        }
    }

    // 9. One card per category.
    Repeater {
        model: view.store ? view.store.categories : null
        delegate: JunkCategoryCard {
            required property int index
            required property var model
            objectName: "category-" + model.kind
            Layout.fillWidth: true
            screen: view.model
            store: view.store
            category: model
            expanded: view.model.expandedKinds.indexOf(model.kind) >= 0
        }
    }

    // 10. The footer.
    D.Paragraph {
        objectName: "cleanFooter"
        Layout.fillWidth: true
        text: view.model.footer
        font: D.Fonts.qelCaption
        color: D.Palette.textSecond
    }

    // 11. The engine's transcript.
    JunkTranscriptCard {
        objectName: "transcriptCard"
        visible: view.store ? view.store.transcript !== "" : false
        Layout.fillWidth: true
        store: view.store
        model: view.model
    }
}
