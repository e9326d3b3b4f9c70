import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// One failing drive with its three answers. The card only reports the press;
// the screen's model sends it to the store.
Item {
    id: failingCard

    property var card: ({})
    // Whether "Back Up Now" can open anything here.
    property bool offersBackUp: true

    signal backUpNow()
    signal learnMore()
    signal snooze()

    Layout.fillWidth: true
    implicitHeight: body.implicitHeight + 32

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: D.Palette.card
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        D.Paragraph {
            objectName: "failingTitle"
            Layout.fillWidth: true
            text: failingCard.card.title || ""
            font: D.Fonts.system(16, Font.DemiBold)
            color: D.Palette.text
        }
        D.Paragraph {
            Layout.fillWidth: true
            text: HealthText.words.failingBody
            font: D.Fonts.system(13)
            color: D.Palette.textSecond
        }
        RowLayout {
            spacing: 8
            D.FilledButtonStyle {
                objectName: "backUpNow"
                visible: failingCard.offersBackUp
                primary: true
                text: HealthText.words.backUpNow
                Accessible.name: text
                onClicked: failingCard.backUpNow()
            }
            D.QuietButtonStyle {
                objectName: "learnMore"
                text: HealthText.words.learnMore
                Accessible.name: text
                onClicked: failingCard.learnMore()
            }
            D.QuietButtonStyle {
                objectName: "snooze"
                text: HealthText.words.snooze
                Accessible.name: text
                onClicked: failingCard.snooze()
            }
        }
    }
}
