import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Uninstall

// One application of the list: its tick, tile, name and identifier, last
// use, source and size. A click on the row focuses it; the check box only
// ticks; a secondary click offers revealing and opening its folder.
D.ListRow {
    id: row

    required property string key
    required property string name
    required property string bundleId
    required property string lastUsed
    required property string lastUsedKind
    required property string source
    required property string sourceTone
    required property string size
    required property string checkState
    required property bool focused
    required property string monogram
    required property int tint
    property UninstallScreenModel screen
    // The list's column widths, and whether the list has the keyboard.
    property real lastUsedWidth: 148
    property bool showsSource: true
    property bool keyboardFocus: false

    function openMenu() {
        menu.popup(body, 40, body.height / 2)
    }

    objectName: "appRow:" + key
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name

    Rectangle {
        parent: row
        anchors.fill: parent
        z: -1
        color: row.focused ? Qt.rgba(D.Palette.accent.r, D.Palette.accent.g, D.Palette.accent.b, 0.1) : "transparent"
    }
    // The list has the keyboard: the row its arrows move and Space ticks.
    D.FocusRing {
        objectName: "appRowFocusRing"
        parent: row
        anchors.margins: 2
        radius: 5
        shown: row.focused && row.keyboardFocus
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        D.ZiveCheckbox {
            objectName: "appCheckbox"
            z: 1
            checkState: row.checkState
            label: row.name
            enabled: row.screen.checkboxesEnabled
            onClicked: row.screen.toggle(row.key)
        }

        RowLayout {
            id: body
            objectName: "appBody"
            Layout.fillWidth: true
            spacing: 11

            D.IconTile {
                text: row.monogram
                size: 28
                solid: true
                tint: D.Palette.series[row.tint]
            }
            ColumnLayout {
                // Only the room the fixed columns leave, whatever the texts' length.
                Layout.fillWidth: true
                Layout.preferredWidth: 60
                Layout.minimumWidth: 60
                spacing: 1
                Text {
                    objectName: "appName"
                    Layout.fillWidth: true
                    text: row.name
                    font: D.Fonts.qelRowTitle
                    color: D.Palette.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "appBundleId"
                    Layout.fillWidth: true
                    visible: row.bundleId !== ""
                    text: row.bundleId
                    font: D.Fonts.qelMono
                    color: D.Palette.textTertiary
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 12
                Layout.maximumWidth: 12
            }
            RowLayout {
                Layout.preferredWidth: row.lastUsedWidth
                Layout.maximumWidth: row.lastUsedWidth
                Layout.minimumWidth: row.lastUsedWidth
                spacing: 4
                D.Glyph {
                    visible: row.lastUsedKind === "unused"
                    symbol: "clock.badge.exclamationmark"
                    size: 11.5
                    color: D.Palette.orange
                }
                Text {
                    objectName: "appLastUsed"
                    Layout.fillWidth: true
                    text: row.lastUsed
                    font: D.Fonts.system(11.5, row.lastUsedKind === "running" ? Font.DemiBold : Font.Normal)
                    color: row.lastUsedKind === "plain" ? D.Palette.textTertiary : D.Palette.orange
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Item {
                visible: row.showsSource
                Layout.preferredWidth: 76
                Layout.maximumWidth: 76
                implicitHeight: sourcePill.implicitHeight
                clip: true
                D.Pill {
                    id: sourcePill
                    objectName: "appSource"
                    text: row.source
                    tone: row.sourceTone
                }
            }
            Text {
                objectName: "appSize"
                Layout.preferredWidth: 66
                Layout.maximumWidth: 66
                horizontalAlignment: Text.AlignRight
                text: row.size
                font: D.Fonts.system(12.5, Font.DemiBold)
                color: D.Palette.text
                elide: Text.ElideLeft
            }

            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: row.screen.focus(row.key)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => menu.popup(body, point.position)
            }
        }
    }

    D.MenuStyle {
        id: menu
        objectName: "appMenu"
        D.MenuItemStyle {
            objectName: "menuReveal"
            text: row.screen.revealTitle
            onTriggered: row.screen.reveal(row.key)
        }
        D.MenuItemStyle {
            objectName: "menuOpen"
            text: row.screen.openTitle
            onTriggered: row.screen.open(row.key)
        }
    }
}
