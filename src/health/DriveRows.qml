import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// The drives of the drives card, or the line that none was reported.
ColumnLayout {
    id: list

    property var card: ({})
    readonly property var rows: card.rows || []

    Layout.fillWidth: true
    spacing: 10

    Text {
        objectName: "noDrives"
        visible: list.card.showsEmpty === true
        text: list.card.emptyLine || ""
        font: D.Fonts.qelCaption
        color: D.Palette.textTertiary
    }

    Repeater {
        objectName: "driveRows"
        model: list.rows
        delegate: ColumnLayout {
            required property var modelData
            objectName: "driveRow"
            Layout.fillWidth: true
            spacing: 2
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.accessibilityLabel

            Text {
                objectName: "driveModel"
                Layout.fillWidth: true
                text: modelData.model
                font: D.Fonts.system(13, Font.Medium)
                color: D.Palette.text
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            D.Paragraph {
                objectName: "driveDetail"
                Layout.fillWidth: true
                text: modelData.detail
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
                Accessible.ignored: true
            }
            Text {
                objectName: "smartWord"
                text: modelData.smartWord
                font: D.Fonts.system(12, Font.DemiBold)
                color: HealthPalette.named(modelData.smartColor, HealthPalette.dark)
                Accessible.ignored: true
            }
        }
    }
}
