import QtQuick
import Larkspan.Design as D
import Larkspan.DiskMap

// The treemap with its pointer: hovering brightens a tile and shows its name
// and size, a click opens it; each tile is a spoken control as well.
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
        hoveredId: hover.hovered ? view.idAt(hover.point.position.x, hover.point.position.y) : ""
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
}
