#pragma once

#include "platform/MountTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where this host keeps the things the protection rules reason about. The
// rules are written for a Mac (homes under "/Users", a data volume mounted at
// "/System/Volumes/Data", "/home" an automount trigger); this record tells
// them what the running host has instead. Mount look-ups go through it so a
// test can place a volume anywhere.
struct HostLayout {
    QString usersFolder;            // the folder that holds every user's home
    QString dataVolume;             // the writable volume that holds the homes
    QStringList automountTriggers;  // paths that must never be resolved
    // The host's own system folders, beyond the Mac's that the rules know.
    QStringList systemFolders;
    // The mount that holds a path, following links (statfs-like).
    std::function<MountTable::Lookup(const QString& path)> mountOf;

    // The Mac's own layout, with mounts read from this host's table.
    static HostLayout macOS();
    // A Linux host whose current user's home is `home`: homes under "/home",
    // the data volume the mount that holds the home, no automount trigger.
    static HostLayout linuxHost(const QString& home);
    // The running host's layout, or the one a ScopedHostLayout installed.
    static HostLayout current();
};

// Replaces HostLayout::current() for the life of the object (tests).
class ScopedHostLayout {
public:
    explicit ScopedHostLayout(HostLayout layout);
    ~ScopedHostLayout();
    ScopedHostLayout(const ScopedHostLayout&) = delete;
    ScopedHostLayout& operator=(const ScopedHostLayout&) = delete;

private:
    std::optional<HostLayout> m_previous;
};
