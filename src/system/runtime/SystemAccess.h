#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

enum class FullDiskAccess { Granted, Denied, Unknown };

// Finds out, without asking the user, whether the program holds two privacy
// permissions, and opens the settings panes where the user grants them. In
// fixture mode the answers are the simulated ones; under unit tests without a
// fixture home Full Disk Access counts as denied. Nothing here reports errors:
// what cannot be decided is Unknown (or false for Downloads).
namespace SystemAccess {

// Tries the canary paths: a file or folder that opens means granted, EPERM
// means denied, anything else (missing, a link, a pipe or a device) leaves the
// question open. Never waits on what it opens.
FullDiskAccess fullDiskAccess();

// Lists the real home's Downloads folder; the one answer stands for Downloads
// and Desktop.
bool hasDownloadsDesktopAccess();

// The three paths only a process with Full Disk Access may open, in order.
QStringList canaryPaths(const QString& home);

// nullopt when the path opened, else the error number.
using Opener = std::function<std::optional<std::int32_t>(const QString& path)>;

// Opens each path in order until one decides; paths after it are not opened.
FullDiskAccess probe(const QStringList& paths, const Opener& open);

// The deep links of the two privacy panes.
QString privacySettingsLink();
QString filesAndFoldersLink();

// Open the panes; false when they could not be opened (always, on this
// system: the caller tells the user where to look).
bool openPrivacySettings();
bool openFilesAndFolders();

} // namespace SystemAccess
