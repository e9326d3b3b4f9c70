#pragma once

#include "platform/MountTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Where this host keeps the things the protection rules reason about. The
// rules are written for a Mac (homes under "/Users", a data volume mounted at
// "/System/Volumes/Data", "/home" an automount trigger, drives under
// "/Volumes", names compared without regard to case); this record tells them
// what the running host has instead. Mount look-ups go through it so a test
// can place a volume anywhere.
struct HostLayout {
    QString usersFolder;            // the folder that holds every user's home
    QString dataVolume;             // the writable volume that holds the homes
    QStringList automountTriggers;  // paths that must never be resolved
    // The host's own system folders, beyond the Mac's that the rules know.
    QStringList systemFolders;
    // Homes that lie outside the homes folder (the administrator's): another
    // person's unless the current home is inside.
    QStringList separateHomes;
    // Folders whose direct children are the mount points of removable drives,
    // beyond the Mac's "/Volumes".
    QStringList removableMountFolders;
    // Whether two names that differ only in letter case or Unicode
    // normalisation name one file. Where they do not, the rules compare the
    // home and the homes folder exactly, so another person's "/home/Ann" is
    // never taken for "/home/ann"; fixed folder names still match in any case.
    bool foldsNames = true;
    // The user's personal folders beyond the Mac's named ones, as absolute
    // paths, for a home. Empty when the host adds none.
    std::function<QStringList(const QString& home)> personalFolders;
    // The mount that holds a path, following links (statfs-like).
    std::function<MountTable::Lookup(const QString& path)> mountOf;

    // The Mac's own layout, with mounts read from this host's table.
    static HostLayout macOS();
    // A Linux host whose current user's home is `home`: homes under "/home"
    // (and "/root"), the data volume the mount that holds the home, no
    // automount trigger, drives under "/media", "/run/media" and "/mnt",
    // names compared exactly, the XDG user folders and the key folders
    // personal. `userName` (default: the running user's) names the user's
    // own drive folders.
    static HostLayout linuxHost(const QString& home, const QString& userName = {});
    // The running host's layout, or the one a ScopedHostLayout installed.
    // Shared and never changed: a caller keeps it as long as it needs it,
    // and asking again costs no copy.
    static std::shared_ptr<const HostLayout> current();

    // The XDG user folders of a home, read from its
    // ".config/user-dirs.dirs", together with the standard ones (Desktop,
    // Documents, Downloads, Music, Pictures, Videos, Templates, Public) and
    // ".ssh" and ".gnupg". A folder that is the home itself, or holds it, is
    // left out. The file is read again when it changes; only a regular file
    // at the path itself (no link) within 64 KiB is read, else the standard
    // folders stand alone.
    static QStringList xdgPersonalFolders(const QString& home);
};

// Replaces HostLayout::current() for the life of the object (tests).
class ScopedHostLayout {
public:
    explicit ScopedHostLayout(HostLayout layout);
    ~ScopedHostLayout();
    ScopedHostLayout(const ScopedHostLayout&) = delete;
    ScopedHostLayout& operator=(const ScopedHostLayout&) = delete;

private:
    std::shared_ptr<const HostLayout> m_previous;
};
