import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// The physical drives with their SMART words: loading, read, or failed to
// read (then the last known list).
D.Card {
    id: drivesCard

    property var card: ({})

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 10

        D.CardHeader {
            title: HealthText.words.drivesTitle
            symbol: "externaldrive"
        }
        Text {
            objectName: "drivesError"
            visible: drivesCard.card.readError === true
            text: drivesCard.card.errorLine || ""
            font: D.Fonts.system(13)
            color: D.Palette.textSecond
        }
        DriveRows {
            visible: drivesCard.card.showsRows === true
            card: drivesCard.card
        }
        Text {
            objectName: "drivesChecked"
            visible: text !== ""
            text: drivesCard.card.checkedLine || ""
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
        }
        Text {
            objectName: "drivesLoading"
            visible: drivesCard.card.loading === true
            text: drivesCard.card.loadingLine || ""
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
        }
    }
}
