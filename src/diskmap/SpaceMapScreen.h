#pragma once

#include <QString>

// The whole-disk pane's state messages, each with a title and a detail.
// The store's primary and status screens report the map's own states; the
// pane adds the Full Disk Access notice and the failed-move notice.
enum class SpaceMapScreen {
    chooseVolume,
    emptyFolder,
    measuring,
    partial,
    unreadable,
    fullDiskAccessOff,
    disconnected,
    readOnly,
    network,
    trashFailed,
    none, // an empty title and detail
};

QString title(SpaceMapScreen screen);
// `settingsOpen`: whether the system's privacy settings can be opened from
// here (SystemSettings::available), so a detail may send the user there.
QString detail(SpaceMapScreen screen, bool settingsOpen);

// The state of the scanned disk, probed at every scan.
enum class SpaceMapDisk {
    ready,
    disconnected, // the scan root does not exist
    readOnly,     // the volume is read-only
    network,      // the volume is not local
};
