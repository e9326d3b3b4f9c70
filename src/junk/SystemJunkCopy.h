#pragma once

#include <QString>

#include <optional>

// Texts about the cleanup engine shared by System Junk and Settings.
namespace SystemJunkCopy {

// The engine's location as Settings shows it: "not found" without one,
// "Installed" when the path names the engine (its name is never shown), else
// the path with users' home folders shortened to "~".
QString displayedExecutable(const std::optional<QString>& path);

} // namespace SystemJunkCopy
