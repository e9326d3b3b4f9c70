import QtQuick
import Larkspan.Design as D

// A button's label: an optional symbol before the title, laid out as a row
// lays out what it holds (an empty part takes no room). With `elide` set, a
// title given less room than it needs ends in an ellipsis; the label still
// asks for its whole width.
Item {
    id: label

    property string text: ""
    property string symbol: ""
    property font font
    property color color
    property int elide: Text.ElideNone
    property real spacing: 5

    // By what the label holds, never by whether it is on screen: a size that
    // followed visibility would change as the button's parent is hidden.
    readonly property bool glyphShown: label.symbol !== "" && glyph.implicitWidth > 0 && glyph.implicitHeight > 0
    readonly property bool titleShown: title.implicitWidth > 0 && title.implicitHeight > 0

    implicitWidth: (glyphShown ? glyph.implicitWidth : 0) + (glyphShown && titleShown ? spacing : 0)
                   + (titleShown ? title.implicitWidth : 0)
    implicitHeight: Math.max(glyphShown ? glyph.implicitHeight : 0, titleShown ? title.implicitHeight : 0)

    D.Glyph {
        id: glyph
        anchors.verticalCenter: parent.verticalCenter
        visible: label.symbol !== ""
        symbol: label.symbol
        size: label.font.pixelSize > 0 ? label.font.pixelSize : 13
        color: label.color
    }
    Text {
        id: title
        x: label.glyphShown ? glyph.implicitWidth + label.spacing : 0
        anchors.verticalCenter: parent.verticalCenter
        width: label.elide === Text.ElideNone ? undefined : Math.max(0, Math.min(implicitWidth, label.width - x))
        text: label.text
        font: label.font
        color: label.color
        elide: label.elide
        maximumLineCount: label.elide === Text.ElideNone ? undefined : 1
    }
}
