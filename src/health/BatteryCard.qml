import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// The battery's condition, maximum capacity and cycle count, spoken as one.
D.Card {
    id: batteryCard

    property var card: ({})

    Accessible.role: Accessible.StaticText
    Accessible.name: card.accessibilityLabel || ""

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8

        D.CardHeader {
            title: HealthText.words.batteryTitle
            symbol: "battery.100"
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "batteryCondition"
                text: batteryCard.card.condition || ""
                font: D.Fonts.system(13, Font.DemiBold)
                color: HealthPalette.named(batteryCard.card.conditionColor || "", HealthPalette.dark)
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "batteryCapacity"
                visible: text !== ""
                text: batteryCard.card.capacity || ""
                font: D.Fonts.system(13)
                color: D.Palette.textSecond
            }
        }
        Text {
            objectName: "batteryCycles"
            visible: text !== ""
            text: batteryCard.card.cycles || ""
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
        }
    }
}
