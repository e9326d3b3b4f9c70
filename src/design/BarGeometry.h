#pragma once

#include "design/ColorToken.h"
#include "design/formats/AvailableSpace.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One part of a segmented bar. Each new segment value gets its own identity.
struct SegmentedBarSegment {
    QUuid id = QUuid::createUuid();
    QString label;
    double value = 0;
    QColor color;
};

// The arithmetic of the drawn meters, apart from any drawing.
namespace BarGeometry {

// A single-value bar's filled fraction: below 0 gives 0, 1 or more gives 1.
double filledFraction(double value);

// Segment widths for a bar `width` wide: each value's share of the total.
// A total of zero draws nothing rather than dividing by zero.
QList<double> segmentWidths(const QList<double>& values, double width);

// A volume's shares, in drawing order: "Used", "Other/System" (only when the
// caller accounts for less than the used space), "Purgeable", "Free".
// Shares never exceed the capacity, whatever the counts the system reports.
QList<AvailableSpace::Segment> capacitySegments(quint64 capacity, quint64 free, quint64 purgeable,
                                                std::optional<quint64> attributed);

// The colour of a capacity share by its label; unknown labels take the track.
ColorToken capacityColor(const QString& label);

} // namespace BarGeometry
