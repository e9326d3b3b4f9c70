// Feeds arbitrary bytes to the disk-report and power-data parsers of drive
// health. Nothing may crash, hang or trip a sanitizer.
#include "health/StorageHealthParsing.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)StorageHealthParsing::wholeDisks(bytes);
    (void)StorageHealthParsing::drive(bytes, WholeDisk{QStringLiteral("disk0")});
    (void)StorageHealthParsing::battery(std::nullopt, std::nullopt, bytes);
    (void)StorageHealthParsing::battery(PowerSourceSample{true, QString::fromUtf8(bytes), QString::fromLatin1(bytes)},
                                        BatteryRegistrySample{1, 1000, 900, 900}, bytes);
    (void)StorageHealthParsing::percentText(QString::fromUtf8(bytes));
    return 0;
}
