#pragma once

#include "app/phase/LoadPhase.h"
#include "engine/CleanPlan.h"
#include "engine/ZiveCLIError.h"
#include "junk/ArtifactMeasurement.h"
#include "junk/SystemJunkCandidate.h"
#include "junk/SimulatorRuntimeProbe.h"
#include "junk/SystemJunkCleanReport.h"
#include "system/files/SystemJunkHistory.h"
#include "junk/SystemJunkPlan.h"
#include "junk/rules/RunningAppSnapshot.h"
#include "maintenance/installers/InstallerFile.h"
#include "platform/Expected.h"
#include "system/trash/TrashEmptier.h"
#include "system/trash/TrashService.h"
#include "system/trashalert/TrashEmptyAlert.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "junk/JunkPlanModels.h"

// The state of the System Junk screen: the plan the last scan built, the
// selection the user made in it, the clean that moves the ticked items to the
// Trash one by one after re-checking each, and the Trash row with its
// emptying. Lives on the GUI thread for the whole process; every file walk,
// engine run, move and deletion runs on the thread pool and comes back here
// to be published.
//
// The plan reaches QML through `categories` (one row per category, each with
// the model of its items); a tick, protection or status change updates the
// rows it touched, and only a scan replaces the plan.
//
// One class, one file per road: CleanStore.cpp (state, selection, skip
// list), CleanStoreScan.cpp, CleanStoreClean.cpp and CleanStoreTrash.cpp.
class CleanStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the System Junk store.")

    Q_PROPERTY(LoadPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(JunkCategoryModel* categories READ categories CONSTANT)
    Q_PROPERTY(bool didScan READ didScan NOTIFY planChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY planChanged)
    Q_PROPERTY(int categoryCount READ categoryCount NOTIFY planChanged)
    Q_PROPERTY(QString home READ home NOTIFY planChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY planChanged)
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY selectionChanged)
    Q_PROPERTY(double reviewBytes READ reviewBytes NOTIFY selectionChanged)
    Q_PROPERTY(int protectedCount READ protectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool hasCleanRequest READ hasCleanRequest NOTIFY selectionChanged)
    Q_PROPERTY(bool hasLastResult READ hasLastResult NOTIFY outcomeChanged)
    Q_PROPERTY(QString lastResult READ lastResultText NOTIFY outcomeChanged)
    Q_PROPERTY(bool cleanCompleted READ cleanCompleted NOTIFY outcomeChanged)
    Q_PROPERTY(double reclaimedBytes READ reclaimedBytes NOTIFY outcomeChanged)
    Q_PROPERTY(QStringList landedTrashPaths READ landedTrashPaths NOTIFY outcomeChanged)
    Q_PROPERTY(bool offersShowInTrash READ offersShowInTrash NOTIFY outcomeChanged)
    Q_PROPERTY(bool showTranscript READ showTranscript WRITE setShowTranscript NOTIFY showTranscriptChanged)
    Q_PROPERTY(bool dryRun READ dryRun WRITE setDryRun NOTIFY dryRunChanged)
    Q_PROPERTY(bool cancelRequested READ cancelRequested WRITE setCancelRequested NOTIFY cancelRequestedChanged)
    Q_PROPERTY(int trashCount READ trashCount NOTIFY trashChanged)
    Q_PROPERTY(double trashBytes READ trashBytes NOTIFY trashChanged)
    Q_PROPERTY(bool trashBlocked READ trashBlocked NOTIFY trashChanged)
    Q_PROPERTY(bool emptyingTrash READ emptyingTrash NOTIFY trashChanged)
    Q_PROPERTY(bool hasTrashPermission READ hasTrashPermission NOTIFY trashChanged)
    Q_PROPERTY(QString trashPermission READ trashPermissionText NOTIFY trashChanged)
    Q_PROPERTY(bool hasEmptyNotice READ hasEmptyNotice NOTIFY emptyNoticeChanged)
    Q_PROPERTY(QString emptyNoticeTitle READ emptyNoticeTitleText NOTIFY emptyNoticeChanged)
    Q_PROPERTY(QString emptyNoticeDetail READ emptyNoticeDetailText NOTIFY emptyNoticeChanged)
    Q_PROPERTY(QStringList emptyLeftLines READ emptyLeftLines NOTIFY emptyNoticeChanged)
    Q_PROPERTY(double measuredAvailable READ measuredAvailable NOTIFY measuredAvailableChanged)

