import QtQuick
import Larkspan.Design as D

// The application's mark at `size` by `size`, in its rounded frame with a
// small drop shadow.
Item {
    id: mark

    property real size: 18

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    D.SoftShadow {
        anchors.fill: parent
        anchors.margins: -blur
        cornerRadius: mark.size * 0.27
        blur: 2
        offsetY: 1
        color: Qt.rgba(0, 0, 0, 0.25)
    }
    D.RoundedImage {
        objectName: "markImage"
        anchors.fill: parent
        source: ":/Larkspan/Design/assets/larkspan-mark.svg"
        cornerRadius: mark.size * 0.27
    }
}
