/*
 * Builds the strings and maps that the views draw, each from its arguments alone, with no state
 * kept between calls. The card, well and row builders call the small word and colour functions and
 * gather the results under string keys. Those keys are a contract with the QML that reads them:
 * renaming one still compiles. A volume counts as watched when its row has thresholds, and the
 * level of an unwatched row is ignored throughout.
 */
#include "health/DriveHealthViewCopy.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/TimeFormat.h"
#include "health/WellGeometry.h"

namespace DriveHealthViewCopy {

namespace {

QVariantMap span(WellGeometry::ArcSpan arc)
{
    return {{QStringLiteral("start"), arc.start}, {QStringLiteral("end"), arc.end}};
}

// The index keeps keys distinct even if two records share an id: "disk1" at positions 0 and 2
// gives "0:disk1" and "2:disk1". The same record gets another key when its position changes, so a
// key can't serve as a lasting id.
QString key(const QString& id, qsizetype index)
{
    return QString::number(index) + QLatin1Char(':') + id;
}

} // namespace

QVariantMap text()
{
    return {
        {QStringLiteral("checkNow"), QStringLiteral("Check Now")},
        {QStringLiteral("volumesTitle"), QStringLiteral("Volumes")},
        {QStringLiteral("checkingFreeSpace"), QStringLiteral("Checking free space…")},
        {QStringLiteral("alertsOff"), QStringLiteral("Alerts are off. The readings above stay current.")},
        {QStringLiteral("turnOnAlerts"), QStringLiteral("Turn on alerts")},
        {QStringLiteral("footnote"),
         QStringLiteral("Checks run while Larkspan is open. Larkspan Watch is not running yet.")},
        {QStringLiteral("drivesTitle"), QStringLiteral("Drives")},
        {QStringLiteral("batteryTitle"), QStringLiteral("Battery")},
        {QStringLiteral("freeSpace"), QStringLiteral("FREE SPACE")},
        {QStringLiteral("watchThisDisk"), QStringLiteral("Watch this disk")},
        {QStringLiteral("lowZone"), QStringLiteral("LOW ZONE")},
        {QStringLiteral("failingBody"),
         QStringLiteral("Back up this Mac. Larkspan will keep showing this until the drive reads verified or you "
                        "snooze it.")},
        {QStringLiteral("backUpNow"), QStringLiteral("Back Up Now")},
        {QStringLiteral("learnMore"), QStringLiteral("Learn More")},
        {QStringLiteral("snooze"), QStringLiteral("Snooze for 7 Days")},
        {QStringLiteral("glanceTitle"), QStringLiteral("Drive Health")},
        {QStringLiteral("openDriveHealth"), QStringLiteral("Open Drive Health")},
    };
}

std::optional<QString> lowBanner(const QList<VolumeRow>& volumes)
{
    // Stops at the first match, so at most one volume is named. With a critical volume, then an
    // unwatched low one, then a watched low one, the third is named.
    for (const VolumeRow& row : volumes) {
        if (row.thresholds && row.level == StorageLevel::low) {
            // The byte count is widened to double because that is what the formatter is given
            // here; availableText() does the same, so the banner and the well print the same
            // figure for a volume.
            return row.name + QStringLiteral(" is low on space. ") +
                   ByteFormat::string(static_cast<double>(row.importantFree)) +
                   QStringLiteral(" left, counting space macOS can free on its own. Find big files or review junk "
                                  "to make room.");
        }
    }
    return std::nullopt;
}

QString chipTone(std::optional<StorageLevel> level)
{
    if (!level)
        return QStringLiteral("neutral");
    switch (*level) {
    case StorageLevel::ok: return QStringLiteral("ok");
    case StorageLevel::low: return QStringLiteral("warn");
    case StorageLevel::critical: return QStringLiteral("bad");
    }
    // Reached only by a value outside the three enumerators. The switch has no default, which lets
    // the compiler warn when a new level is added without a case.
    return QStringLiteral("neutral");
}

QString chipTone(const VolumeRow& row)
{
    // Passing no level is what makes the chip neutral; row.level must not be consulted here, as it
    // would colour a volume that has no limits to be judged against.
    return row.thresholds ? chipTone(row.level) : chipTone(std::nullopt);
}

QString availableText(qint64 importantFree)
{
    return ByteFormat::string(static_cast<double>(importantFree)) + QStringLiteral(" available");
}

QString arcColor(const VolumeRow& row)
{
    // Tested before the level for the same reason as in chipTone(). The arc then takes the track's
    // own colour and doesn't stand out from it.
    if (!row.thresholds)
        return QStringLiteral("wellTrack");
    switch (row.level) {
    case StorageLevel::ok: return QStringLiteral("wellText");
    case StorageLevel::low: return QStringLiteral("sunshineMoment");
    case StorageLevel::critical: return QStringLiteral("wellCritical");
    }
    return QStringLiteral("wellText");
}

QVariantMap volumeWell(const VolumeRow& row, qsizetype index)
{
    const bool watched = row.thresholds.has_value();
    // The fraction is worked out for unwatched volumes as well, so their gauge still has a value;
    // only the threshold marks depend on `watched`.
    QVariantMap gauge{
        {QStringLiteral("fraction"), WellGeometry::fraction(row.importantFree, row.capacity)},
        {QStringLiteral("arcColor"), arcColor(row)},
        {QStringLiteral("marks"), watched},
    };
    if (watched) {
        // The zone and both ticks are measured against the same capacity as the fraction above,
        // which puts them on one scale with the value arc. The thresholds may be dereferenced only
        // inside this branch.
        gauge.insert(QStringLiteral("lowZone"), span(WellGeometry::lowZone(row.thresholds->low, row.capacity)));
        gauge.insert(QStringLiteral("criticalTick"),
                     span(WellGeometry::tick(WellGeometry::lineFraction(row.thresholds->critical, row.capacity))));
        gauge.insert(QStringLiteral("lowTick"),
                     span(WellGeometry::tick(WellGeometry::lineFraction(row.thresholds->low, row.capacity))));
    } else {
        // An unwatched volume still gets all three spans, each empty with start and end at 0, so a
        // binding that reads lowZone.start finds a number and not undefined.
        const QVariantMap none = span({0, 0});
        gauge.insert(QStringLiteral("lowZone"), none);
        gauge.insert(QStringLiteral("criticalTick"), none);
        gauge.insert(QStringLiteral("lowTick"), none);
    }

    QVariantList values;
    // Only the values are passed on, without their dates, so the line is spaced by position: days
    // missing from the history leave no gap.
    for (const SparkPoint& point : row.sparkline)
        values.append(point.value);
    // One point makes no line, and FreeSpaceLineItem draws nothing for fewer than two. The values
    // are still handed over, so a view must go by this flag and not by whether the list is empty.
    const bool showsSparkline = row.sparkline.size() >= 2;

    return {
        {QStringLiteral("key"), key(row.id.rawValue, index)},
        {QStringLiteral("id"), row.id.rawValue},
        {QStringLiteral("name"), row.name},
        {QStringLiteral("watched"), watched},
        {QStringLiteral("chipText"), row.chipText},
        {QStringLiteral("chipTone"), chipTone(row)},
        {QStringLiteral("available"), availableText(row.importantFree)},
        {QStringLiteral("accessibilityLabel"), row.accessibilityLabel},
        {QStringLiteral("gauge"), gauge},
        {QStringLiteral("showsSparkline"), showsSparkline},
        {QStringLiteral("sparkline"), values},
        {QStringLiteral("sparklineSummary"), row.sparklineSummary},
        {QStringLiteral("showsLowZone"), showsSparkline && watched && row.level != StorageLevel::ok},
    };
}

// The reason matters only for notAvailable; verified and failing return before it is looked at. An
// absent reason compares unequal to both enumerators below and so ends at the general wording.
QString smartWord(SmartStatus status, std::optional<SmartUnavailable> unavailable)
{
    switch (status) {
    case SmartStatus::verified: return QStringLiteral("Verified");
    case SmartStatus::failing: return QStringLiteral("Failing");
    case SmartStatus::notAvailable: break;
    }
    if (unavailable == SmartUnavailable::needsPrivileges)
        return QStringLiteral("Not available: reading it needs administrator rights");
    if (unavailable == SmartUnavailable::asleep)
        return QStringLiteral("Not available while the drive sleeps");
    return QStringLiteral("Not available for this drive");
}

QString smartColor(SmartStatus status)
{
    switch (status) {
    case SmartStatus::verified: return QStringLiteral("healthy");
    case SmartStatus::failing: return QStringLiteral("attention");
    case SmartStatus::notAvailable: break;
    }
    return QStringLiteral("textSecond");
}

QVariantList driveRows(const QList<DriveRow>& rows)
{
    QVariantList list;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DriveRow& row = rows[i];
        list.append(QVariantMap{
            {QStringLiteral("key"), key(row.id.rawValue, i)},
            {QStringLiteral("model"), row.model},
            {QStringLiteral("detail"), row.detail},
            {QStringLiteral("smartWord"), smartWord(row.smart, row.unavailable)},
            {QStringLiteral("smartColor"), smartColor(row.smart)},
            {QStringLiteral("accessibilityLabel"), row.accessibilityLabel},
        });
    }
    return list;
}

