#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

// The processes of one user that run a program file, as the kernel's process
// file system lists them. This platform's stand-in for the list of running
// applications: it has no application bundles, so a process is known by its
// executable's path and file name.
struct RunningProcess {
    pid_t pid = 0;
    QString name;           // the executable's file name, else the kernel's short name
    QString executablePath; // absolute; a replaced or deleted file keeps its old path
    // What the process was started as, from the environment it started with
    // (empty when unset or unreadable): the sandboxed application's id
    // (FLATPAK_ID), the snap's name (SNAP_NAME), and the id of the desktop
    // file that launched it (GIO_LAUNCHED_DESKTOP_FILE without its folder and
    // ".desktop").
    QString flatpakId;
    QString snapName;
    QString desktopFileId;
    bool operator==(const RunningProcess&) const = default;
};

namespace RunningProcesses {

// In ascending process-identifier order. Kernel threads (no executable),
// ended processes not yet reaped and processes that exit while the table is
// read are left out; an unreadable table gives an empty list.
std::vector<RunningProcess> ownedBy(uid_t uid, const QString& root = QStringLiteral("/proc"));

// The executables' paths of those same processes alone: only each
// process's program is read, nothing of how it was launched.
QStringList programsOf(uid_t uid, const QString& root = QStringLiteral("/proc"));

} // namespace RunningProcesses
