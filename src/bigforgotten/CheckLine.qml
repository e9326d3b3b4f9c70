import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A check box with its label beside it; a click on either flips it.
RowLayout {
    id: line

    property string text: ""
    property bool checked: false
    signal toggled()

    spacing: 6

    D.ZiveCheckbox {
        objectName: line.objectName + ".box"
        checkState: line.checked ? "on" : "off"
        label: line.text
        onClicked: line.toggled()
    }
    Text {
        text: line.text
        font: D.Fonts.qelBody
        color: D.Palette.text
        Accessible.ignored: true
        TapHandler { onTapped: line.toggled() }
    }
}
