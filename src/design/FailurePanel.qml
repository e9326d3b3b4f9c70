import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// What a screen shows over its content when its store failed: the message,
// the technical details behind a "Details" disclosure, and the screen's
// retry actions (functions, or null when the screen offers none).
Rectangle {
    id: panel

    property string message: ""
    property bool hasDetails: false
    property string details: ""
    property var retryAction: null
    property var rescanAction: null
    property bool detailsExpanded: false

    color: Qt.rgba(D.Palette.windowBG.r, D.Palette.windowBG.g, D.Palette.windowBG.b, 0.96)

    // Nothing reaches the content below: clicks, wheel turns and hovers end
    // here; the panel's own controls lie above this area.
    MouseArea {
        objectName: "failureInputShield"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    ColumnLayout {
        id: stack
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 9

        D.Glyph {
            Layout.alignment: Qt.AlignHCenter
            symbol: "exclamationmark.triangle"
            size: 26
            color: D.Palette.textTertiary
        }
        Text {
            objectName: "failureTitle"
            Layout.alignment: Qt.AlignHCenter
            text: D.ScaffoldText.failureTitle
            font: D.Fonts.system(13, Font.Medium)
            color: D.Palette.text
        }
        D.Paragraph {
            objectName: "failureMessage"
            // The panel's centred column, 380 points at most: the message is
            // centred in it and "Details" starts at its leading edge.
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: Math.min(380, stack.width)
            text: panel.message
            font: D.Fonts.qelCaption
            color: D.Palette.textTertiary
            horizontalAlignment: Text.AlignHCenter
        }
        ColumnLayout {
            objectName: "failureDetails"
            visible: panel.hasDetails
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: Math.min(380, stack.width)
            spacing: 6

            // The toggle sits on the panel's centre line with everything
            // else in the column; the text it opens reads from the left.
            Item {
                objectName: "detailsToggle"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: toggleRow.implicitWidth
                implicitHeight: toggleRow.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: D.ScaffoldText.details
                Row {
                    id: toggleRow
                    spacing: 4
                    D.Glyph {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: panel.detailsExpanded ? "chevron.down" : "chevron.right"
                        size: 11
                        color: D.Palette.textSecond
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: D.ScaffoldText.details
                        font: D.Fonts.qelCaption
                        color: D.Palette.textSecond
                    }
                }
                MouseArea {
                    anchors.fill: toggleRow
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.detailsExpanded = !panel.detailsExpanded
                }
            }
            TextEdit {
                objectName: "detailsText"
                visible: panel.detailsExpanded
                Layout.fillWidth: true
                text: panel.details
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignLeft
                font: D.Fonts.qelCaption
                color: D.Palette.textTertiary
                selectionColor: D.Palette.accent
            }
        }
        Row {
            objectName: "failureActions"
            visible: panel.retryAction !== null || panel.rescanAction !== null
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            spacing: 10
            D.QuietButtonStyle {
                objectName: "Try Again"
                visible: panel.retryAction !== null
                text: D.ScaffoldText.tryAgain
                Accessible.name: text
                onClicked: panel.retryAction()
            }
            D.QuietButtonStyle {
                objectName: "Rescan"
                visible: panel.rescanAction !== null
                text: D.ScaffoldText.rescan
                Accessible.name: text
                onClicked: panel.rescanAction()
            }
        }
    }
}
