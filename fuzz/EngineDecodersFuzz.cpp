// Feeds arbitrary bytes to the decoders of the engine's JSON output and asks
// every reading of what decodes. Nothing may crash, hang or trip a sanitizer.
#include "engine/LenientJson.h"
#include "engine/ZiveDiskScan.h"
#include "engine/ZiveHistory.h"
#include "engine/ZiveStatus.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

namespace {

// A fixed moment instead of the current time keeps the month and per-day sums the same on every
// run, so an input that fails once fails again when replayed.
const QDateTime fixedNow(QDate(2024, 5, 15), QTime(12, 0), Qt::UTC);

// Calls each reading only for its side effects on the sanitizers; the casts to void discard the
// results. The lambda answers a constant 2, so it brings no live measurement into the run.
void readStatus(const ZiveStatus& status)
{
    (void)status.bootDisk();
    (void)status.primaryInterface();
    (void)status.memory.pressureLabel();
    (void)ZiveStatus::worstFinding(status.healthScoreMsg);
    (void)status.applyingMeasuredPressure(std::nullopt, [] { return std::optional<std::int32_t>(2); });
    for (const ZiveStatus::Battery& battery : status.batteries)
        (void)battery.id();
}

void readHistory(const ZiveHistory& history)
{
    (void)history.totalFreed();
    (void)history.freedThisMonth(fixedNow);
    (void)history.freedPerDay(14, fixedNow);
    (void)history.appsUninstalled();
    for (const ZiveHistory::Session& session : history.sessions)
        (void)session.id();
}

void readScan(const ZiveDiskScan& scan)
{
    for (const ZiveDiskScan::Entry& entry : scan.entries)
        (void)qHash(entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Wraps the fuzzer's buffer without copying it. The array must not outlive `data`, which holds
    // here because it is local to this call, and the bytes need not end in a NUL.
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                    static_cast<qsizetype>(size));
    // The three decoders get the same bytes independently: a refusal by one only skips its
    // readings, and the others still run.
    if (auto status = ZiveStatus::decode(json))
        readStatus(*status);
    if (auto history = ZiveHistory::decode(json))
        readHistory(*history);
    if (auto scan = ZiveDiskScan::decode(json))
        readScan(*scan);
    (void)LenientJson::fieldName(QString::fromUtf8(json.left(256)));
    return 0;
}
