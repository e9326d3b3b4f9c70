#pragma once

#include "app/phase/LoadPhase.h"
#include "maintenance/ArtifactRowModel.h"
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
// per project (its ".venv" apart), the folders searched, and the summary of
// the last move to the Trash. Lives on the GUI thread; the scan runs on the
// shared pool.
class PurgeStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the Dev Artifacts store.")

    Q_PROPERTY(LoadPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(ArtifactRowModel* artifacts READ artifactModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY artifactsChanged)
    Q_PROPERTY(QStringList scanRoots READ scanRoots NOTIFY artifactsChanged)
    Q_PROPERTY(double totalBytes READ totalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString lastResult READ lastResult NOTIFY lastResultChanged)
    Q_PROPERTY(bool hasLastResult READ hasLastResult NOTIFY lastResultChanged)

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
        // the folder the scan listed (see TrashService::trash).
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

    LoadPhase phase() const { return m_phase; }
    const QList<ProjectArtifact>& artifacts() const { return m_artifacts; }
    ArtifactRowModel* artifactModel() const { return m_model; }
    int count() const { return int(m_artifacts.size()); }
    QStringList scanRoots() const { return m_scanRoots; }
    QString lastResult() const { return m_lastResult.value_or(QString()); }
    bool hasLastResult() const { return m_lastResult.has_value(); }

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
    // Moves exactly the ticked rows' listed folders to the Trash, keeps the
    // summary and scans again. Nothing happens with nothing ticked or while
    // busy.
    QFuture<void> trashSelected();
    void reveal(const QStringList& paths) const;
    // Shows a scan's rows and roots, each row with its own tick (what a
    // finished scan does; the shell's tests show rows this way).
    void publish(Scan scan);

Q_SIGNALS:
    void phaseChanged();
    void artifactsChanged();
    void totalBytesChanged();
    void selectionChanged();
    void lastResultChanged();

private:
    void setPhase(const LoadPhase& phase);

    System m_system;
    QList<ProjectArtifact> m_artifacts;
    ArtifactRowModel* m_model = nullptr;
    LoadPhase m_phase = LoadPhase(LoadPhase::Idle{});
    QStringList m_scanRoots;
    std::optional<QString> m_lastResult;
    quint64 m_scanGeneration = 0;
};
