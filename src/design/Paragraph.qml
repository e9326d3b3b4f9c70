import QtQuick
import Larkspan.Design as D

// Text that wraps, its lines as far apart as its font's own line height.
// Qt lays wrapped lines without the font's leading, which sets descenders on
// the next line's capitals; every text that can take more than one line is
// a paragraph.
Text {
    wrapMode: Text.WordWrap
    lineHeightMode: Text.FixedHeight
    lineHeight: D.Fonts.lineSpacing(font)
}