// Starts from a card with every flag off and lets the state switch on what applies. Ready shows
// rows and the checked line, ReadError shows rows and the error, and anything else counts as
// loading.
QVariantMap drivesCard(const DrivesState& state, const QDateTime& now)
{
    QVariantMap card{
        {QStringLiteral("loading"), false},
        {QStringLiteral("readError"), false},
        {QStringLiteral("showsRows"), false},
        {QStringLiteral("rows"), QVariantList()},
        {QStringLiteral("emptyLine"), QStringLiteral("No drives reported.")},
        {QStringLiteral("checkedLine"), QString()},
        {QStringLiteral("loadingLine"), QStringLiteral("Checking drives…")},
        {QStringLiteral("errorLine"), QStringLiteral("Couldn't read drive status")},
    };
    QList<DriveRow> rows;
    if (const auto* ready = std::get_if<DrivesState::Ready>(&state.value)) {
        rows = ready->rows;
        card.insert(QStringLiteral("showsRows"), true);
        // With Qt's string builder enabled, the sum is an expression and not a QString, so it is
        // converted before it goes into a QVariant.
        card.insert(QStringLiteral("checkedLine"), QString(QStringLiteral("Checked ") + TimeFormat::ago(ready->checkedAt, now)));
    } else if (const auto* failed = std::get_if<DrivesState::ReadError>(&state.value)) {
        // A failed read keeps the last known rows on the card beside the error. checkedLine stays
        // empty, so the old rows carry no time of checking.
        rows = failed->lastKnown;
        card.insert(QStringLiteral("showsRows"), true);
        card.insert(QStringLiteral("readError"), true);
    } else {
        card.insert(QStringLiteral("loading"), true);
    }
    card.insert(QStringLiteral("rows"), driveRows(rows));
    // Worked out last, from the final rows. While loading, the list is empty too, but showsRows is
    // false, so "No drives reported." isn't claimed before a read has finished.
    card.insert(QStringLiteral("showsEmpty"), card.value(QStringLiteral("showsRows")).toBool() && rows.isEmpty());
    return card;
}

