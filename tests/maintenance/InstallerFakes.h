/*
 * Builds installer records and a scripted InstallerStore::System whose scan, trash and reveal
 * callbacks touch no disk. A test sets the file list, the refusals and the scan gate, builds a
 * store from system(), then reads back what the callbacks recorded. The callbacks hold a pointer
 * to the fake, so it must outlive the store.
 */
#pragma once

#include "maintenance/InstallerStore.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

// An Installers store over a scan and a Trash that tests steer and watch.
namespace InstallerFakes {

inline InstallerFile installer(const QString& path, const QString& source, double bytes, bool ticked,
                               std::optional<QDateTime> modified = std::nullopt)
{
    return InstallerFile{path.section(QLatin1Char('/'), -1), path, source, bytes, modified, ticked};
}

struct System {
    QList<InstallerFile> files;
    std::atomic_int scans = 0;
    QList<QStringList> movedPaths;
    QList<QHash<QString, double>> movedSizes;
    // Paths the fake Trash refuses.
    QStringList failing;
    QStringList revealed;
    // While held, scans wait (the busy panel stays up).
    std::shared_ptr<QSemaphore> scanGate;

    InstallerStore::System system()
    {
        InstallerStore::System s;
        // The gate is copied here, so it must be set before system() is called. Each scan takes a
        // permit and gives it back, so one release lets later scans through too.
        s.scan = [this, gate = scanGate] {
            if (gate) {
                gate->acquire();
                gate->release();
            }
            ++scans;
            return files;
        };
        s.trash = [this](const QStringList& paths, const QHash<QString, double>& sizes,
                         const QHash<QString, FileIdentity>&, const std::function<void(double)>& progress, QObject*) {
            movedPaths.append(paths);
            movedSizes.append(sizes);
            TrashOutcome outcome;
            // Refused paths count as progress too: two paths report 0.5 and then 1.
            for (qsizetype i = 0; i < paths.size(); ++i) {
                if (failing.contains(paths[i])) {
                    outcome.failed.append({paths[i], QStringLiteral("refused")});
                } else {
                    outcome.moved.append(paths[i]);
                    outcome.bytes += sizes.value(paths[i]);
                }
                progress(double(i + 1) / double(paths.size()));
            }
            return QtFuture::makeReadyFuture(outcome);
        };
        s.reveal = [this](const QStringList& paths) { revealed += paths; };
        return s;
    }
};

} // namespace InstallerFakes
