import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspan.Design as D

// The frame of every feature screen: its toolbar, and its content in a
// scrolling column under it, with the busy panel over the content while the
// store scans or works and the failure panel while it has failed. The
// content stays laid out underneath. The actions are functions, or null when
// the screen does not offer them.
Rectangle {
    id: screen

    property D.loadPhase phase
    property var retryAction: null
    property var rescanAction: null
    property var cancelAction: null
    default property alias content: column.data
    // The screen's main actions, at the top right in a band of their own:
    // nothing the content scrolls passes under them, and they stay in reach
    // over the busy and failure panels, which cover the content only. No
    // band where a screen has none.
    property alias toolbar: toolbarRow.data
    // The space above the content (a pane under a screen's own header row
    // sits closer to it).
    property real topPadding: 22

    // The last busy phase, so the panel keeps its words while it fades out.
    property D.loadPhase shownBusyPhase
    // A panel over the content stands for "not now": the content takes no
    // click, wheel, key or focus until the panel goes.
    readonly property bool contentBlocked: busyPresence.shown || phase.failed
    onPhaseChanged: {
        if (phase.busy)
            shownBusyPhase = phase
        // A new failure starts with its details folded away.
        if (phase.failed)
            failurePanel.detailsExpanded = false
    }
    Component.onCompleted: if (phase.busy) shownBusyPhase = phase

    color: D.Palette.windowBG

    // Short work never brings the busy panel up; once up, it stays a moment.
    D.BusyPresence {
        id: busyPresence
        objectName: "busyPresence"
        busy: screen.phase.busy
    }

    Item {
        id: toolbarBand
        objectName: "screenToolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: toolbarRow.children.length > 0
        height: visible ? toolbarRow.height + 12 : 0

        Row {
            id: toolbarRow
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 24
            spacing: 10
        }
    }

    // Where the content, and the panels over it, lie: under the toolbar.
    Item {
        id: page
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: toolbarBand.bottom
        anchors.bottom: parent.bottom
    }

    Flickable {
        id: scroller
        objectName: "screenScroller"
        anchors.fill: page
        enabled: !screen.contentBlocked
        contentWidth: width
        contentHeight: column.implicitHeight + screen.topPadding + 30
        clip: true
        boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            objectName: "screenContent"
            x: 24
            y: screen.topPadding
            width: scroller.width - 48
            spacing: 14
        }
    }

    // The item the keyboard moved to is brought into view.
    D.FocusInView {
        id: focusInView
        flickable: scroller
        content: column
    }

    // Scrolls as little as it takes to show an item of the content.
    function scrollToShow(item) {
        focusInView.show(item)
    }

    // Brings into view what a screen has just shown (the result of what the
    // user asked). The content is laid out first, so an item that has only
    // just appeared is found where it will be drawn; never called while the
    // focus moves, which can happen while an item is being taken away (a
    // layout made then would keep it).
    function bringIntoView(item) {
        column.ensurePolished()
        scrollToShow(item)
    }

    D.FailurePanel {
        id: failurePanel
        objectName: "failurePanel"
        anchors.fill: page
        visible: screen.phase.failed
        message: screen.phase.message
        hasDetails: screen.phase.hasDetails
        details: screen.phase.details
        retryAction: screen.retryAction
        rescanAction: screen.rescanAction
    }

    // Before the busy panel comes up the content looks as it did, but takes
    // no click or wheel turn: the work has begun.
    MouseArea {
        objectName: "busyWaitShield"
        anchors.fill: page
        visible: screen.phase.busy && !busyPresence.shown
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Item {
        id: busyLayer
        objectName: "busyLayer"
        anchors.fill: page
        opacity: busyPresence.shown ? 1 : 0
        visible: opacity > 0
        // Fades in either case: Reduce Motion keeps opacity changes.
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Loader {
            anchors.fill: parent
            active: busyLayer.visible
            sourceComponent: D.DiagnosticBusy {
                objectName: "busyPanel"
                phase: screen.shownBusyPhase
                fillsPane: true
                cancelAction: screen.cancelAction
            }
        }
    }
}
