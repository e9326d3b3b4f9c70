import QtQuick
import Larkspan.Design as D
import Larkspan.Health

// The half-circle free-space gauge: track, then (for a watched volume) the
// low zone and the critical and low ticks, then the value arc. The spans and
// the arc's colour token come from the view model.
Item {
    id: gauge

    property var spans: ({})
    readonly property var lowZone: spans.lowZone || ({ start: 0, end: 0 })
    readonly property var criticalTick: spans.criticalTick || ({ start: 0, end: 0 })
    readonly property var lowTick: spans.lowTick || ({ start: 0, end: 0 })

    implicitWidth: 148
    implicitHeight: 86
    Accessible.ignored: true

    HalfArc {
        anchors.fill: parent
        start: 0
        end: 1
        color: HealthPalette.wellTrack
        roundCap: true
    }
    HalfArc {
        objectName: "lowZoneArc"
        anchors.fill: parent
        visible: gauge.spans.marks === true
        start: gauge.lowZone.start
        end: gauge.lowZone.end
        color: HealthPalette.lowZoneArc
        roundCap: false
    }
    HalfArc {
        objectName: "criticalTick"
        anchors.fill: parent
        visible: gauge.spans.marks === true
        start: gauge.criticalTick.start
        end: gauge.criticalTick.end
        color: HealthPalette.wellCritical
        roundCap: false
    }
    HalfArc {
        objectName: "lowTick"
        anchors.fill: parent
        visible: gauge.spans.marks === true
        start: gauge.lowTick.start
        end: gauge.lowTick.end
        color: D.Palette.sunshineMoment
        roundCap: false
    }
    HalfArc {
        objectName: "valueArc"
        anchors.fill: parent
        start: 0
        end: gauge.spans.fraction || 0
        color: HealthPalette.named(gauge.spans.arcColor || "wellTrack", HealthPalette.dark)
        roundCap: true
    }
}
