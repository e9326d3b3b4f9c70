#pragma once

#include <QString>

#include <optional>

// Texts about the cleanup engine shared by System Junk and Settings.
namespace SystemJunkCopy {

// The engine's location as Settings shows it: "not found" without one,
// "Installed" when the path names the engine (its name is never shown), else
// the path with users' home folders shortened to "~": the current user's
// home wherever it lies, and any home under the Mac's "/Users" or this
// host's homes folder.
QString displayedExecutable(const std::optional<QString>& path);
QString displayedExecutable(const std::optional<QString>& path, const QString& home, const QString& usersFolder);

} // namespace SystemJunkCopy
