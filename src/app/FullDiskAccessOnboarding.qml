import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// The first-run screen that asks for Full Disk Access: a welcome panel with
// the brand tile beside the three steps and their buttons.
Rectangle {
    id: onboarding
    objectName: "fullDiskAccessOnboarding"

    required property AppState app

    color: D.Palette.windowBG

    OnboardingModel {
        id: onboardingModel
        app: onboarding.app
        dark: D.Palette.dark
        increaseContrast: D.Palette.increaseContrast
    }

    // The two columns as one block, centred in the window.
    RowLayout {
        objectName: "onboardingColumns"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: 28
        width: Math.min(implicitWidth, parent.width - 56)
        spacing: 28

        // The welcome panel.
        Rectangle {
            objectName: "welcomePanel"
            Layout.fillHeight: true
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            color: onboardingModel.panelColor

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 22
                spacing: 12

                Item {
                    implicitWidth: 72
                    implicitHeight: 72
                    D.SoftShadow {
                        objectName: "brandGlow"
                        visible: onboardingModel.glows
                        anchors.fill: parent
                        anchors.margins: -blur
                        cornerRadius: 18
                        blur: 24
                        offsetY: 0
                        color: Qt.rgba(onboardingModel.glowColor.r, onboardingModel.glowColor.g, onboardingModel.glowColor.b, 0.35)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 18
                        color: onboardingModel.panelColor
                        D.Glyph {
                            anchors.centerIn: parent
                            symbol: onboardingModel.tileSymbol
                            size: 30
                            color: D.Palette.sunshineMoment
                        }
                    }
                }
                Text {
                    text: ShellText.welcomeEyebrow
                    font: D.Fonts.system(11, Font.Bold)
                    color: onboardingModel.panelTextColor
                }
                Text {
                    text: ShellText.welcomeTitle
                    font: D.Fonts.system(22, Font.DemiBold)
                    color: onboardingModel.panelTextColor
                }
                D.Paragraph {
                    text: ShellText.welcomeBody
                    font: D.Fonts.qelBody
                    color: onboardingModel.panelTextColor
                    Layout.maximumWidth: 240
                    Layout.fillWidth: true
                }
            }
        }

        ColumnLayout {
            objectName: "onboardingSteps"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 14

            Text {
                text: ShellText.fdaTitle
                font: D.Fonts.system(17, Font.DemiBold)
                color: D.Palette.text
            }
            D.Paragraph {
                text: ShellText.fdaBody
                font: D.Fonts.qelBody
                color: D.Palette.textSecond
                Layout.maximumWidth: 460
                Layout.fillWidth: true
            }
            Repeater {
                model: 3
                delegate: OnboardingStep {
                    required property int index
                    number: index + 1
                    digitColor: onboardingModel.stepDigitColor
                    topColor: onboardingModel.stepTopColor
                    bottomColor: onboardingModel.stepBottomColor
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                spacing: 10
                D.FilledButtonStyle {
                    objectName: "openPrivacySettings"
                    visible: onboardingModel.opensSystemSettings
                    large: true
                    primary: true
                    tint: D.Palette.primaryFill
                    foreground: D.Palette.primaryLabel
                    text: ShellText.openPrivacySettings
                    onClicked: onboardingModel.openPrivacySettings()
                }
                D.QuietButtonStyle {
                    objectName: "recheck"
                    large: true
                    text: ShellText.recheck
                    onClicked: onboardingModel.recheck()
                }
                D.QuietButtonStyle {
                    objectName: "Continue with limited results"
                    large: true
                    text: ShellText.continueLimited
                    onClicked: onboardingModel.continueLimited()
                }
            }
            Text {
                text: ShellText.fdaFootnote
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
            }
        }
    }
}