QString conditionWord(BatteryCondition condition)
{
    return condition == BatteryCondition::serviceRecommended ? QStringLiteral("Service recommended")
                                                             : QStringLiteral("Normal");
}

QString conditionColor(BatteryCondition condition)
{
    return condition == BatteryCondition::serviceRecommended ? QStringLiteral("attention") : QStringLiteral("healthy");
}

QString capacityText(std::optional<qint64> maxCapacityPercent)
{
    // Tests whether a reading exists, not whether it is nonzero: a reading of 0 gives "0%
    // maximum". cyclesText() works the same way.
    return maxCapacityPercent ? QString::number(*maxCapacityPercent) + QStringLiteral("% maximum") : QString();
}

QString cyclesText(std::optional<qint64> cycleCount)
{
    return cycleCount ? QString::number(*cycleCount) + QStringLiteral(" cycles") : QString();
}

QVariantMap batteryCard(const BatteryRow& row)
{
    return {
        {QStringLiteral("condition"), conditionWord(row.reading.condition)},
        {QStringLiteral("conditionColor"), conditionColor(row.reading.condition)},
        {QStringLiteral("capacity"), capacityText(row.reading.maxCapacityPercent)},
        {QStringLiteral("cycles"), cyclesText(row.reading.cycleCount)},
        {QStringLiteral("accessibilityLabel"), row.accessibilityLabel},
    };
}

QString failingTitle(const QString& model)
{
    return model + QStringLiteral(" is failing");
}

QVariantMap failingCard(const FailingDrive& drive, qsizetype index)
{
    return {
        {QStringLiteral("key"), key(drive.id.rawValue, index)},
        {QStringLiteral("drive"), drive.id.rawValue},
        {QStringLiteral("title"), failingTitle(drive.model)},
    };
}

QVariantList glanceRows(const QList<VolumeRow>& volumes)
{
    QVariantList list;
    // The smaller of the two sizes bounds the loop: five volumes give three rows, two give two,
    // and none gives an empty list. The given order decides which are shown.
    for (qsizetype i = 0; i < std::min(volumes.size(), glanceLimit); ++i) {
        const VolumeRow& row = volumes[i];
        list.append(QVariantMap{
            {QStringLiteral("key"), key(row.id.rawValue, i)},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("chipText"), row.chipText},
            {QStringLiteral("chipTone"), chipTone(row)},
            {QStringLiteral("accessibilityLabel"), row.accessibilityLabel},
        });
    }
    return list;
}

} // namespace DriveHealthViewCopy
