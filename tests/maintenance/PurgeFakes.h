/*
 * Gives a PurgeStore made-up rows to list and a Trash that records what it is asked to move. A
 * test sets rows and roots, builds a store from system(), and reads the counters and lists
 * afterwards. The handlers point back to the fake, so it must outlive the store, and scanGate must
 * be set before system() copies it.
 */
#pragma once

#include "maintenance/PurgeStore.h"
#include "maintenance/artifacts/ArtifactScanner.h"

#include <QFileInfo>
#include <QSemaphore>

#include <atomic>
#include <memory>

// A Dev Artifacts store over a scan and a Trash that tests steer and watch.
namespace PurgeFakes {

// Goes through the real ArtifactScanner, so ids and kinds are formed as in a true scan. Every
// folder gets bytesEach: three folders of 100 go in as 300 altogether.
inline ProjectArtifact row(const QString& project, const QStringList& folders, double bytesEach, bool ticked,
                           std::optional<QDateTime> touched = std::nullopt)
{
    QList<ArtifactScanner::Measurement> entries;
    for (const QString& folder : folders)
        entries.append({project, QFileInfo(folder).fileName(), folder, bytesEach, touched});
    ProjectArtifact r = ArtifactScanner::projectArtifact(project, entries, false, QDateTime::currentDateTimeUtc());
    r.isSelected = ticked;
    return r;
}

struct System {
    QList<ProjectArtifact> rows;
    QStringList roots{QStringLiteral("/home/u/Projects")};
    // Atomic because scans count on another thread while the test polls.
    std::atomic_int scans = 0;
    QList<QStringList> movedPaths;
    QList<QHash<QString, double>> movedSizes;
    QStringList revealed;
    // While held, scans wait (the busy panel stays up).
    std::shared_ptr<QSemaphore> scanGate;

    PurgeStore::System system()
    {
        PurgeStore::System s;
        s.scan = [this, gate = scanGate] {
            if (gate) {
                gate->acquire();
                gate->release();
            }
            // Counted after the gate, so a held scan does not show yet.
            ++scans;
            return PurgeStore::Scan{roots, rows};
        };
        s.trash = [this](const QStringList& paths, const QHash<QString, double>& sizes,
                         const QHash<QString, FileIdentity>&, const std::function<void(double)>& progress, QObject*) {
            movedPaths.append(paths);
            movedSizes.append(sizes);
            // The move finishes within the call: full progress first, then a future that is
            // already complete.
            progress(1.0);
            TrashOutcome outcome;
            outcome.moved = paths;
            for (const QString& path : paths)
                outcome.bytes += sizes.value(path);
            return QtFuture::makeReadyFuture(outcome);
        };
        s.reveal = [this](const QStringList& paths) { revealed += paths; };
        return s;
    }
};

} // namespace PurgeFakes
