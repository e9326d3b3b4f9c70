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
    // The ring on the tile the keyboard is on, in the canvas around it.
    Item {
        x: view.keyFrame.x
        y: view.keyFrame.y
        width: view.keyFrame.width
        height: view.keyFrame.height
        visible: chart.activeFocus && view.keyId !== ""
        D.FocusRing {
            objectName: "tileFocusRing"
            shown: parent.visible
            anchors.margins: 0
            radius: 6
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
