#pragma once

#include "maintenance/InstallerRowModel.h"
#include "maintenance/TickedRowStore.h"
#include "maintenance/installers/InstallerFile.h"
#include "system/trash/TrashService.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The Installers store: the leftover installer files found in the download
// folders with their ticks (the phase, the scan and the move's summary as
// every ticked-row store has them). Lives on the GUI thread; the scan runs
// on the shared pool.
class InstallerStore : public TickedRowStore {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the Installers store.")

    Q_PROPERTY(InstallerRowModel* files READ fileModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY filesChanged)
    Q_PROPERTY(double totalBytes READ totalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

public:
    // The files of one folder together (every file, ticked or not).
    struct SourceTotal {
        QString name;
        double bytes = 0;
        int count = 0;
        bool operator==(const SourceTotal&) const = default;
    };

    // What the store asks of the system; every member calls the real system
    // by default, tests replace them.
    struct System {
        // Runs on a pool thread: the installer scan.
        std::function<QList<InstallerFile>()> scan;
        // GUI thread: moves the paths in order, each only while it is still
        // the file the scan listed and the shared protection rules, asked
        // again just before it moves, let it go (see TrashService::trash).
        std::function<QFuture<TrashOutcome>(const QStringList& paths, const QHash<QString, double>& sizes,
                                            const QHash<QString, FileIdentity>& identities,
                                            const std::function<void(double)>& progress, QObject* context)>
            trash;
        // GUI thread: shows paths in the file manager.
        std::function<void(const QStringList& paths)> reveal;
    };
    static System realSystem();

    explicit InstallerStore(QObject* parent = nullptr);
    InstallerStore(System system, QObject* parent = nullptr);

    const QList<InstallerFile>& files() const { return m_files; }
    InstallerRowModel* fileModel() const { return m_model; }
    int count() const { return int(m_files.size()); }

    // Every file's bytes, ticked or not (the sidebar's badge).
    double totalBytes() const;
    double selectedBytes() const;
    int selectedCount() const;
    // "off" with nothing ticked (an empty list too), "on" with every file
    // ticked, "mixed" otherwise.
    QString selectionState() const;
    // One entry per folder that holds a listed file, largest first.
    QList<SourceTotal> bySource() const;

    // Scans when nothing is listed yet; otherwise keeps the files and ticks.
    QFuture<void> load();
    // A fresh scan: every file starts with its default tick.
    QFuture<void> rescan();
    // Flips the tick of the file with this path (nothing when gone).
    void toggle(const QString& path);
    void selectAll(bool selected);
    // Moves the ticked files to the Trash, each only while it is still the
    // file listed and the protection rules let it go, keeps the summary and
    // scans again. Nothing happens with nothing ticked or while busy.
    QFuture<void> trashSelected();
    void reveal(const QStringList& paths) const;
    // Shows a scan's files, each with its own tick (what a finished scan
    // does; the shell's tests show files this way).
    void publish(QList<InstallerFile> files);

Q_SIGNALS:
    void filesChanged();
    void totalBytesChanged();
    void selectionChanged();

private:
    System m_system;
    QList<InstallerFile> m_files;
    InstallerRowModel* m_model = nullptr;
};