public:
    // One path's outcome in a clean.
    struct Disposal {
        SystemJunkCleanReport::Row row;
        QString landedPath; // empty when the item was not moved
        bool operator==(const Disposal&) const = default;
    };

    // What the store asks of the system. Every member calls the real system
    // by default; tests replace the ones they steer. Each runs on a pool
    // thread unless noted.
    struct System {
        // The engine's dry run ("clean --dry-run") and its preview list.
        std::function<Expected<CleanPlan, ZiveCLIError>()> enginePreview;
        // The native cache, log, backup and Trash scan.
        std::function<QList<SystemJunkCandidate>(const QString& home, bool includeSystemLocations,
                                                 bool deepCaches)>
            nativeScan;
        // Rebuildable project folders, at most three levels deep.
        std::function<QList<ArtifactMeasurement>()> artifactScan;
        // Leftover installer files: the scan the Installers store runs.
        std::function<QList<InstallerFile>()> installerScan;
        std::function<QList<SystemJunkCandidate>()> unavailableRuntimes;
        std::function<SimulatorRuntimeProbe::DeleteOutcome(const QStringList& identifiers)> deleteRuntimes;
        std::function<RunningAppSnapshot()> runningApps;
        // Full Disk Access is not denied ("unknown" counts as access).
        std::function<bool()> fullDiskAccess;
        std::function<Expected<QString, TrashMoveError>(const QString& path)> moveToTrash;
        std::function<double(const QString& path)> allocatedSize;
        // GUI thread: the Empty Trash confirmation; calls back exactly once.
        std::function<void(std::int64_t count, std::int64_t bytes, bool movedThisSession,
                           std::function<void(TrashEmptyChoice)> completion)>
            askEmptyTrash;
        // GUI thread: shows paths in the file manager.
        std::function<void(const QStringList& paths)> reveal;
        std::function<QDateTime()> now;
    };

    static System realSystem();

    explicit CleanStore(QObject* parent = nullptr);
    CleanStore(System system, QObject* parent = nullptr);
    ~CleanStore() override;

    // ---- Dependencies the application installs ---------------------------

    // Called on the GUI thread after a clean that wrote a history entry.
    std::function<void()> onDidClean;
    // The deleter of one Trash emptying, for its root.
    TrashDeleterFactory makeDeleter;
    // False when the program may not read or empty the Trash.
    std::function<bool()> readsFullDiskAccess;
    // The data volume's available bytes (any thread).
    std::function<double()> readVolume;

    // ---- State ------------------------------------------------------------

    const SystemJunkPlan& plan() const { return m_plan; }
    LoadPhase phase() const { return m_phase; }
    JunkCategoryModel* categories() const { return m_categories; }
    bool didScan() const { return m_plan.didScan; }
    int itemCount() const { return m_itemCount; }
    int categoryCount() const { return int(m_plan.categories.size()); }
    QString home() const { return m_plan.home; }
    QString transcript() const { return m_plan.transcript; }
    double selectedBytes() const { return m_selectedBytes; }
    double reviewBytes() const { return m_reviewBytes; }
    int protectedCount() const { return m_protectedCount; }
    bool hasCleanRequest() const { return m_hasCleanRequest; }

    const std::optional<QString>& lastResult() const { return m_lastResult; }
    bool hasLastResult() const { return m_lastResult.has_value(); }
    QString lastResultText() const { return m_lastResult.value_or(QString()); }
    bool cleanCompleted() const { return m_cleanCompleted; }
    double reclaimedBytes() const { return m_reclaimedBytes; }
    QStringList landedTrashPaths() const { return m_landedTrashPaths; }
    bool offersShowInTrash() const;

    bool showTranscript() const { return m_showTranscript; }
    void setShowTranscript(bool shown);
    bool dryRun() const { return m_dryRun; }
    void setDryRun(bool on);
    bool cancelRequested() const { return m_cancelRequested; }
    void setCancelRequested(bool requested);

    int trashCount() const { return m_trashCount; }
    double trashBytes() const { return m_trashBytes; }
    bool trashBlocked() const { return m_trashBlocked; }
    bool emptyingTrash() const { return m_emptyingTrash; }
    const std::optional<QString>& trashPermission() const { return m_trashPermission; }
    bool hasTrashPermission() const { return m_trashPermission.has_value(); }
    QString trashPermissionText() const { return m_trashPermission.value_or(QString()); }
    const std::optional<QString>& emptyNoticeTitle() const { return m_emptyNoticeTitle; }
    const std::optional<QString>& emptyNoticeDetail() const { return m_emptyNoticeDetail; }
    bool hasEmptyNotice() const { return m_emptyNoticeTitle.has_value(); }
    QString emptyNoticeTitleText() const { return m_emptyNoticeTitle.value_or(QString()); }
    QString emptyNoticeDetailText() const { return m_emptyNoticeDetail.value_or(QString()); }
    const QList<TrashLeft>& emptyLeft() const { return m_emptyLeft; }
    QStringList emptyLeftLines() const;
    double measuredAvailable() const { return m_measuredAvailable; }

    // True from the start of a clean until its closing scan begins.
    bool cleaning() const { return m_cleaning; }

    // ---- Scanning and the skip list ----------------------------------------

    // Builds a new plan. Does nothing while the Trash is being emptied or a
    // clean runs. The future finishes when this scan's result is published
    // or dropped (a later scan replaced it).
    QFuture<void> scan();
    Q_INVOKABLE void rescan() { (void)scan(); }
    Q_INVOKABLE void protect(const QString& path);
    Q_INVOKABLE void unprotect(const QString& path);

    // Ticks: the screen's check boxes. Unknown paths and kinds change nothing.
    Q_INVOKABLE void toggleItem(const QString& path);
    Q_INVOKABLE void toggleCategory(const QString& kind);

    static LoadPhase failurePhase(const ZiveCLIError& error);
    static QList<SystemJunkCandidate> artifactCandidates(const QList<ArtifactMeasurement>& measurements,
                                                         const QDateTime& now);
    static SystemJunkCandidate installerCandidate(const InstallerFile& file);
    static QList<SystemJunkCandidate> stampLastUsed(QList<SystemJunkCandidate> candidates);
    QString resolvedHomeURL() const;

    // ---- Cleaning -------------------------------------------------------------

    // Moves the ticked items to the Trash (and deletes the ticked simulator
    // runtimes when confirmed), or only rescans in dry-run mode. The future
    // finishes when the clean's work and its closing scan are over, or at
    // once when there was nothing to do.
    QFuture<void> clean(bool runtimeDeletionConfirmed);
    Q_INVOKABLE void startClean(bool runtimeDeletionConfirmed) { (void)clean(runtimeDeletionConfirmed); }

    // One path's re-checks and move, in the order that decides its row.
    // Blocks on the file system: pool threads only.
    static Disposal dispose(const QString& path, double previewBytes, const QString& planHome,
                            const System& system);

    // A landed path in the form in which it is recognised again: its parent
    // folder's links resolved (the entry itself may be gone by now).
    static QString landedForm(const QString& path);

    // ---- Trash -----------------------------------------------------------------

    // The Trash folder this program reads and empties.
    QString trashRoot() const;
    // That Trash as its row names it: its top folder, the home written "~".
    QString trashPlace() const;
    // Reads the Trash off the GUI thread and publishes it; the future holds
    // the inventory, none when the Trash cannot be read.
    QFuture<std::optional<TrashInventory>> reloadTrash();
    Q_INVOKABLE void refreshTrash() { (void)reloadTrash(); }
    // The Empty Trash action: reads the Trash, asks, empties.
    QFuture<void> beginEmpty();
    Q_INVOKABLE void startEmpty() { (void)beginEmpty(); }
    // Empties the confirmed inventory.
    QFuture<void> commit(TrashEmptyPermit permit);
    Q_INVOKABLE void showEmptyLeftovers();

    // The history entry of one emptying. `history` is what the history file
    // held before; only paths landed by cleans since the last emptying in it
    // count as bytes already credited.
    static SystemJunkHistoryEntry emptyEntry(const TrashEmptyResult& result,
                                             const QList<SystemJunkHistoryEntry>& history, const QString& startedAt);

    // The text of a reason a Trash entry stayed, as the user reads it.
    static QString reasonText(TrashLeaveReason reason);

    // The most rows a history entry keeps; the counters count every item.
    static constexpr int kHistoryRows = 500;

