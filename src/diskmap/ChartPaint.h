#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

// What both charts paint alike: token colours, label fonts and white text
// with a soft shadow.
namespace ChartPaint {

// A colour token's value in the appearance; an unknown name gives the track.
QColor tokenColor(const QString& name, bool dark);
// The colour with `amount` (0 to 1) added to each channel.
QColor brighter(const QColor& color, double amount);
QFont systemFont(double points, QFont::Weight weight = QFont::Normal);
// A label's lines in `width`, `lines` at most: broken between words only,
// the last elided, and a word too long for its line elided on it, that line
// the last (a word is never split over two lines). Line breaks and control
// characters in the text read as spaces.
QStringList labelLines(const QString& text, const QFont& font, double width, int lines);
// White text in `rect` with a black shadow one point below, laid out as
// labelLines gives it. Answers the number of lines drawn.
int shadowedText(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, double opacity,
                  double shadowOpacity, int flags, int lines);
// The same for lines already laid out.
void shadowedLines(QPainter* painter, const QRectF& rect, const QStringList& lines, const QFont& font,
                   double opacity, double shadowOpacity, int flags);

} // namespace ChartPaint
