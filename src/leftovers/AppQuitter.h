#pragma once

#include "junk/rules/RunningAppSnapshot.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Tells whether applications named by bundle identifiers and bundle paths are
// running, refuses protected ones (the program itself, Apple's, anything under
// /System) and asks running ones to quit, politely or by force, then waits a
// bounded time until they are gone. Stateless; every answer looks afresh.
//
// This platform has no application bundles among its processes: a process is
// known by its executable's path, so a target ".../Foo.app" stands for the
// processes running a program inside that folder.
namespace AppQuitter {

struct RunningApplicationRecord {
    qint32 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> bundlePath;
    bool operator==(const RunningApplicationRecord&) const = default;
};

// The program's own bundle identifier.
QString larkSpanBundleID();

// The identifier, or the path: under /System, the program's own bundle, or a
// bundle (the path itself or any ".app" folder holding it) whose identifier is
// protected. A running program's path is judged by the bundles holding it.
bool isProtected(const QString& bundleID, const QString& path);
// Those of the running programs' paths that isProtected protects, each path
// as given. Reads the bundles holding them: not on the GUI thread.
QSet<QString> protectedPaths(const QStringList& runningPaths);

bool isRunning(const QStringList& bundleIDs, const QStringList& paths);
// The same in a snapshot already taken (a look at the process table is not cheap).
bool isRunning(const RunningAppSnapshot& snapshot, const QStringList& bundleIDs, const QStringList& paths);
bool isRunning(const QString& bundleID, const QString& path);

// The records to quit, in input order.
QList<RunningApplicationRecord> matchingApplications(const QList<RunningApplicationRecord>& records,
                                                     qint32 ownProcessID, const QStringList& bundleIDs,
                                                     const QStringList& paths);

// How long a quit waits for its targets to go, and the pause between looks.
// The wait is a fixed time: on a busy machine an application that takes
// longer to quit (saving its work, or simply starved of processor time) is
// answered "still running", so the user is offered a force quit of what is
// in fact on its way out; it is never answered "gone" before a look at the
// process table finds none of its targets.
struct Timing {
    std::chrono::milliseconds deadline{5000};
    std::chrono::milliseconds pause{200};
    // Ends a polite wait early, as still running, once it answers true for
    // the targets: a sign from outside that the request was refused (tests
    // know when their program ignored it). Never ends a forced one.
    std::function<bool(const QStringList& bundleIDs, const QStringList& paths)> refused;
};

// True when no target is running any more when it finishes. Waits on a
// worker thread of its own pool, never on the caller's. The processes asked
// are watched alone while they run; the whole table is read to confirm.
QFuture<bool> quit(const QStringList& bundleIDs, const QStringList& paths, bool force, Timing timing = {});
QFuture<bool> quit(const QString& bundleID, const QString& path, bool force, Timing timing = {});

// The standardised path of the program's own bundle (the ".app" folder that
// holds its executable), or empty.
QString ownBundlePath();

} // namespace AppQuitter
