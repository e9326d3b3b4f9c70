import QtQuick
import Larkspan.Design as D
import Larkspan.App

// The detail of a screen that is not built yet: its title and nothing else.
Rectangle {
    id: view

    property string title: ""

    color: D.Palette.windowBG

    Text {
        objectName: "featureTitle"
        anchors.centerIn: parent
        text: view.title
        font: D.Fonts.system(17, Font.DemiBold)
        color: D.Palette.textTertiary
    }
}
