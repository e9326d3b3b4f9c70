import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D
import Larkspan.DiskMap

// The sunburst with its pointer and the figure in its centre: the hovered
// sector's size and name, else the total. By keyboard the chart is one stop:
// the arrows go round the sectors, the one reached standing out as a
// hovered one does, and Return or Space opens it as a click does.
Item {
    id: chart

    property var items: []
    signal opened(string id)

    // The hovered sector's name and size, in the design's colours, just above the pointer.
    D.ToolTipStyle {
        objectName: "chartToolTip"
        text: view.tooltipFor(view.hoveredId)
        visible: hover.hovered && view.hoveredId !== ""
        x: hover.point.position.x - implicitWidth / 2
        y: hover.point.position.y - implicitHeight - 12
    }

    SunburstView {
        id: view
        objectName: "sunburst"
        anchors.fill: parent
        items: chart.items
        dark: D.Palette.dark
        animates: D.MotionGate.animates
        hoveredId: hover.hovered ? view.idAt(hover.point.position.x, hover.point.position.y)
                                 : chart.activeFocus ? view.keyId : ""
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: (point) => {
            const id = view.idAt(point.position.x, point.position.y)
            if (id !== "")
                chart.opened(id)
        }
    }
    // The figure takes its new reading with a short fade (at once with
    // motion reduced).
    readonly property string figureKey: view.hoveredId
    onFigureKeyChanged: if (D.MotionGate.animates) figureFade.restart()
    NumberAnimation {
        id: figureFade
        target: figure
        property: "opacity"
        from: 0.3
        to: 1
        duration: 120
        easing.type: Easing.OutQuad
    }
    ColumnLayout {
        id: figure
        objectName: "sunburstFigure"
        anchors.centerIn: parent
        width: Math.max(0, view.innerDiameter - 20)
        spacing: 2
        Text {
            objectName: "sunburstNumber"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: view.figureNumber
            font: D.Fonts.system(20, Font.DemiBold)
            color: D.Palette.text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: view.figureUnit
            font: D.Fonts.system(12, Font.Medium)
            color: D.Palette.textTertiary
        }
        Text {
            visible: view.figureName !== ""
            Layout.fillWidth: true
            Layout.topMargin: 1
            horizontalAlignment: Text.AlignHCenter
            text: view.figureName
            elide: Text.ElideRight
            font: D.Fonts.system(10.5)
            color: D.Palette.textSecond
        }
    }
    Repeater {
        model: view.sectors
        delegate: D.SpokenControl {
            required property var modelData
            x: modelData.x - 1
            y: modelData.y - 1
            width: 2
            height: 2
            title: modelData.name
            value: modelData.sizeText
            identifier: modelData.name
            onPressed: chart.opened(modelData.id)
        }
    }
    // The chart is one stop: the design's ring goes round it, outside its
    // rounded edge with the clear band between; the sector the arrows
    // reached stands out as a hovered one does.
    D.FocusRing {
        objectName: "chartFocusRing"
        shown: chart.activeFocus
        controlRadius: 10
    }

    // The keyboard.
    activeFocusOnTab: view.sectors.length > 0
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (view.keyId !== "")
                chart.opened(view.keyId)
            event.accepted = true
        } else if (view.moveKey(event.key)) {
            event.accepted = true
        }
    }
    Accessible.role: Accessible.List
}
