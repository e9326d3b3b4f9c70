import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.Health

// The menu-bar panel's glance at free space: a title and the first three
// volumes with their chips; no card, no action.
ColumnLayout {
    id: section

    property StorageHealthStore store: null

    Layout.fillWidth: true
    spacing: 6

    StorageGlanceModel {
        id: glance
        store: section.store
    }

    Text {
        text: HealthText.words.glanceTitle
        font: D.Fonts.system(11, Font.DemiBold)
        color: D.Palette.textSecond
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
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.accessibilityLabel
            Text {
                objectName: "glanceName"
                Layout.fillWidth: true
                text: modelData.name
                font: D.Fonts.system(12)
                color: D.Palette.text
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            StatusChip {
                text: modelData.chipText
                tone: modelData.chipTone
                Accessible.ignored: true
            }
        }
    }
}