Q_SIGNALS:
    void phaseChanged();
    void planChanged();
    void selectionChanged();
    void outcomeChanged();
    void showTranscriptChanged();
    void dryRunChanged();
    void cancelRequestedChanged();
    void trashChanged();
    void emptyNoticeChanged();
    void measuredAvailableChanged();
    // The Trash was emptied: whoever shows the data volume's free space
    // measures it again.
    void remeasureVolume();

private:
    // The benchmark publishes made-up plans without scanning.
    friend class CleanStoreBench;

    struct ScanResult;
    struct CleanRun;

    void setPhase(const LoadPhase& phase);
    void publishPlan(SystemJunkPlan plan);
    void refreshSelection();
    void reapplyRules(const QStringList& rules);
    void failSkipListEdit();
    void setOutcome(std::optional<QString> result, bool completed, double reclaimed, QStringList landed);

    void disposeNext(std::shared_ptr<CleanRun> run);
    void deleteNextRuntime(std::shared_ptr<CleanRun> run);
    void finishClean(std::shared_ptr<CleanRun> run);

    void applyInventory(const std::optional<TrashInventory>& inventory);
    void showTrashPermission();

    System m_system;
    SystemJunkPlan m_plan;
    QHash<QString, QPair<qsizetype, qsizetype>> m_index; // path to (category, item)
    JunkCategoryModel* m_categories = nullptr;
    LoadPhase m_phase;
    int m_itemCount = 0;
    double m_selectedBytes = 0;
    double m_reviewBytes = 0;
    int m_protectedCount = 0;
    bool m_hasCleanRequest = false;

    std::optional<QString> m_lastResult;
    bool m_cleanCompleted = false;
    double m_reclaimedBytes = 0;
    QStringList m_landedTrashPaths;
    bool m_showTranscript = false;
    bool m_dryRun = false;
    bool m_cancelRequested = false;
    bool m_cleaning = false;

    int m_trashCount = 0;
    double m_trashBytes = 0;
    bool m_trashBlocked = false;
    bool m_emptyingTrash = false;
    std::optional<QString> m_trashPermission;
    std::optional<QString> m_emptyNoticeTitle;
    std::optional<QString> m_emptyNoticeDetail;
    QList<TrashLeft> m_emptyLeft;
    double m_measuredAvailable = -1;

    quint64 m_scanGeneration = 0;
    quint64 m_trashGeneration = 0;
};
