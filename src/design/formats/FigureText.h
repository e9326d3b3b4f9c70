#pragma once

#include <QString>

// A figure and its unit as the screen shows them: one word to the line
// breaker, so a line never ends between "12.3" and "KB", "5" and "min." or
// "42" and "°C". Every shown figure that carries a unit is joined here. Text
// that leaves the screen (files, history, engine arguments) keeps a plain
// space or none.
namespace FigureText {

// The no-break space that holds a figure to its unit.
inline constexpr QChar kUnitSpace{0x00A0};

// "<figure> <unit>", joined by the no-break space.
QString withUnit(const QString& figure, const QString& unit);

} // namespace FigureText
