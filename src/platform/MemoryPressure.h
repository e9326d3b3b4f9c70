#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The kernel's memory-pressure level in the three steps the status screens
// know: 1 normal, 2 warn, 4 critical. Linux has no such level, so it is read
// from the pressure-stall figures; nothing is returned where they are missing
// or unreadable (the screens then say "unknown").
namespace MemoryPressure {

inline constexpr std::int32_t normal = 1;
inline constexpr std::int32_t warn = 2;
inline constexpr std::int32_t critical = 4;

// Share of the last ten seconds (percent) from which each level starts:
// some task waiting on memory for a tenth of the time is a warning; every
// task waiting for a fifth of it is critical.
inline constexpr double warnSomeAvg10 = 10.0;
inline constexpr double criticalFullAvg10 = 20.0;

// Reads /proc/pressure/memory. One file read; any thread. Not overloaded, so
// it can be handed on as a reader function as it is.
std::optional<std::int32_t> kernelLevel();
std::optional<std::int32_t> kernelLevelFrom(const QString& pressureFile);

// The level for the text of a pressure-stall file ("some avg10=0.00 ...",
// "full avg10=0.00 ..."); nothing unless its "some" line reads.
std::optional<std::int32_t> levelFromStallInfo(const QByteArray& text);

} // namespace MemoryPressure
