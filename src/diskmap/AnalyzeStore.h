#pragma once

#include "app/phase/LoadPhase.h"
#include "diskmap/RefusalVerdict.h"
#include "diskmap/TreemapItem.h"
#include "diskmap/services/SpaceMapIdentity.h"
#include "diskmap/services/SpaceMapTrash.h"
#include "engine/ZiveCLIError.h"
#include "engine/ZiveDiskScan.h"
#include "platform/Expected.h"
#include "system/protection/SpaceMapRule.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The Disk Map's Folder pane: measures one folder at a time through the
// cleanup engine, remembers the folders shown before so the pane can go
// back, and moves one selected entry to the Trash after the protection check
// is made again. Lives on the GUI thread; the engine runs on the
// process-wait pool and moves on the global pool. Nothing is persisted.
class AnalyzeStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the folder store.")

public:
    // What the store asks of the system; tests replace them.
    struct Environment {
        // Measures a folder ("analyze --json <folder>"). Off the GUI thread.
        std::function<Expected<ZiveDiskScan, ZiveCLIError>(const QString& folder)> analyze;
        // Moves a path to the Trash while it is still the entry read when
        // the move was asked, and answers where it landed. Off the GUI thread.
        std::function<Expected<QString, SpaceMapTrashError>(const QString& path, const SpaceMapIdentity& asked)>
            trasher;
        // The entry at a path now; none when nothing is there. Off the GUI thread.
        std::function<std::optional<SpaceMapIdentity>(const QString& path)> identity;
        // The running applications' paths. Reads the process table: off the
        // GUI thread.
        std::function<QStringList()> runningBundles;
        // Shows paths in the file manager.
        std::function<void(const QStringList& paths)> reveal;

        static Environment live();
    };

    struct Breadcrumb {
        QString name;
        QString path;
        bool operator==(const Breadcrumb&) const = default;
    };

    explicit AnalyzeStore(QString home, QObject* parent = nullptr);
    AnalyzeStore(QString home, Environment environment, QObject* parent = nullptr);

    // The most chart items drawn.
    static constexpr int kChartLimit = 24;

    // ---- Operations -----------------------------------------------------

    // The folder and device the protection rules judge entries against: the
    // fixture home in fixture mode, else the data volume.
    QString protectionRoot() const;

    // Shows `folder` (the current one joins the trail when it differs) and
    // measures it; without a folder, measures the current one again.
    void load(const std::optional<QString>& folder = std::nullopt);
    // A folder is measured; a file is shown in the file manager.
    void open(const ZiveDiskScan::Entry& entry);
    void goBack();
    // Shows a path in the file manager (an entry or a large file).
    void reveal(const QString& path);
    // Selects an entry; the protection rules judge it off the GUI thread,
    // and until their verdict lands nothing about it is offered.
    void select(const ZiveDiskScan::Entry& entry);
    void clearSelection();
    // Has the rules judge the selected entry again and reads its identity,
    // off the GUI thread, then asks; the move goes only while the entry is
    // still the one read here.
    void requestTrash();
    void declineTrash();
    void confirmTrash();

    // ---- State ---------------------------------------------------------

    const QString& home() const { return m_home; }
    const ZiveDiskScan& scan() const { return m_scan; }
    const LoadPhase& phase() const { return m_phase; }
    const QString& path() const { return m_path; }
    const QStringList& trail() const { return m_trail; }
    const std::optional<QString>& lastResult() const { return m_lastResult; }
    const std::optional<ZiveDiskScan::Entry>& selected() const { return m_selected; }
    const std::optional<SpaceMapRule>& refusal() const { return m_refusal; }
    // The selection has no verdict of the rules yet: nothing is offered.
    bool judging() const { return m_selected && m_judgedPath != m_selected->path; }
    const std::optional<QString>& trashPrompt() const { return m_trashPrompt; }
    const std::optional<QString>& trashFailure() const { return m_trashFailure; }
    // A move is on its way; another waits for it.
    bool isMoving() const { return m_moving; }

    // Derived.
    QList<Breadcrumb> breadcrumbs() const;
    QList<TreemapItem> treemapItems() const;
    bool offersTrash() const;
    std::optional<QString> cloudWarning() const;
    // The colour token of an entry: the series colour of its place in the
    // engine's list, the same for its row, tile and sector.
    QString colorFor(const QString& entryPath) const;
    // The entry whose path is `path`, first in the engine's order.
    std::optional<ZiveDiskScan::Entry> entry(const QString& path) const;

    // Drops a moved entry from the measurement, with the large files inside
    // it, and the selection when it is of what moved.
    void forget(const ZiveDiskScan::Entry& moved);

Q_SIGNALS:
    void changed();

private:
    void measure();
    // Takes what lies at or below a moved path out of a measurement and its
    // totals; a measurement that never listed it stays as it is.
    static void withoutMoved(ZiveDiskScan& scan, const QString& path);
    // Reads the running programs and the volume's device off the GUI thread
    // and has the rules judge the selection there; the newest verdict is
    // published when it lands, while the entry is still selected.
    void refreshVerdict();
    void applyVerdict(const RefusalVerdict& verdict);
    void forgetVerdict();
    // Why an entry reported by the engine may not move at all: not an
    // absolute path inside the folder that was measured.
    bool insideMeasuredFolder(const QString& path) const;

    Environment m_env;
    QString m_home;
    ZiveDiskScan m_scan;
    LoadPhase m_phase = LoadPhase::idle();
    QString m_path;
    QStringList m_trail;
    std::optional<QString> m_lastResult;
    std::optional<ZiveDiskScan::Entry> m_selected;
    std::optional<SpaceMapRule> m_refusal;
    std::optional<QString> m_cloudWarning;
    // The entry (by path) the verdict held (m_refusal, m_cloudWarning) is of.
    std::optional<QString> m_judgedPath;
    std::optional<QString> m_trashPrompt;
    std::optional<QString> m_trashFailure;
    QString m_measuredPath; // the folder the current measurement is of
    std::optional<SpaceMapIdentity> m_trashIdentity; // of the entry the prompt asks about
    int m_trashRequest = 0;
    int m_measureGeneration = 0;
    // Paths moved while the running measurement ran: the engine may list
    // them yet.
    QStringList m_movedWhileMeasuring;
    bool m_moving = false;
    int m_verdictGeneration = 0;
};
