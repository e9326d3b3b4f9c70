import QtQuick
import QtQuick.Controls
import Larkspan.App

ApplicationWindow {
    id: window
    objectName: MainWindowText.windowName
    title: MainWindowText.title
    width: 1320
    height: 872
    minimumWidth: 1080
    minimumHeight: 680
    visible: true

    Item {
        id: root
        objectName: "rootView"
        anchors.fill: parent
    }
}
