import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// A button drawn as its text alone (a breadcrumb, a member of a group): the
// pointer clicks it, Tab reaches it, Space or Return presses it, and it wears
// the focus ring only when the keyboard brought it there.
T.AbstractButton {
    id: control

    property color color: D.Palette.text
    property int elide: Text.ElideNone
    property int horizontalAlignment: Text.AlignLeft

    focusPolicy: Qt.StrongFocus
    // Room inside the button for the ring, which a clipping row of
    // buttons would otherwise cut.
    padding: 3
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: text

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.color
        elide: control.elide
        horizontalAlignment: control.horizontalAlignment
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        opacity: control.down ? 0.7 : 1
        Accessible.ignored: true
    }

    D.FocusRing {
        objectName: "textButtonFocusRing"
        shown: control.visualFocus
        anchors.margins: 0
        radius: 5
    }
}
