import QtQuick
import Larkspan.Design as D

// A button of one Startup Items row; named by its title and the row's id.
D.QuietButtonStyle {
    required property string name

    objectName: name
    font: D.Fonts.system(11.5, Font.Medium)
    leftPadding: 9
    rightPadding: 9
    topPadding: 3.5
    bottomPadding: 3.5
    Accessible.name: text
}
