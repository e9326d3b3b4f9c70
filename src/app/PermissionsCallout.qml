import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// The card that lists the missing privacy permissions with a shortcut to
// each settings pane. It takes no space while nothing is missing.
Item {
    id: callout

    required property AppState app

    Layout.fillWidth: true
    implicitWidth: card.implicitWidth
    implicitHeight: calloutModel.shown ? card.implicitHeight : 0
    visible: calloutModel.shown

    PermissionsCalloutModel {
        id: calloutModel
        app: callout.app
    }

    D.Card {
        id: card
        objectName: "permissionsCard"
        width: parent.width
        padding: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                D.Glyph {
                    symbol: calloutModel.symbol
                    size: 13
                    color: D.Palette.orange
                }
                D.Paragraph {
                    text: ShellText.calloutHeader
                    font: D.Fonts.system(13, Font.DemiBold)
                    color: D.Palette.text
                    Layout.fillWidth: true
                }
                D.QuietButtonStyle {
                    objectName: "calloutRecheck"
                    text: ShellText.recheck
                    onClicked: calloutModel.recheck()
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 9
                Repeater {
                    model: calloutModel.rows
                    delegate: RowLayout {
                        required property var modelData
                        objectName: "permissionRow." + modelData.row
                        Layout.fillWidth: true
                        spacing: 10
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 1
                            Text {
                                text: modelData.title
                                font: D.Fonts.system(12.5, Font.Medium)
                                color: D.Palette.text
                            }
                            D.Paragraph {
                                text: modelData.detail
                                font: D.Fonts.qelCaption
                                color: D.Palette.textSecond
                                Layout.fillWidth: true
                            }
                        }
                        Item { Layout.minimumWidth: 8 }
                        D.QuietButtonStyle {
                            objectName: "openSettingsFor." + modelData.row
                            visible: calloutModel.opensSystemSettings
                            Layout.alignment: Qt.AlignTop
                            Layout.minimumWidth: implicitWidth
                            text: ShellText.openSettingsEllipsis
                            onClicked: calloutModel.openSettingsFor(modelData.row)
                        }
                    }
                }
            }

            D.Paragraph {
                text: ShellText.calloutFootnote
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
                Layout.fillWidth: true
            }
        }
    }
}
