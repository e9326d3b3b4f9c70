import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Maintenance

// The Dev Artifacts screen: how much build output the projects hold and
// where Larkspan looked, one row per project, and the move of the ticked
// rows to the Trash. Every text and decision comes from the screen model.
D.Screen {
    id: view

    property PurgeStore store

    readonly property PurgeScreenModel model: PurgeScreenModel {
        store: view.store
    }

    phase: store ? store.phase : D.Phases.idle()
    retryAction: function() { view.model.rescan() }

    Component.onCompleted: model.appeared()

    // 1. The header.
    D.ReclaimHeader {
        id: header
        objectName: "purgeHeader"
        caption: view.model.caption
        bytes: view.store ? view.store.totalBytes : 0
        subtitle: view.model.subtitle

        // A column, not a layout: the roots line takes its width from the
        // header's room by binding, and a layout that hands a wrapping text
        // its width while it is being made can keep the first, narrow one
        // (its later size changes are dropped), so a screen made afresh
        // with its rows already listed kept the roots in a narrow column.
        detail: Column {
            spacing: 3
            Text {
                text: view.model.scanningLabel
                font: D.Fonts.system(11, Font.DemiBold)
                color: D.Palette.textTertiary
            }
            D.Paragraph {
                objectName: "scanRootsLine"
                width: Math.max(140, Math.min(implicitWidth, 420, header.roomBesideFigure - actionRow.implicitWidth))
                text: view.model.scanRootsLine
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        actions: RowLayout {
            id: actionRow
            spacing: 9
            D.QuietButtonStyle {
                id: scanPaths
                objectName: "scanPathsButton"
                text: view.model.scanPathsTitle
                Accessible.name: text
                onClicked: view.model.openScanPaths()
                D.ToolTipStyle { text: view.model.scanPathsHelp; visible: scanPaths.hovered }
            }
            D.QuietButtonStyle {
                objectName: "rescanButton"
                text: view.model.rescanTitle
                symbol: "arrow.clockwise"
                Accessible.name: text
                onClicked: view.model.rescan()
            }
            D.FilledButtonStyle {
                objectName: "trashButton"
                text: view.model.trashTitle
                symbol: "trash"
                tint: D.Palette.destructiveFill
                foreground: D.Palette.destructiveLabel
                large: true
                enabled: view.model.trashEnabled
                Accessible.name: text
                onClicked: view.model.requestTrash()
            }
        }
    }

    // 2. What is kept and where it goes.
    D.Banner {
        objectName: "purgeBanner"
        kind: "warning"
        text: view.model.banner
    }

    // 3. The last move's summary, until the next move.
    D.PlumToast {
        objectName: "purgeToast"
        visible: view.store ? view.store.hasLastResult : false
        text: view.store ? view.store.lastResult : ""
    }

    // 4. The projects.
    D.FlushCard {
        objectName: "artifactCard"
        Layout.fillWidth: true

        D.ListRow {
            isHeader: true
            RowLayout {
                Layout.fillWidth: true
                spacing: 11
                Item { implicitWidth: 24; implicitHeight: 1 } // above the check boxes
                D.ColumnHeader { text: view.model.projectColumn }
                Item { Layout.fillWidth: true }
                D.ColumnHeader { text: view.model.artifactColumn; Layout.preferredWidth: 150 }
                D.ColumnHeader { text: view.model.lastTouchedColumn; Layout.preferredWidth: 110 }
                D.ColumnHeader {
                    text: view.model.sizeColumn
                    Layout.preferredWidth: 76
                    alignment: Qt.AlignRight
                }
            }
        }

        D.StateMessage {
            objectName: "purgeEmpty"
            visible: view.model.showsEmptyState
            Layout.fillWidth: true
            symbol: "shippingbox"
            title: view.model.emptyTitle
            detail: view.model.emptyDetail
        }

        ListView {
            id: rows
            objectName: "artifactList"
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            interactive: false
            model: view.store ? view.store.artifacts : null
            delegate: ArtifactRow {
                width: ListView.view ? ListView.view.width : 0
                screen: view.model
            }
        }
    }
}
