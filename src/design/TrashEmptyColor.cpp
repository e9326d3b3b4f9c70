/*
 * Picks one of four fixed reds: lighter ones for dark, deeper ones for light.
 */
#include "design/TrashEmptyColor.h"

QColor TrashEmptyColor::color(bool dark, bool increaseContrast)
{
    if (dark)
        return increaseContrast ? QColor(0xFF, 0x8A, 0x80) : QColor(0xFF, 0x7B, 0x72);
    return increaseContrast ? QColor(0xB7, 0x1C, 0x1C) : QColor(0xC6, 0x28, 0x28);
}
