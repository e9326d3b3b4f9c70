// Feeds arbitrary bytes to the drive-health file readers (the settings file
// leniently, the ledger strictly) and runs a check with whatever decodes, so
// hand-edited thresholds, dates and day numbers reach the rules too. Nothing
// may crash, hang or trip a sanitizer.
#include "health/StorageHealthFiles.h"
#include "health/StorageHealthRules.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<AlertSettings> settings = StorageHealthFiles::decodeSettings(bytes);
    const std::optional<AlertLedger> ledger = StorageHealthFiles::decodeLedger(bytes);

    StorageHealthRules::Input input;
    input.ledger = ledger.value_or(AlertLedger{});
    input.settings = settings.value_or(AlertSettings{});
    input.authorization = NotificationAuthorization::authorized;
    input.now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    input.readings.volumes = {
        {VolumeID{QStringLiteral("A")}, QStringLiteral("A"), true, std::numeric_limits<qint64>::max(), 5},
        {VolumeID{QStringLiteral("B")}, QStringLiteral("B"), false, 0, std::numeric_limits<qint64>::min()},
    };
    for (const auto& [id, rule] : input.settings.volumes)
        input.readings.volumes.append({id, id.rawValue, false, 100'000'000'000, 1});
    const StorageHealthRules::Output out = StorageHealthRules::evaluate(input);
    (void)StorageHealthFiles::encode(out.ledger);
    (void)StorageHealthFiles::encode(input.settings);
    return 0;
}
