/*
 * Joins both strings unchanged; an empty unit still leaves the space.
 */
#include "design/formats/FigureText.h"

namespace FigureText {

QString withUnit(const QString& figure, const QString& unit)
{
    return figure + kUnitSpace + unit;
}

} // namespace FigureText
