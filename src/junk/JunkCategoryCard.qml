import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Junk

// One category of the System Junk plan: its tick, name, counts, share of the
// largest category and size; open, the list of its items.
D.FlushCard {
    id: card

    property CleanScreenModel screen
    property CleanStore store
    // The category's row of the store's category model.
    property var category
    property bool expanded: false

    // At most this many rows show at once; the list scrolls inside the card.
    readonly property int visibleRows: 12

    RowLayout {
        objectName: "categoryHeader"
        Layout.fillWidth: true
        spacing: 11

        Item {
            Layout.leftMargin: 15
            implicitWidth: 24
            implicitHeight: 24
            Accessible.ignored: !card.category.tickable

            D.ZiveCheckbox {
                objectName: "categoryCheckbox"
                anchors.fill: parent
                visible: card.category.tickable
                checkState: card.category.checkState
                label: card.category.title
                onClicked: card.store.toggleCategory(card.category.kind)
            }
        }

        Item {
            id: disclosure
            objectName: "categoryDisclosure"
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 24
            // Tab reaches the card; Space or Return opens or closes it.
            activeFocusOnTab: true
            Keys.onSpacePressed: card.screen.toggleExpanded(card.category.kind)
            Keys.onReturnPressed: card.screen.toggleExpanded(card.category.kind)
            Keys.onEnterPressed: card.screen.toggleExpanded(card.category.kind)

            D.FocusRing {
                objectName: "categoryFocusRing"
                anchors.margins: 2
                anchors.rightMargin: 6
            }

            RowLayout {
                id: header
                anchors.fill: parent
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                anchors.rightMargin: 15
                spacing: 11

                D.IconTile {
                    symbol: card.category.symbol
                    tint: D.Palette.tokens[card.category.tint]
                    size: 28
                    chip: true
                }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Text {
                        objectName: "categoryTitle"
                        text: card.category.title
                        font: D.Fonts.system(13, Font.Medium)
                        color: D.Palette.text
                    }
                    Text {
                        objectName: "categoryCounts"
                        text: card.category.countLine
                        font: D.Fonts.qelCaption
                        color: D.Palette.textTertiary
                    }
                }
                Item { Layout.minimumWidth: 12; Layout.fillWidth: true }
                D.ZiveBar {
                    Layout.preferredWidth: 140
                    implicitHeight: 4
                    value: card.category.relativeSize
                    color: D.Palette.tokens[card.category.tint]
                }
                Text {
                    objectName: "categorySize"
                    Layout.preferredWidth: 78
                    horizontalAlignment: Text.AlignRight
                    text: card.category.size
                    font: D.Fonts.system(12.5, Font.DemiBold)
                    color: D.Palette.text
                }
                D.Glyph {
                    symbol: "chevron.right"
                    size: 10
                    font.bold: true
                    color: D.Palette.textTertiary
                    rotation: card.expanded ? 90 : 0
                    Behavior on rotation {
                        enabled: D.MotionGate.animates
                        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
                    }
                }
            }

            MouseArea {
                objectName: "categoryDisclosureHit"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.screen.toggleExpanded(card.category.kind)
            }
            D.SpokenControl {
                anchors.fill: parent
                title: card.category.title
                value: card.category.size
                Accessible.role: Accessible.Button
                onPressed: card.screen.toggleExpanded(card.category.kind)
            }
        }
    }

    Rectangle {
        visible: card.expanded
        Layout.fillWidth: true
        implicitHeight: 1
        color: D.Palette.strokeFaint
    }

    // Only the rows in view are built, however many items the category has.
    ListView {
        id: list
        objectName: "itemList-" + card.category.kind
        visible: card.expanded
        Layout.fillWidth: true
        Layout.preferredHeight: card.expanded ? Math.min(contentHeight, card.visibleRows * 58) : 0
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: card.expanded ? card.category.items : null
        reuseItems: true
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        delegate: JunkItemRow {
            width: ListView.view ? ListView.view.width : 0
            screen: card.screen
            store: card.store
        }
    }
}
