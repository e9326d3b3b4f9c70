/*
 * Lets QML call the DirectionB rules by turning level names into arcs, rows into names and colour
 * codes into QColor values.
 */
#include "design/DirectionBRules.h"

#include "design/DirectionB.h"

#include <QColor>

QStringList DirectionBRules::hotItems(int leftoverCount, const QStringList& driveLevels) const
{
    QList<DirectionB::Arc> levels;
    for (const QString& name : driveLevels)
        levels.append(DirectionB::arcFromString(name).value_or(DirectionB::Arc::ok));
    QStringList rows;
    for (DirectionB::Row row : DirectionB::hotItems(leftoverCount, levels))
        rows.append(DirectionB::toString(row));
    return rows;
}

QVariantList DirectionBRules::heroStops(bool dark, bool increaseContrast) const
{
    QVariantList colors;
    // The codes have no alpha byte, so it is filled in to make the value opaque: 0xFF7AA8 becomes
    // 0xFFFF7AA8.
    for (std::uint32_t code : DirectionB::heroStops(dark, increaseContrast))
        colors.append(QColor::fromRgb(QRgb(0xFF000000u | code)));
    return colors;
}
