import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// The sidebar: the mark with the engine line, every screen by section with
// its badge, and the footer with the permission warning and the data
// volume's figures.
Rectangle {
    id: sidebar

    required property AppState app
    readonly property alias model: sidebarModel

    color: D.Palette.sidebarBG

    SidebarModel {
        id: sidebarModel
        objectName: "sidebarModel"
        app: sidebar.app
        increaseContrast: D.Palette.increaseContrast
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
        RowLayout {
            objectName: "sidebarHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 9
            D.LarkspanMark { size: 26 }
            ColumnLayout {
                spacing: -1
                Text {
                    text: ShellText.appMenu
                    font: D.Fonts.system(13.5, Font.DemiBold)
                    color: D.Palette.sideText
                }
                Text {
                    objectName: "engineLine"
                    text: sidebarModel.engineLine
                    font: D.Fonts.system(10.5, Font.Medium)
                    color: D.Palette.sideText2
                }
            }
            Item { Layout.fillWidth: true }
        }

        ListView {
            id: list
            objectName: "sidebarList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sidebarModel
            currentIndex: -1
            // Tab reaches the list; the arrow keys move the selection.
            activeFocusOnTab: true
            Keys.onUpPressed: sidebarModel.step(-1)
            Keys.onDownPressed: sidebarModel.step(1)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                    sidebarModel.step(event.key === Qt.Key_Home ? -rows : rows)
                    event.accepted = true
                }
            }
            readonly property int rows: count
            Accessible.role: Accessible.List
            Accessible.name: ShellText.appMenu

            section.property: "section"
            section.delegate: Text {
                required property string section
                width: ListView.view.width
                leftPadding: 18
                topPadding: 12
                bottomPadding: 4
                text: section
                font: D.Fonts.system(11, Font.DemiBold)
                color: D.Palette.sideText2
            }

            delegate: Item {
                id: row
                required property string feature
                required property string title
                required property string symbol
                required property bool hasBadge
                required property string badgeText
                required property string badgeSpoken
                required property bool badgeHot
                required property bool badgeFilled
                required property string badgeInk
                readonly property bool selected: sidebarModel.selected === feature

                objectName: "sidebarRow." + feature
                width: ListView.view.width
                height: 28

                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    radius: 6
                    visible: row.selected
                    color: D.Palette.hover
                    D.FocusRing {
                        objectName: "sidebarFocusRing"
                        anchors.margins: -1
                        shown: row.selected && list.activeFocus
                    }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 16
                    spacing: 8
                    D.Glyph {
                        symbol: row.symbol
                        size: 14
                        color: row.selected ? D.Palette.accent : D.Palette.sideText2
                        Layout.preferredWidth: 18
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Text {
                            text: row.title
                            font: D.Fonts.system(13, row.selected ? Font.DemiBold : Font.Normal)
                            color: D.Palette.sideText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            D.SpokenControl {
                                anchors.fill: parent
                                title: row.title
                            }
                        }
                        SidebarBadge {
                            objectName: "badge." + row.feature
                            visible: row.hasBadge
                            text: row.badgeText
                            spoken: row.badgeSpoken
                            hot: row.badgeHot
                            filled: row.badgeFilled
                            ink: row.badgeInk
                            filledInk: sidebarModel.filledInk
                            Layout.minimumWidth: implicitWidth
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: sidebarModel.select(row.feature)
                }
            }
        }

        // Footer.
        ColumnLayout {
            objectName: "sidebarFooter"
            visible: sidebarModel.footerShown
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            spacing: 5

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: D.Palette.stroke
            }

            AbstractButton {
                id: permissionIndicator
                objectName: "permissionIndicator"
                visible: sidebarModel.permissionIndicatorShown
                Layout.topMargin: 8
                text: ShellText.permissionNeeded
                onClicked: sidebarModel.showPermissions()
                contentItem: RowLayout {
                    spacing: 6
                    D.Glyph {
                        symbol: sidebarModel.permissionSymbol
                        size: 10.5
                        color: D.Palette.orange
                    }
                    Text {
                        text: permissionIndicator.text
                        font: D.Fonts.qelCaption
                        color: D.Palette.orange
                    }
                }
                // Tab reaches it: the ring, by keyboard only.
                D.FocusRing {
                    objectName: "permissionFocusRing"
                    shown: permissionIndicator.visualFocus
                    radius: 5
                }
            }

            ColumnLayout {
                objectName: "volumeBlock"
                visible: sidebarModel.volumeShown
                Layout.fillWidth: true
                spacing: 5

                ColumnLayout {
                    Layout.topMargin: 8
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "volumeName"
                        text: sidebarModel.volumeName
                        font: D.Fonts.qelCaption
                        color: D.Palette.sideText2
                    }
                    Text {
                        objectName: "availableLine"
                        text: sidebarModel.availableLine
                        font: D.Fonts.system(11, Font.DemiBold)
                        color: D.Palette.sideText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                D.CapacityBar {
                    Layout.fillWidth: true
                    implicitHeight: 4
                    capacity: sidebarModel.capacity
                    free: sidebarModel.available
                    purgeable: sidebarModel.purgeable
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "usedLine"
                        text: sidebarModel.usedLine
                        font: D.Fonts.qelCaption
                        color: D.Palette.sideText2
                    }
                    Item { Layout.fillWidth: true }
                    D.Pill {
                        objectName: "smartPill"
                        visible: sidebarModel.pillShown
                        text: sidebarModel.pillText
                        tone: sidebarModel.pillTone
                    }
                }
            }
        }
    }
}
