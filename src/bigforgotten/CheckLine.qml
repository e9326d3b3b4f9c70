import QtQuick
import QtQuick.Layouts
import Larkspan.Design as D

// A check box with its label beside it; a click on either flips it. The line
// is one stop of the Tab order and wears the ring round both; Return or
// Enter flips it (the screen's space bar previews a file).
Item {
    id: line

    property string text: ""
    property bool checked: false
    signal toggled()

    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight
    activeFocusOnTab: enabled
    Keys.onReturnPressed: line.toggled()
    Keys.onEnterPressed: line.toggled()
    Keys.onSpacePressed: line.toggled()

    RowLayout {
        id: body
        anchors.fill: parent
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

    D.FocusRing {
        objectName: line.objectName + "FocusRing"
        controlRadius: 5
    }
}
