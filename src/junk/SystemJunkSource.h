#pragma once

#include <QString>

#include <optional>

// Where a System Junk candidate was found. The persisted text of each is its
// case name.
enum class SystemJunkSource {
    engine,    // a line of the cleanup engine's preview list
    installer, // the installer-file scan
    artifact,  // the developer-artifact scan
    native,    // the native junk scanner
    simulator, // an unavailable simulator runtime
};

QString toString(SystemJunkSource source);
std::optional<SystemJunkSource> systemJunkSourceFromString(const QString& text);
