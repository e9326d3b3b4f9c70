import QtQuick
import Larkspan.Design as D

// A push button of a settings pane: the quiet button at the size of the
// platform's default push button.
D.QuietButtonStyle {
    font: D.Fonts.system(12, Font.Medium)
    leftPadding: 8
    rightPadding: 8
}
