import QtQuick
import QtQuick.Templates as T
import Larkspan.Design as D

// The tooltip of every control: caption text on the card colour with a
// hairline, wrapping beyond 320 points. Place it in the control and bind
// `visible` to the control's hover: `D.ToolTipStyle { text: ...; visible: parent.hovered }`.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    implicitWidth: Math.min(320 + leftPadding + rightPadding,
                            Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                     implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    margins: 6
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    delay: 600
    font: D.Fonts.qelCaption
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: D.Paragraph {
        objectName: "toolTipText"
        text: control.text
        font: control.font
        color: D.Palette.text
    }
    background: D.PopupSurface {
        radius: 6
        shadowBlur: 8
    }
}
