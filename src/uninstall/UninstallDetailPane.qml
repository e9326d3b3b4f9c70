import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Uninstall

// The right column: what happens to the focused application before anything
// moves: who it is, whether it runs or an administrator owns it, what its
// leftovers weigh by category and the leftovers themselves, each with its own
// tick; above them the screen-wide notices.
Flickable {
    id: pane
    objectName: "detailPane"

    property UninstallScreenModel model

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: pane.contentHeight > pane.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    // A control the keyboard moved to (a leftover's tick, a button) is
    // brought into view.
    D.FocusInView {
        flickable: pane
        content: column
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: pane.width - 32
        spacing: 14

        // Notices at the top.
        D.Banner {
            objectName: "privacyMessage"
            visible: pane.model.showsPrivacyMessage
            Layout.fillWidth: true
            kind: pane.model.privacyKind
            text: pane.model.privacyMessage
        }
        D.QuietButtonStyle {
            objectName: "privacyReset"
            visible: pane.model.showsPrivacyReset
            text: pane.model.privacyResetTitle
            Accessible.name: text
            onClicked: pane.model.presentPrivacyReset()
        }
        D.Banner {
            objectName: "fullDiskAccessNotice"
            visible: pane.model.fullDiskAccessDenied
            Layout.fillWidth: true
            kind: "warning"
            text: pane.model.fullDiskAccessNotice
        }
        D.QuietButtonStyle {
            objectName: "openPrivacySettings"
            visible: pane.model.fullDiskAccessDenied && pane.model.opensSystemSettings
            text: pane.model.openPrivacySettingsTitle
            Accessible.name: text
            onClicked: pane.model.openPrivacySettings()
        }

        // Nothing focused.
        D.StateMessage {
            objectName: "detailEmpty"
            visible: pane.model.detailState !== "app"
            Layout.fillWidth: true
            symbol: pane.model.detailSymbol
            title: pane.model.detailTitle
            detail: pane.model.detailText
        }

        // The focused application.
        ColumnLayout {
            objectName: "detailApp"
            visible: pane.model.detailState === "app"
            Layout.fillWidth: true
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 11
                D.IconTile {
                    text: pane.model.focusedMonogram
                    size: 44
                    solid: true
                    tint: D.Palette.series[pane.model.focusedTint]
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "detailName"
                        Layout.fillWidth: true
                        text: pane.model.focusedName
                        font: D.Fonts.system(14, Font.DemiBold)
                        color: D.Palette.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "detailIdentity"
                        Layout.fillWidth: true
                        text: pane.model.identityLine
                        font: D.Fonts.qelMono
                        color: D.Palette.textTertiary
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                    RowLayout {
                        visible: pane.model.lastUsedLine !== ""
                        spacing: 4
                        D.Glyph {
                            visible: pane.model.lastUsedUnused
                            symbol: "clock.badge.exclamationmark"
                            size: 11
                            color: D.Palette.orange
                        }
                        Text {
                            objectName: "detailLastUsed"
                            text: pane.model.lastUsedLine
                            font: D.Fonts.qelCaption
                            color: pane.model.lastUsedUnused ? D.Palette.orange : D.Palette.textTertiary
                        }
                    }
                }
            }

            // Running, or waiting for a force-quit decision.
            D.Banner {
                objectName: "runningNotice"
                visible: pane.model.runningKind !== "none"
                Layout.fillWidth: true
                kind: "warning"
                text: pane.model.runningNotice
            }
            RowLayout {
                visible: pane.model.runningKind === "force"
                spacing: 8
                D.QuietButtonStyle {
                    objectName: "forceQuitFocused"
                    text: pane.model.forceQuitTitle
                    enabled: pane.model.quitEnabled
                    Accessible.name: text
                    onClicked: pane.model.forceQuitFocused()
                }
                D.QuietButtonStyle {
                    objectName: "cancelForceQuit"
                    text: pane.model.cancelTitle
                    enabled: pane.model.quitEnabled
                    Accessible.name: text
                    onClicked: pane.model.cancelForceQuit()
                }
            }
            D.QuietButtonStyle {
                objectName: "quitFocused"
                visible: pane.model.runningKind === "running"
                text: pane.model.quitTitle
                enabled: pane.model.quitEnabled
                Accessible.name: text
                onClicked: pane.model.quitFocused()
            }

            // An administrator's application that stayed in place.
            D.Banner {
                objectName: "administratorNotice"
                visible: pane.model.showsAdministrator
                Layout.fillWidth: true
                kind: "warning"
                text: pane.model.administratorNotice
            }
            D.QuietButtonStyle {
                objectName: "showInFinder"
                visible: pane.model.showsAdministrator
                text: pane.model.showInFinderTitle
                Accessible.name: text
                onClicked: pane.model.showFocusedInFinder()
            }
            D.Banner {
                objectName: "automationHint"
                visible: pane.model.showsAutomationHint
                Layout.fillWidth: true
                kind: "info"
                text: pane.model.automationHint
            }

            // Still working out the leftovers.
            RowLayout {
                objectName: "workingOut"
                visible: !pane.model.hasPreview
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 8
                BusyIndicator {
                    implicitWidth: 16
                    implicitHeight: 16
                    running: parent.visible
                }
                D.Paragraph {
                    Layout.fillWidth: true
                    text: pane.model.workingOutText
                    font: D.Fonts.qelCaption
                    color: D.Palette.textTertiary
                }
            }

            // The category breakdown.
            ColumnLayout {
                objectName: "breakdown"
                visible: pane.model.hasPreview
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: pane.model.breakdown
                    delegate: D.KeyValue {
                        required property var modelData
                        objectName: "breakdownRow"
                        Layout.fillWidth: true
                        key: modelData.name
                        value: modelData.value
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 5
                    Layout.bottomMargin: 5
                    Layout.preferredHeight: 1
                    color: D.Palette.line
                }
                D.KeyValue {
                    objectName: "breakdownTotal"
                    Layout.fillWidth: true
                    key: pane.model.totalTitle
                    value: pane.model.totalText
                }
            }

            // The leftovers.
            ColumnLayout {
                objectName: "leftovers"
                visible: pane.model.hasPreview
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "leftoverTitle"
                    text: pane.model.leftoverTitle
                    font: D.Fonts.qelCardTitle
                    color: D.Palette.text
                }
                D.FlushCard {
                    visible: pane.model.noLeftovers
                    D.ListRow {
                        Text {
                            Layout.fillWidth: true
                            text: pane.model.noLeftoversText
                            font: D.Fonts.qelCaption
                            color: D.Palette.textTertiary
                        }
                    }
                }
                Repeater {
                    model: pane.model.groups
                    delegate: ColumnLayout {
                        id: group
                        required property var modelData
                        objectName: "leftoverGroup"
                        Layout.fillWidth: true
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                text: group.modelData.name
                                font: D.Fonts.qelCaption
                                color: D.Palette.text
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: group.modelData.bytes
                                font: D.Fonts.qelCaption
                                color: D.Palette.textTertiary
                            }
                        }
                        D.FlushCard {
                            Repeater {
                                model: group.modelData.items
                                delegate: UninstallLeftoverRow {
                                    screen: pane.model
                                }
                            }
                        }
                    }
                }
            }

            // Closing notices.
            D.Banner {
                objectName: "tickedNotice"
                visible: !pane.model.showsAdministrator
                Layout.fillWidth: true
                kind: "success"
                symbol: "checkmark.shield.fill"
                text: pane.model.tickedNotice
            }
            D.Banner {
                objectName: "receiptsNotice"
                Layout.fillWidth: true
                kind: "info"
                text: pane.model.receiptsNotice
            }
        }
    }
}
