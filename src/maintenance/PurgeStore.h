#pragma once

#include "maintenance/ArtifactRowModel.h"
#include "maintenance/TickedRowStore.h"
#include "maintenance/artifacts/ProjectArtifact.h"
#include "system/trash/TrashService.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The Dev Artifacts store: the build output of the user's projects, one row
// per project (its ".venv" apart), and the folders searched (the phase, the
// scan and the move's summary as every ticked-row store has them). Lives on
// the GUI thread; the scan runs on the shared pool.
class PurgeStore : public TickedRowStore {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the Dev Artifacts store.")

    Q_PROPERTY(ArtifactRowModel* artifacts READ artifactModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY artifactsChanged)
    Q_PROPERTY(QStringList scanRoots READ scanRoots NOTIFY artifactsChanged)
    Q_PROPERTY(double totalBytes READ totalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    // The searched folders and the rows of one scan.
    struct Scan {
        QStringList roots;
        QList<ProjectArtifact> rows;
    };

    // What the store asks of the system; every member calls the real system
    // by default, tests replace them.
    struct System {
        // Runs on a pool thread: the folders to search and what they hold.
        std::function<Scan()> scan;
        // GUI thread: moves the paths in order, each only while it is still
        // the folder the scan listed and the shared protection rules, asked
        // again just before it moves, let it go (see TrashService::trash).
        std::function<QFuture<TrashOutcome>(const QStringList& paths, const QHash<QString, double>& sizes,
                                            const QHash<QString, FileIdentity>& identities,
                                            const std::function<void(double)>& progress, QObject* context)>
            trash;
        // GUI thread: shows paths in the file manager.
        std::function<void(const QStringList& paths)> reveal;
    };
    static System realSystem();

    explicit PurgeStore(QObject* parent = nullptr);
    PurgeStore(System system, QObject* parent = nullptr);

    const QList<ProjectArtifact>& artifacts() const { return m_artifacts; }
    ArtifactRowModel* artifactModel() const { return m_model; }
    int count() const { return int(m_artifacts.size()); }
    QStringList scanRoots() const { return m_scanRoots; }

    // Every row's bytes, ticked or not (the sidebar's badge).
    double totalBytes() const;
    double selectedBytes() const;
    int selectedCount() const;

    // Scans when nothing is listed yet; otherwise keeps the rows and ticks.
    QFuture<void> load();
    // A fresh scan: every row starts with its default tick.
    QFuture<void> rescan();
    // Flips the tick of the row with this identity (nothing when gone).
    Q_INVOKABLE void toggle(const QString& id);
    // Moves exactly the ticked rows' listed folders to the Trash, each only
    // while it is still the folder listed and the protection rules let it
    // go, keeps the summary and scans again. Nothing happens with nothing ticked or while
    // busy.
    QFuture<void> trashSelected();
    void reveal(const QStringList& paths) const;
    // Shows a scan's rows and roots, each row with its own tick (what a
    // finished scan does; the shell's tests show rows this way).
    void publish(Scan scan);

Q_SIGNALS:
    void artifactsChanged();
    void totalBytesChanged();
    void selectionChanged();

private:
    System m_system;
    QList<ProjectArtifact> m_artifacts;
    ArtifactRowModel* m_model = nullptr;
    QStringList m_scanRoots;
};
