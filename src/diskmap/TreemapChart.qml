import QtQuick
import Larkspan.Design as D
import Larkspan.DiskMap

// The treemap with its pointer: hovering brightens a tile and shows its name
// and size, a click opens it; each tile is a spoken control as well. By
// keyboard the map is one stop: the arrows move between the tiles, Return
// or Space opens the tile as a click does, and the tile wears the ring.
Item {
    id: chart

    property var items: []
    property string selectedId: ""
    property color canvas: D.Palette.track
    // What the chart lies on, as the window shows it (the card over the
    // window), which a canvas with some transparency lets through.
    property color behind: Qt.tint(D.Palette.windowBG, D.Palette.card)
    signal opened(string id)

    // The hovered tile's name and size, in the design's colours, just above the pointer.
    D.ToolTipStyle {
        objectName: "chartToolTip"
        text: view.tooltipFor(view.hoveredId)
        visible: hover.hovered && view.hoveredId !== ""
        x: hover.point.position.x - implicitWidth / 2
        y: hover.point.position.y - implicitHeight - 12
    }

    TreemapView {
        id: view
        objectName: "treemap"
        anchors.fill: parent
        items: chart.items
        selectedId: chart.selectedId
        canvas: chart.canvas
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
    Repeater {
        model: view.tiles
        delegate: D.SpokenControl {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            title: modelData.name
            value: modelData.sizeText
            identifier: modelData.name
            onPressed: chart.opened(modelData.id)
        }
    }
    // The design's ring round the tile the keyboard is on, outside it with
    // its clear band between. Within the chart the band lies over the thin
    // canvas between the tiles and the edges of the neighbours, so the ring
    // has the canvas's colour on both sides, as a control's ring has the
    // window round it: it reads apart from the tile and its neighbours
    // whatever their colours. Past the chart's edge it has the card round
    // it, and the chart does not clip it.
    Item {
        objectName: "tileFocusBand"
        anchors.fill: parent
        clip: true
        visible: tileRing.visible
        Accessible.ignored: true
        Rectangle {
            readonly property real reach: 2 * tileRing.gap + tileRing.stroke
            x: view.keyFrame.x - reach
            y: view.keyFrame.y - reach
            width: view.keyFrame.width + 2 * reach
            height: view.keyFrame.height + 2 * reach
            radius: tileRing.controlRadius + reach
            color: "transparent"
            border.width: reach
            border.color: Qt.tint(chart.behind, chart.canvas)
        }
    }
    Item {
        x: view.keyFrame.x
        y: view.keyFrame.y
        width: view.keyFrame.width
        height: view.keyFrame.height
        D.FocusRing {
            id: tileRing
            objectName: "tileFocusRing"
            shown: chart.activeFocus && view.keyId !== ""
            controlRadius: 5
        }
    }

    // The keyboard.
    activeFocusOnTab: view.tiles.length > 0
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
