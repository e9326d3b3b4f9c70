import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// The Dashboard's glance at free space: the first three volumes with their
// chips, and the way to Drive Health.
D.Card {
    id: storageCard

    property StorageHealthStore store: null
    // The application state; "Open Drive Health" selects the screen through it.
    property QtObject app: null

    StorageGlanceModel {
        id: glance
        store: storageCard.store
        app: storageCard.app
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 10

        D.CardHeader {
            title: HealthText.words.glanceTitle
            symbol: "internaldrive"
        }
        Text {
            objectName: "glanceChecking"
            visible: !glance.hasRows
            text: HealthText.words.checkingFreeSpace
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
        }
        Repeater {
            objectName: "glanceRows"
            model: glance.rows
            delegate: RowLayout {
                required property var modelData
                objectName: "glanceRow"
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.accessibilityLabel
                Text {
                    objectName: "glanceName"
                    Layout.fillWidth: true
                    text: modelData.name
                    font: D.Fonts.system(12.5, Font.Medium)
                    color: D.Palette.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                Item { Layout.minimumWidth: 8 }
                StatusChip {
                    text: modelData.chipText
                    tone: modelData.chipTone
                    Accessible.ignored: true
                }
            }
        }
        D.QuietButtonStyle {
            objectName: "openDriveHealth"
            text: HealthText.words.openDriveHealth
            Accessible.name: text
            onClicked: glance.openDriveHealth()
        }
    }
}
