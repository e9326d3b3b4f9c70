import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The card shown while a store scans or works: probe mark, verb and elapsed
// time, headline, the scripted steps, the active step's detail, a bar when
// the work reports a fraction, and Cancel when `cancelAction` is given.
Item {
    id: busy

    property D.loadPhase phase
    property bool fillsPane: false
    property var cancelAction: null

    anchors.fill: fillsPane ? parent : undefined
    implicitWidth: card.width
    implicitHeight: card.height

    Accessible.role: Accessible.Grouping
    Accessible.name: state.accessibleLabel

    D.DiagnosticBusyState {
        id: state
        objectName: "busyState"
        phase: busy.phase
        reduceMotion: D.MotionGate.reduceMotion
        running: busy.visible
    }
    Component.onCompleted: state.restart()
    onVisibleChanged: if (visible) state.restart()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(D.Palette.windowBG.r, D.Palette.windowBG.g, D.Palette.windowBG.b, 0.88)

        // What the panel covers takes no click, wheel turn or hover while
        // the work runs; the card's own controls lie above this area.
        MouseArea {
            objectName: "busyInputShield"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    D.SoftShadow {
        anchors.fill: card
        anchors.margins: -blur
        cornerRadius: 14
        blur: 28
        offsetY: 10
        color: Qt.rgba(0, 0, 0, 0.28)
    }
    Rectangle {
        id: card
        objectName: "busyCard"
        anchors.centerIn: parent
        // The step list's 360 points and the padding, up to 440, as far as
        // the space offered allows: never narrower because the texts are short.
        width: Math.max(0, Math.min(440, busy.fillsPane ? busy.width - 32 : 440))
        height: body.implicitHeight + 52
        radius: 14
        color: D.Palette.card
        border.width: 1
        border.color: D.Palette.stroke

        ColumnLayout {
            id: body
            x: 28
            y: 26
            width: card.width - 56
            spacing: 18

            D.ProbeMark {
                Layout.alignment: Qt.AlignHCenter
                elapsed: state.probeElapsed
                diameter: 76
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "busyVerbLine"
                    Layout.alignment: Qt.AlignHCenter
                    text: state.verbLine
                    font.family: D.Fonts.monoFamily
                    font.pointSize: D.Fonts.qelMono.pointSize
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.1
                    color: D.Palette.textTertiary
                }
                D.Paragraph {
                    objectName: "busyHeadline"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 384
                    text: state.headline
                    font: D.Fonts.system(16, Font.DemiBold)
                    color: D.Palette.text
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Column {
                objectName: "busySteps"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(360, body.width)
                spacing: 8
                Repeater {
                    model: state.steps
                    delegate: Row {
                        required property var modelData
                        readonly property string stepState: modelData.state
                        spacing: 10
                        Item {
                            width: 16
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle {
                                anchors.centerIn: parent
                                width: 15
                                height: 15
                                radius: 7.5
                                color: "transparent"
                                border.width: 1.2
                                border.color: stepState === "active" ? D.Palette.systemAccent : D.Palette.stroke
                            }
                            D.CheckMark {
                                anchors.centerIn: parent
                                visible: stepState === "done"
                                width: 7
                                height: 7
                                lineWidth: 1.6
                                color: D.Palette.green
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                visible: stepState === "active"
                                width: 7
                                height: 7
                                radius: 3.5
                                color: D.Palette.systemAccent
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.title
                            font: D.Fonts.system(12.5, stepState === "active" ? Font.DemiBold : Font.Normal)
                            color: stepState === "active" ? D.Palette.text
                                 : stepState === "done" ? D.Palette.textSecond : D.Palette.textTertiary
                        }
                    }
                }
            }

            D.Paragraph {
                objectName: "busyDetail"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 360
                text: state.activeDetail
                font: D.Fonts.qelMono
                color: D.Palette.textTertiary
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            RowLayout {
                objectName: "busyProgress"
                visible: state.showsProgress
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(360, body.width)
                spacing: 10
                D.ZiveBar {
                    Layout.fillWidth: true
                    value: state.fraction
                    color: D.Palette.systemAccent
                    height: 4
                    implicitHeight: 4
                }
                Text {
                    objectName: "busyPercent"
                    Layout.preferredWidth: 36
                    text: state.percentText
                    font: D.Fonts.system(11, Font.DemiBold)
                    color: D.Palette.textSecond
                    horizontalAlignment: Text.AlignRight
                }
            }

            D.QuietButtonStyle {
                objectName: "Cancel"
                visible: busy.cancelAction !== null
                Layout.alignment: Qt.AlignHCenter
                text: D.ScaffoldText.cancel
                Accessible.name: text
                onClicked: busy.cancelAction()
            }
        }
    }

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: busy.visible && busy.cancelAction !== null
        onActivated: busy.cancelAction()
    }
}
