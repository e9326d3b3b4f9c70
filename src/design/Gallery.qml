import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D

// Every shared component in each of its states, for review in both
// appearances. The gallery test renders it to PNG.
Rectangle {
    id: gallery

    width: 1180
    height: 1560
    color: D.Palette.windowBG

    component SectionTitle: Text {
        font: D.Fonts.qelLabel
        color: D.Palette.textTertiary
        Layout.topMargin: 6
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        // Left column: tokens, cards, rows, labels.
        ColumnLayout {
            Layout.preferredWidth: 540
            Layout.alignment: Qt.AlignTop
            spacing: 10

            SectionTitle { text: "TOKENS" }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: ["accent", "blue", "green", "teal", "orange", "red", "purple", "pink", "yellow", "indigo",
                            "plum", "brandFill", "copper", "toastSurface", "toastAction", "sunshineMoment",
                            "destructiveFill", "primaryFill", "primaryPressed", "sidebarBG", "windowBG", "line"]
                    delegate: Rectangle {
                        required property string modelData
                        width: 22
                        height: 22
                        radius: 5
                        color: D.Palette.tokens[modelData]
                        border.width: 1
                        border.color: D.Palette.strokeFaint
                    }
                }
            }
            Text { text: "Card title 12.5 semibold"; font: D.Fonts.qelCardTitle; color: D.Palette.text }
            RowLayout {
                spacing: 14
                Text { text: "Body 12.5"; font: D.Fonts.qelBody; color: D.Palette.text }
                Text { text: "Row title 12.5 medium"; font: D.Fonts.qelRowTitle; color: D.Palette.text }
                Text { text: "Caption 11"; font: D.Fonts.qelCaption; color: D.Palette.textSecond }
                Text { text: "LABEL 10.5"; font: D.Fonts.qelLabel; color: D.Palette.textTertiary }
            }
            RowLayout {
                spacing: 14
                Text { text: "1,111.1"; font: D.Fonts.qelMetric; color: D.Palette.text }
                Text { text: "8,080.8"; font: D.Fonts.qelMetric; color: D.Palette.text }
                Text { text: "42.0 GB"; font: D.Fonts.qelHero; color: D.Palette.accent }
            }
            RowLayout {
                spacing: 14
                Text { text: "~/Library/Caches 10.5"; font: D.Fonts.qelMono; color: D.Palette.textSecond }
                Text { text: "mono body 12 0123456789"; font: D.Fonts.qelMonoBody; color: D.Palette.text }
            }

            SectionTitle { text: "CARD AND CARD HEADER" }
            D.Card {
                padding: 15
                D.CardHeader {
                    title: "Memory"
                    symbol: "memorychip"
                    D.Pill { text: "Normal"; tone: "ok" }
                }
                D.KeyValue { Layout.topMargin: 8; key: "Used"; value: "11.2 GB" }
                D.KeyValue { key: "Swap"; value: "0 B"; mono: true; valueColor: D.Palette.textSecond }
                D.KeyValue { key: "Pressure"; value: "warn"; valueColor: D.Palette.orange }
            }

            SectionTitle { text: "PILLS" }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                D.Pill { text: "Neutral"; tone: "neutral" }
                D.Pill { text: "OK"; tone: "ok" }
                D.Pill { text: "Warning"; tone: "warn" }
                D.Pill { text: "Failed"; tone: "bad" }
                D.Pill { text: "Trashed"; tone: "info" }
                D.Pill { text: "Skipped"; tone: "muted" }
                D.Pill { text: "A long pill text that never truncates"; tone: "info" }
            }

            SectionTitle { text: "SEGMENTED PICKER, FOCUS RING" }
            RowLayout {
                spacing: 16
                D.SegmentedPicker {
                    objectName: "galleryPicker"
                    Layout.preferredWidth: 190
                    labels: ["All", "Junk", "Uninstall"]
                    current: 1
                }
                Rectangle {
                    implicitWidth: 120
                    implicitHeight: 28
                    radius: 6
                    color: D.Palette.hover
                    D.FocusRing { shown: true; keyboardOnly: false; anchors.margins: -1 }
                    Text {
                        anchors.centerIn: parent
                        text: "Focused row"
                        font: D.Fonts.system(13)
                        color: D.Palette.sideText
                    }
                }
                // The ring as Tab leaves it on controls filled with the accent.
                D.ZiveCheckbox {
                    checkState: "on"
                    label: "Focused check box"
                    D.FocusRing { shown: true; keyboardOnly: false; anchors.margins: 0; controlRadius: 4.5 }
                }
                D.SwitchStyle {
                    checked: true
                    D.FocusRing { shown: true; keyboardOnly: false; controlRadius: parent.height / 2 }
                }
                D.FilledButtonStyle {
                    text: "Focused"
                    primary: true
                    D.FocusRing { shown: true; keyboardOnly: false; controlRadius: 7 }
                }
            }

            SectionTitle { text: "FLUSH CARD, LIST ROWS, COLUMN HEADERS" }
            D.FlushCard {
                D.ListRow {
                    isHeader: true
                    D.ColumnHeader { text: "Name"; Layout.preferredWidth: 300 }
                    D.ColumnHeader { text: "size"; Layout.fillWidth: true; alignment: Qt.AlignRight }
                }
                D.ListRow {
                    objectName: "galleryRow"
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        D.IconTile { symbol: "trash"; tint: D.Palette.pink; size: 24; chip: true }
                        Text { text: "A row"; font: D.Fonts.qelRowTitle; color: D.Palette.text; Layout.fillWidth: true }
                        Text { text: "1.2 GB"; font: D.Fonts.qelBody; color: D.Palette.textSecond }
                    }
                }
                D.ListRow {
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        D.IconTile { symbol: "doc.on.doc"; tint: D.Palette.accent; size: 24 }
                        Text { text: "Another row"; font: D.Fonts.qelRowTitle; color: D.Palette.text; Layout.fillWidth: true }
                        Text { text: "640 KB"; font: D.Fonts.qelBody; color: D.Palette.textSecond }
                    }
                }
            }

            SectionTitle { text: "ICON TILES" }
            Row {
                spacing: 10
                D.IconTile { symbol: "sparkles"; tint: D.Palette.blue; size: 36 }
                D.IconTile { symbol: "sparkles"; tint: D.Palette.blue; size: 36; solid: true }
                D.IconTile { symbol: "sparkles"; tint: D.Palette.blue; size: 36; chip: true }
                D.IconTile { symbol: "sparkles"; tint: D.Palette.blue; size: 36; chip: true; solid: true }
                D.IconTile { text: "Xc"; tint: D.Palette.purple; size: 36 }
                D.IconTile { text: "Ps"; tint: D.Palette.series[3]; size: 36; solid: true }
                D.IconTile { tint: D.Palette.teal; size: 36 }
                D.IconTile { symbol: "no.such.symbol"; tint: D.Palette.red; size: 36 }
            }

            SectionTitle { text: "DOMAIN TINTS" }
            Row {
                spacing: 8
                Repeater {
                    model: ["clean", "uninstall", "purge", "installer", "optimize", "duplicates", "Clean"]
                    delegate: D.IconTile {
                        required property string modelData
                        symbol: D.Tints.sessionSymbol(modelData)
                        tint: D.Palette.tokens[D.Tints.sessionTint(modelData)]
                        size: 28
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: ["normal", "Warning", "critical", "unknown"]
                    delegate: D.Pill {
                        required property string modelData
                        text: modelData
                        tone: D.Tints.memoryPressureTone(modelData)
                    }
                }
                Repeater {
                    model: ["TRASHED", "removed", "skipped", "FAILED"]
                    delegate: D.Pill {
                        required property string modelData
                        text: modelData
                        tone: D.Tints.deletionTone(modelData)
                    }
                }
            }
            Row {
                spacing: 8
                Repeater {
                    model: ["userCaches", "appCaches", "systemCaches", "userLogs", "systemLogs", "trash",
                            "developer", "installers", "deviceBackups"]
                    delegate: D.IconTile {
                        required property string modelData
                        text: modelData.substring(0, 2)
                        tint: D.Palette.tokens[D.Tints.junkCategoryTint(modelData)]
                        size: 28
                    }
                }
            }
            Row {
                spacing: 8
                Repeater {
                    model: ["Setup.pkg", "Tools.mpkg", "Xcode.xip", "Bundle.zip", "Debian.iso", "Firefox.dmg", "README"]
                    delegate: D.IconTile {
                        required property string modelData
                        symbol: "arrow.down.circle"
                        tint: D.Palette.tokens[D.Tints.installerTint(modelData)]
                        size: 28
                        solid: true
                    }
                }
            }

            SectionTitle { text: "SWITCHES AND SLIDER" }
            D.Card {
                padding: 15
                RowLayout {
                    spacing: 18
                    D.SwitchStyle { objectName: "galleryOffSwitch"; checked: false }
                    D.SwitchStyle { objectName: "galleryOnSwitch"; checked: true }
                    D.SwitchStyle { enabled: false; checked: true }
                    D.SwitchStyle { small: true; text: "Dry run"; font: D.Fonts.system(12, Font.Medium) }
                    D.SwitchStyle { small: true; checked: true; text: "Dry run"; font: D.Fonts.system(12, Font.Medium) }
                }
                RowLayout {
                    Layout.topMargin: 10
                    Layout.fillWidth: true
                    spacing: 10
                    Text { text: "1s"; font: D.Fonts.qelCaption; color: D.Palette.textSecond }
                    D.SliderStyle {
                        objectName: "gallerySlider"
                        Layout.fillWidth: true
                        from: 1
                        to: 10
                        stepSize: 1
                        value: 4
                    }
                    Text { text: "10s"; font: D.Fonts.qelCaption; color: D.Palette.textSecond }
                    D.SliderStyle { Layout.preferredWidth: 120; value: 0.6; enabled: false }
                }
            }

            SectionTitle { text: "MENU BAR, MENU AND TOOLTIP" }
            D.MenuBarStyle {
                id: galleryMenuBar
                Layout.fillWidth: true
                D.MenuStyle { title: "Larkspan" }
                D.MenuStyle { title: "Cleanup" }
                D.MenuStyle { title: "Help" }
            }
            Item {
                id: menuRoom
                Layout.fillWidth: true
                Layout.preferredHeight: 200

                // Open for review; nothing closes them.
                D.MenuStyle {
                    objectName: "galleryMenu"
                    x: 0
                    y: 0
                    visible: true
                    closePolicy: Popup.NoAutoClose
                    Action { text: "Rescan Cleanup"; shortcut: "Ctrl+R" }
                    Action { text: "Refresh Status"; shortcut: "Ctrl+Shift+R" }
                    D.MenuSeparatorStyle {}
                    D.MenuItemStyle { text: "Safety && Undo"; highlighted: true }
                    D.MenuItemStyle { text: "Cleanup engine licence (GPL-3.0)" }
                    D.MenuItemStyle { text: "Not now"; enabled: false }
                }
                Item {
                    x: 330
                    y: 60
                    width: 120
                    height: 24
                    D.ToolTipStyle {
                        objectName: "galleryToolTip"
                        visible: true
                        delay: 0
                        closePolicy: Popup.NoAutoClose
                        text: "Preview only \u2014 scans again and does not remove anything."
                    }
                }
            }

            SectionTitle { text: "PARAGRAPH" }
            D.Paragraph {
                Layout.fillWidth: true
                text: "Safe items start selected. Backups and installers stay off until you choose them. "
                      + "Nothing is removed until you confirm. Lines sit as far apart as the type's own line height."
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
        }

        // Right column: bars, buttons, toasts, banners, state messages.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 10

            SectionTitle { text: "BARS" }
            D.ZiveBar { Layout.fillWidth: true; value: -0.5; color: D.Palette.blue; height: 6 }
            D.ZiveBar { Layout.fillWidth: true; value: 0.42; color: D.Palette.teal; height: 6 }
            D.ZiveBar { Layout.fillWidth: true; value: 1.7; color: D.Palette.accent; height: 8 }
            D.SegmentedBar {
                id: segmented
                Layout.fillWidth: true
                height: 10
                segments: [
                    { label: "Apps", value: 48e9, color: D.Palette.series[0] },
                    { label: "Documents", value: 21e9, color: D.Palette.series[1] },
                    { label: "Caches", value: 9e9, color: D.Palette.series[2] },
                    { label: "Other", value: 30e9, color: D.Palette.series[3] }
                ]
            }
            D.LegendRow { Layout.fillWidth: true; segments: segmented.segments }
            D.SegmentedBar { Layout.fillWidth: true; height: 10; segments: [] }
            D.CapacityBar {
                id: capacity
                Layout.fillWidth: true
                height: 10
                capacity: 500e9
                free: 120e9
                purgeable: 30e9
                attributed: 250e9
            }
            D.LegendRow { Layout.fillWidth: true; segments: capacity.segments }
            D.CapacityBar { Layout.fillWidth: true; height: 10; capacity: 500e9; free: 600e9; purgeable: 10e9 }

            SectionTitle { text: "BUTTONS" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                D.FilledButtonStyle { text: "Review & Clean"; symbol: "checkmark"; large: true; primary: true }
                D.FilledButtonStyle { text: "Pressed"; large: true; primary: true; down: true }
                D.FilledButtonStyle { text: "Disabled"; large: true; primary: true; enabled: false }
                D.FilledButtonStyle { text: "Primary small"; primary: true }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                D.FilledButtonStyle { text: "Move to Trash"; tint: D.Palette.destructiveFill; foreground: D.Palette.destructiveLabel }
                D.FilledButtonStyle { text: "Pressed"; tint: D.Palette.destructiveFill; foreground: D.Palette.destructiveLabel; down: true }
                D.FilledButtonStyle { text: "Disabled"; tint: D.Palette.destructiveFill; foreground: D.Palette.destructiveLabel; enabled: false }
                D.FilledButtonStyle { text: "Large tint"; large: true; tint: D.Palette.accent; foreground: "white" }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                D.QuietButtonStyle { text: "Rescan"; symbol: "arrow.clockwise" }
                D.QuietButtonStyle { text: "Pressed"; down: true }
                D.QuietButtonStyle { text: "Disabled"; enabled: false }
                D.QuietButtonStyle { text: "Large quiet"; large: true }
            }

            SectionTitle { text: "TOASTS" }
            D.PlumToast {
                text: "Moved 214 items to the Trash · 3.4 GB reclaimed"
                bolt: true
                D.ToastActionButtonStyle { text: "Undo" }
            }
            D.PlumToast {
                text: "Moved 12 items to the Trash · 3.4 GB reclaimed"
                bolt: false
                D.ToastActionButtonStyle { text: "Undo"; down: true }
            }
            D.PlumToast { text: "Optimize finished: 6 tasks ran" }

            SectionTitle { text: "BANNERS" }
            D.Banner { kind: "info"; text: "A preview is required before anything is removed." }
            D.Banner { kind: "warning"; text: "Some folders can't be measured without Full Disk Access." }
            D.Banner { kind: "success"; text: "Everything selected was moved to the Trash." }
            D.Banner { kind: "info"; symbol: "doc.text"; text: "A banner with a symbol of its own keeps the kind's colours." }

            SectionTitle { text: "STATE MESSAGES" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                D.Card {
                    padding: 0
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    D.StateMessage { symbol: "sparkles"; title: "Nothing to clean" }
                }
                D.Card {
                    padding: 16
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    D.StateMessage {
                        symbol: "exclamationmark.triangle"
                        title: "Scan failed"
                        detail: "The cleanup engine did not answer in time. Try again, or open Settings to check it."
                        action: ({ title: "Try Again", run: function () {} })
                    }
                }
            }

            SectionTitle { text: "CONFIRMATION" }
            D.ConfirmAlert {
                title: "Permanently delete 3 items from the Trash?"
                message: "This frees 1.5 GB. This can\u2019t be undone."
                proceedText: "Empty Trash"
                informational: true
                tint: "trash"
            }
        }
    }
}
