import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.App

// The detail while the cleanup engine is missing: the install running with
// its live line and Cancel, or why the engine is missing with the ways to
// install it, look again or open its settings.
Rectangle {
    id: view

    required property AppState app

    color: D.Palette.windowBG

    SetupScreenModel {
        id: setupModel
        app: view.app
    }

    ColumnLayout {
        objectName: "installingFace"
        visible: setupModel.installing
        anchors.centerIn: parent
        width: Math.min(parent.width - 56, implicitWidth)
        spacing: 16

        D.DiagnosticBusy {
            objectName: "installBusy"
            Layout.alignment: Qt.AlignHCenter
            phase: setupModel.busyPhase
            fillsPane: false
        }
        // The installer's latest line, selectable so it can be copied; two
        // lines at most.
        TextEdit {
            objectName: "liveLine"
            visible: setupModel.hasLiveLine
            text: setupModel.liveLine
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 440
            Layout.maximumHeight: 2 * liveLineMetrics.height + 2
            clip: true
            readOnly: true
            selectByMouse: true
            font: D.Fonts.qelMono
            color: D.Palette.textTertiary
            selectionColor: D.Palette.accent
            selectedTextColor: D.Palette.onAccent
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            FontMetrics {
                id: liveLineMetrics
                font: D.Fonts.qelMono
            }
        }
        D.QuietButtonStyle {
            objectName: "cancelInstall"
            Layout.alignment: Qt.AlignHCenter
            large: true
            text: ShellText.cancelButton
            Accessible.name: ShellText.cancelButton
            onClicked: setupModel.cancel()
        }
    }

    ColumnLayout {
        objectName: "idleFace"
        visible: !setupModel.installing
        anchors.centerIn: parent
        width: 440
        spacing: 16

        D.Glyph {
            Layout.alignment: Qt.AlignHCenter
            symbol: "shippingbox.and.arrow.backward"
            size: 40
            color: D.Palette.textTertiary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: ShellText.setupMissingTitle
            font: D.Fonts.system(17, Font.DemiBold)
            color: D.Palette.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 440
            Layout.fillWidth: true
            text: ShellText.setupMissingBody
            font: D.Fonts.qelBody
            color: D.Palette.textSecond
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        D.Banner {
            objectName: "failureBanner"
            visible: setupModel.failed
            Layout.maximumWidth: 440
            kind: "warning"
            text: setupModel.bannerText
        }
        ColumnLayout {
            objectName: "failureDetails"
            visible: setupModel.hasDetails
            Layout.maximumWidth: 440
            Layout.fillWidth: true
            spacing: 6

            AbstractButton {
                id: disclosure
                objectName: "detailsDisclosure"
                text: ShellText.detailsTitle
                onClicked: setupModel.toggleDetails()
                contentItem: D.ButtonLabel {
                    text: disclosure.text
                    symbol: setupModel.detailsOpen ? "chevron.down" : "chevron.right"
                    font: D.Fonts.qelCaption
                    color: D.Palette.textSecond
                }
            }
            TextEdit {
                objectName: "detailsText"
                visible: setupModel.detailsOpen
                Layout.fillWidth: true
                text: setupModel.details
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: D.Fonts.qelCaption
                color: D.Palette.textSecond
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            D.FilledButtonStyle {
                objectName: "installButton"
                large: true
                primary: true
                tint: D.Palette.primaryFill
                foreground: D.Palette.primaryLabel
                enabled: !setupModel.working
                text: setupModel.installLabel
                Accessible.name: setupModel.installSpoken
                onClicked: setupModel.install()
            }
            D.QuietButtonStyle {
                objectName: "checkAgainButton"
                large: true
                enabled: !setupModel.working
                text: ShellText.checkAgainButton
                Accessible.name: ShellText.checkAgainButton
                onClicked: setupModel.checkAgain()
            }
            D.QuietButtonStyle {
                objectName: "openSettingsButton"
                large: true
                text: ShellText.openSettingsButton
                Accessible.name: ShellText.openSettingsButton
                onClicked: setupModel.openSettings()
            }
        }
    }
}
