import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// One numbered step of the onboarding: its badge beside the title and
// detail, read by assistive technology as one element without the number.
RowLayout {
    id: step

    property int number: 1
    property color digitColor
    property color topColor
    property color bottomColor

    spacing: 10
    Accessible.role: Accessible.StaticText
    Accessible.name: ShellText.stepTitle(number) + "\n" + ShellText.stepDetail(number)

    Rectangle {
        objectName: "stepBadge"
        Layout.alignment: Qt.AlignTop
        implicitWidth: 22
        implicitHeight: 22
        radius: 11
        Accessible.ignored: true
        gradient: Gradient {
            GradientStop { position: 0; color: step.topColor }
            GradientStop { position: 1; color: step.bottomColor }
        }
        Text {
            anchors.centerIn: parent
            text: step.number
            font: D.Fonts.system(12, Font.Bold)
            color: step.digitColor
            Accessible.ignored: true
        }
    }
    ColumnLayout {
        spacing: 1
        Layout.fillWidth: true
        Text {
            text: ShellText.stepTitle(step.number)
            font: D.Fonts.system(13, Font.DemiBold)
            color: D.Palette.text
        }
        D.Paragraph {
            text: ShellText.stepDetail(step.number)
            font: D.Fonts.qelCaption
            color: D.Palette.textSecond
            Layout.fillWidth: true
        }
    }
}
