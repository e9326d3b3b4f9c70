#pragma once

#include <QColor>
#include <QFont>
#include <QString>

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
// White text in `rect` with a black shadow one point below, `lines` lines at
// most (a word too long for a line is broken), the last elided. Answers the
// number of lines drawn.
int shadowedText(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, double opacity,
                  double shadowOpacity, int flags, int lines);

} // namespace ChartPaint
