#pragma once

#include <QString>

#include <optional>

// The user's accessibility wishes that the desktop offers no portable way to
// read: Reduce Motion and Increase Contrast. Each comes from an environment
// variable first (tests, screenshots, a user's own launcher), then from the
// program's settings, and is off otherwise.
namespace AccessibilityPreferences {

inline constexpr const char* kReduceMotionVariable = "LARKSPAN_REDUCE_MOTION";
inline constexpr const char* kIncreaseContrastVariable = "LARKSPAN_INCREASE_CONTRAST";
inline constexpr const char* kReduceMotionKey = "accessibility/reduceMotion";
inline constexpr const char* kIncreaseContrastKey = "accessibility/increaseContrast";

bool reduceMotion();
bool increaseContrast();

// The rule behind both: "1"/"true"/"yes"/"on" turn a wish on, "0"/"false"/
// "no"/"off" turn it off; anything else (or nothing) defers to the setting.
std::optional<bool> parseSwitch(const QString& text);
bool decide(const std::optional<QString>& environment, const std::optional<QString>& setting);

} // namespace AccessibilityPreferences
