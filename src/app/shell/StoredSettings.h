#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Which stored settings are in force from launch on. A value of the wrong
// type or out of range is ignored, never coerced.
namespace StoredSettings {

inline constexpr double kMinimumStatusInterval = 1;
inline constexpr double kMaximumStatusInterval = 10;

// "statusInterval": a number (or the settings store's text form of one) from
// 1 to 10 seconds inclusive; anything else (text, a Bool, NaN, infinity,
// out of range) gives nothing.
std::optional<double> statusInterval(const QVariant& stored);

// "ziveBinaryPath": a non-empty text; anything else gives nothing.
std::optional<QString> ziveBinaryPath(const QVariant& stored);

} // namespace StoredSettings
