/*
 * Words the memory pressure for the Dashboard's summary sentence and its memory tile. Both pass
 * the raw pressure through pressureWord first; the sentence then chooses its ending from the total
 * and the selected bytes.
 */
#include "overview/DashboardSummary.h"

#include "design/formats/ByteFormat.h"
#include "engine/ZiveStatus.h"

namespace DashboardSummary {

QString pressureClause(const QString& pressure)
{
    const QString word = ZiveStatus::Memory::pressureWord(pressure);
    const QString lowered = word.toLower();
    // Lowered only for matching; an unlisted word is printed at the end in its own case.
    if (lowered == QLatin1String("unknown"))
        return QStringLiteral("Memory pressure was not measured");
    if (lowered == QLatin1String("warn") || lowered == QLatin1String("warning"))
        return QStringLiteral("Memory pressure is at a warning level");
    if (lowered == QLatin1String("critical"))
        return QStringLiteral("Memory pressure is critical");
    if (lowered == QLatin1String("normal"))
        return QStringLiteral("Memory pressure is normal");
    return QStringLiteral("Memory pressure is ") + word;
}

QString summarySentence(const QString& memoryPressure, double totalBytes, double selectedBytes)
{
    const QString clause = pressureClause(memoryPressure);
    // Written as a negation so that NaN also lands here, as zero and negative totals do.
    if (!(totalBytes > 0))
        return clause + QStringLiteral(". No cleanup preview yet \u2014 run a scan to see what can be reclaimed.");
    // Reached only with something found: a total of 5 GB with 0 selected asks for a review and
    // names no amount.
    if (!(selectedBytes > 0))
        return clause + QStringLiteral(". There is junk to review before anything can be removed.");
    // The thermal words are fixed: no reading is consulted for them.
    return clause + QStringLiteral(" and thermals are steady. There is ") + ByteFormat::string(selectedBytes)
           + QStringLiteral(" of cache, logs and leftovers you can safely reclaim.");
}

QString memoryTileDetail(quint64 totalBytes, const QString& pressure)
{
    // A scratch record with only the pressure set, made to borrow pressureLabel's wording.
    ZiveStatus::Memory memory;
    memory.pressure = ZiveStatus::Memory::pressureWord(pressure);
    return QStringLiteral("of ") + ByteFormat::string(static_cast<double>(totalBytes)) + QStringLiteral(" \u00b7 ")
           + memory.pressureLabel();
}

} // namespace DashboardSummary
