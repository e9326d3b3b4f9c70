import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// The screen scaffold in each phase, the busy panel, the marks, the charts,
// the check box and the attention rules, for review in both appearances.
// The scaffold gallery test renders it to PNG.
Rectangle {
    id: gallery

    width: 1180
    height: 1640
    color: D.Palette.windowBG

    component SectionTitle: Text {
        font: D.Fonts.qelLabel
        color: D.Palette.textTertiary
        Layout.topMargin: 6
    }

    component SampleContent: ColumnLayout {
        Layout.fillWidth: true
        spacing: 14
        D.ReclaimHeader {
            caption: "Reclaimable"
            bytes: 1234567
            subtitle: "Caches, logs and leftovers"
        }
        D.Card {
            D.KeyValue { key: "User caches"; value: "812 KB" }
            D.KeyValue { key: "Logs"; value: "422 KB" }
        }
    }

    component Framed: Rectangle {
        default property alias inner: holder.data
        Layout.preferredWidth: 370
        Layout.preferredHeight: 440
        color: "transparent"
        border.width: 1
        border.color: D.Palette.stroke
        Item {
            id: holder
            anchors.fill: parent
            anchors.margins: 1
            clip: true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 10

        SectionTitle { text: "SCREEN: READY WITH A TOOLBAR · SCANNING · WORKING WITH CANCEL" }
        RowLayout {
            spacing: 16
            Framed {
                D.Screen {
                    anchors.fill: parent
                    phase: D.Phases.ready()
                    topPadding: 12
                    toolbar: D.QuietButtonStyle { symbol: "arrow.clockwise"; text: "Refresh" }
                    SampleContent {}
                }
            }
            Framed {
                D.Screen {
                    anchors.fill: parent
                    phase: D.Phases.scanning("Scanning system junk…")
                    SampleContent {}
                }
            }
            Framed {
                D.Screen {
                    anchors.fill: parent
                    phase: D.Phases.working("Cleaning selected caches…", 0.7)
                    cancelAction: function () {}
                    SampleContent {}
                }
            }
        }

        SectionTitle { text: "SCREEN: FAILED WITH DETAILS AND BOTH ACTIONS · FAILED, RESCAN ONLY · FAILED, MESSAGE ONLY" }
        RowLayout {
            spacing: 16
            Framed {
                D.Screen {
                    anchors.fill: parent
                    phase: D.Phases.failedWithDetails(
                               "The cleanup engine did not answer in time, so the preview could not be built. Nothing was removed.",
                               "clean --dry-run exited with status 124 after 120 s\n~/Library/Caches/com.example.app: Operation not permitted")
                    retryAction: function () {}
                    rescanAction: function () {}
                    Component.onCompleted: {
                        for (let i = 0; i < children.length; ++i)
                            if (children[i].objectName === "failurePanel")
                                children[i].detailsExpanded = true
                    }
                    SampleContent {}
                }
            }
            Framed {
                D.Screen {
                    anchors.fill: parent
                    phase: D.Phases.failedWithDetails("The disk could not be read.", "statfs: Input/output error")
                    rescanAction: function () {}
                    SampleContent {}
                }
            }
            Framed {
                D.Screen {
                    anchors.fill: parent
                    phase: D.Phases.failed("The history could not be read.")
                    SampleContent {}
                }
            }
        }

        RowLayout {
            spacing: 24
            Layout.fillWidth: true

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 10
                SectionTitle { text: "BUSY PANEL, NOT FILLING (INSTALLING)" }
                D.DiagnosticBusy {
                    phase: D.Phases.scanning("Installing the cleanup engine with Homebrew…")
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: 10

                SectionTitle { text: "MARKS AND HERO FIGURE" }
                RowLayout {
                    spacing: 18
                    D.ProbeMark { elapsed: 0 }
                    D.ProbeMark { elapsed: 0.9 }
                    D.LarkspanMark { size: 18 }
                    D.LarkspanMark { size: 48 }
                    D.LarkspanMark { size: 96 }
                    D.HeroFigure { text: "42.0" }
                }

                SectionTitle { text: "HEALTH RINGS AND GAUGES" }
                RowLayout {
                    spacing: 18
                    D.HealthRing { score: 92; caption: "HEALTH"; diameter: 100; lineWidth: 9 }
                    D.HealthRing { score: 70; caption: "FAIR"; diameter: 100; lineWidth: 9 }
                    D.HealthRing { score: 40; diameter: 100; lineWidth: 9 }
                    D.MiniGauge { value: 0.426; color: D.Palette.blue }
                    D.MiniGauge { value: 0.005; color: D.Palette.teal }
                    D.MiniGauge { value: 0.8; color: D.Palette.orange; label: "Swap" }
                }

                SectionTitle { text: "SPARKLINES AND COLUMNS" }
                RowLayout {
                    spacing: 18
                    D.Sparkline {
                        Layout.preferredWidth: 150
                        Layout.preferredHeight: 44
                        values: [12, 18, 9, 22, 30, 26, 41, 35, 28, 33]
                        color: D.Palette.blue
                        filled: true
                    }
                    D.Sparkline {
                        Layout.preferredWidth: 150
                        Layout.preferredHeight: 44
                        values: [40, 60, 150, 80, 20, 0]
                        ceiling: 100
                        color: D.Palette.pink
                    }
                    D.Sparkline {
                        Layout.preferredWidth: 150
                        Layout.preferredHeight: 44
                        values: [0, 0, 0, 0]
                        color: D.Palette.teal
                        filled: true
                    }
                    D.ColumnChart {
                        Layout.preferredWidth: 220
                        Layout.preferredHeight: 60
                        values: [0, 5, 10, 2, 0, 7, 3]
                        color: D.Palette.accent
                    }
                }

                SectionTitle { text: "CHECK BOXES: OFF · ON · MIXED · DISABLED" }
                RowLayout {
                    spacing: 10
                    D.ZiveCheckbox { checkState: "off"; label: "User caches" }
                    D.ZiveCheckbox { checkState: "on"; label: "User caches" }
                    D.ZiveCheckbox { checkState: "mixed"; label: "User caches" }
                    D.ZiveCheckbox { checkState: "off"; enabled: false; label: "User caches" }
                    D.ZiveCheckbox { checkState: "on"; enabled: false; label: "User caches" }
                    D.ZiveCheckbox { checkState: "mixed"; enabled: false; label: "User caches" }
                }

                SectionTitle { text: "SIDEBAR ATTENTION" }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: [
                            { count: 0, levels: [] },
                            { count: 3, levels: ["ok", "low"] },
                            { count: 0, levels: ["low", "critical", "low"] }
                        ]
                        delegate: D.Pill {
                            required property var modelData
                            readonly property var rows: D.DirectionB.hotItems(modelData.count, modelData.levels)
                            text: rows.length === 0 ? "no attention" : rows.join(" + ")
                            tone: rows.indexOf("driveHealthCritical") >= 0 ? "bad" : rows.length > 0 ? "warn" : "neutral"
                        }
                    }
                }
            }
        }
    }
}
