#pragma once

#include "bigforgotten/rules/BigForgottenItem.h"
#include "bigforgotten/rules/Removal.h"
#include "bigforgotten/rules/Rules.h"
#include "design/ConfirmPrompt.h"
#include "diskmap/services/SpaceMapTrash.h"
#include "diskmap/scanner/SpaceMapScanner.h"
#include "diskmap/scanner/SpaceMapSnapshot.h"
#include "diskmap/services/SpaceMapVolume.h"
#include "platform/FileIndex.h"
#include "system/runtime/DirectoryWatch.h"
#include "system/runtime/TimeMachineDestinations.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace BigForgotten {

// One entry of the scope picker.
struct ScopeChoice {
    QString path;             // absolute, of the folder or volume scanned
    QString name;             // as shown in the picker
    bool isAvailable = true;  // false for listed entries that cannot be chosen (network volumes)
    bool operator==(const ScopeChoice&) const = default;
};

// Where the scan of the current scope stands.
struct ScanPhase {
    enum class Kind {
        idle,     // no scan has run for the scope
        scanning, // a scan runs
        finished, // the last scan walked the whole scope
        stopped,  // the last scan ended without a finished walk
    };
    Kind kind = Kind::idle;
    bool partial = false; // finished only: some of the scope could not be read
    static ScanPhase idle() { return {Kind::idle, false}; }
    static ScanPhase scanning() { return {Kind::scanning, false}; }
    static ScanPhase finished(bool partial) { return {Kind::finished, partial}; }
    static ScanPhase stopped() { return {Kind::stopped, false}; }
    bool operator==(const ScanPhase&) const = default;
};

// What one view of the list holds.
struct ViewSummary {
    int count = 0;
    qint64 bytes = 0; // allocated; cloud-only rows count 0
    bool operator==(const ViewSummary&) const = default;
};

// One change the folder watch found: a path that holds nothing to list any
// more, or a new row.
struct WatchGone {
    ItemPath path;
    bool operator==(const WatchGone&) const = default;
};
struct WatchFound {
    Candidate candidate;
    bool operator==(const WatchFound&) const = default;
};
using WatchChange = std::variant<WatchGone, WatchFound>;

} // namespace BigForgotten

// The Big & Forgotten Files store: the scope (home folder, a volume or a
// chosen folder) with its filter kept per scope until quit, and the scan of
// that scope: a quick list from the file index, then the native walk (or the
// Disk Map's finished scan of the same volume), each row judged by the guard,
// dated and tagged with the host it was downloaded from. The user ticks
// rows, reviews them and moves them to the Trash path by path, each path
// checked again just before it moves; every move is recorded and can be
// undone path by path until quit. While the screen is shown the list
// follows the files that appear and disappear under the scope. Lives on the
// GUI thread; the walk, the index queries, the extraction, the backup
// destinations' read, the moves, the put-backs and the checks of watched
// changes run off it and come back under a generation or watch counter.
class BigForgottenStore : public QObject {
    Q_OBJECT

public:
    // What the store asks of the system; tests replace them.
    struct Environment {
        // Seconds since 1970.
        std::function<double()> now;
        // The zone whose calendar months the forgotten age counts.
        std::function<QTimeZone()> calendar;
        // Walks a folder to its end on the calling thread (a pool thread),
        // calling `progress` with each snapshot; stops when `cancelled` is set.
        std::function<void(const QString& path, const SpaceMapScanner::Progress& progress,
                           const std::atomic_bool* cancelled)>
            scanRunner;
        // The file index the quick list and the dates come from.
        FileIndex::Reader fileIndex;
        // The last activity of one row, when the bulk dates are off. Off the
        // GUI thread.
        std::function<BigForgotten::LastActivity(const BigForgotten::Candidate&)> activityReader;
        // The running applications' paths (their programs here).
        std::function<QStringList()> runningBundles;
        // True unless Full Disk Access is known to be denied.
        std::function<bool()> readsFullDiskAccess;
        // The mounted volumes. Off the GUI thread.
        std::function<QList<SpaceMapMountedVolume>()> volumeSource;
        // The backup destinations; blocks on a tool (process-wait pool).
        std::function<QList<TimeMachineDestinations::Place>()> destinationReader;
        // Whether the volume that holds a folder is local; none when unknown.
        // Off the GUI thread.
        std::function<std::optional<bool>(const QString& path)> volumeIsLocal;
        // Whether the rows' dates come from one bulk index query (else one
        // activityReader call per row).
        bool enrichesWithSpotlight = true;
        // The entry at a path now, by its bytes; none when nothing is there.
        std::function<std::optional<SpaceMapIdentity>(const QByteArray& path)> identityReader;
        // Moves one reviewed path to the Trash (the removal's mover), and
        // whether another process holds a path open.
        std::function<Expected<QByteArray, QString>(const QByteArray& path, const SpaceMapIdentity& reviewed)>
            trasher;
        std::function<FileUse(const QByteArray& path)> fileUse;
        // Puts a trashed item back to its original path, never replacing, and
        // only while the item in the Trash is still the one moved (its device
        // and inode), as it is renamed.
        std::function<Expected<Done, SpaceMapTrashError>(const QByteArray& trashed, const QByteArray& original,
                                                         const SpaceMapIdentity& moved)>
            restorer;
        // Records one move's paths and their rows at the given time (seconds
        // since 1970); must not block the GUI thread.
        std::function<void(const QList<BigForgotten::MovedPath>& moved, const QList<BigForgotten::Candidate>& rows,
                           double now)>
            historian;
        // Asks the user; the completion receives the choice on the GUI thread.
        std::function<void(const QString& title, const QString& message, const QString& proceed, bool destructive,
                           ConfirmPrompt::Completion completion)>
            confirm;
        // Shows a file in the preview window, and paths in the file manager.
        std::function<void(const QString& path)> previewer;
        std::function<void(const QStringList& paths)> revealer;
        // Whether the list follows the disk while the screen is shown.
        bool watchesDisk = true;

        // The real system; in fixture mode the file index is the fixture
        // home's stand-in.
        static Environment live(const QString& home);
    };

    explicit BigForgottenStore(QString home, QObject* parent = nullptr);
    BigForgottenStore(QString home, Environment environment, QObject* parent = nullptr);
    ~BigForgottenStore() override;

    // Gives the Disk Map's latest scan, or none. The application state points
    // it at the whole-disk store.
    std::function<std::shared_ptr<const SpaceMapSnapshot>()> cachedSnapshot;
    // A row's "Show in Disk Map" (with its folder) and "Uninstall Instead"
    // (with the application's path): the application state hands them to
    // the features that own them.
    std::function<void(const QString& folder)> showInDiskMap;
    std::function<void(const QString& application)> uninstallInstead;

    // ---- Published state -----------------------------------------------
    const BigForgotten::ScopeChoice& scope() const { return m_scope; }
    const QList<BigForgotten::ScopeChoice>& scopeChoices() const { return m_scopeChoices; }
    const BigForgotten::Query& query() const { return m_query; }
    const QSet<BigForgotten::ItemID>& selection() const { return m_selection; }
    const BigForgotten::ScanPhase& phase() const { return m_phase; }
    const std::optional<double>& finishedAt() const { return m_finishedAt; }
    const QList<BigForgotten::Candidate>& candidates() const { return m_candidates; }
    qint64 scannedFiles() const { return m_scannedFiles; }
    const std::optional<QString>& notice() const { return m_notice; }
    bool hasFullDiskAccess() const { return m_hasFullDiskAccess; }
    const QString& home() const { return m_home; }
    bool isShown() const { return m_isShown; }
    const QStringList& backupMounts() const { return m_backupMounts; }
    const BigForgotten::ScopeMemory& scopeMemory() const { return m_scopeMemory; }
    // Bumped whenever `candidates` changes.
    quint64 candidatesRevision() const { return m_revision; }
    // The open review panel: the ticked rows with their paths' identities as
    // read (on the pool) when each row entered it. None while the identities
    // of a review just opened are still being read.
    const std::optional<BigForgotten::Review>& review() const { return m_review; }
    // The undo stack, newest last, and the row each moved path came from.
    const QList<BigForgotten::MovedPath>& moved() const { return m_moved; }
    const QList<BigForgotten::Candidate>& undoRows() const { return m_undoRows; }
    // Where an item lies that an undo had to leave in the Trash.
    const std::optional<QString>& trashRevealPath() const { return m_trashRevealPath; }
    bool isConfirming() const { return m_isConfirming; }
    // A move or an undo is under way: ticking, the review, the move and
    // undo wait for it.
    bool isBusy() const { return m_busy; }
    // Counts the applied batches of the folder watch.
    quint64 watchTick() const { return m_watchTick; }
    // The folder watch of the scope (idle while the screen is away).
    const DirectoryWatch::Stream& diskWatch() const { return m_diskWatch; }

    // ---- Derived (cached per candidates revision, query and minute) -----
    // Positions in `candidates` of the rows shown, in display order.
    const QList<qsizetype>& rowIndices() const;
    QList<BigForgotten::Candidate> rows() const;
    BigForgotten::ViewSummary summary(BigForgotten::ViewMode view) const;
    QHash<BigForgotten::ViewMode, int> cardCounts() const;
    // The ticked rows, in the order of `candidates`, hidden ones included.
    QList<BigForgotten::Candidate> selectedRows() const;
    qint64 selectedBytes() const;
    qint64 reclaimBytes() const;
    bool lastOpenedUnavailable() const;
    // The trashable part of the open review, or none; none too while a
    // ticked row's identities are still being read, so a move never leaves
    // out a row just ticked.
    std::optional<BigForgotten::ConfirmedPlan> confirmedPlan() const;

    // ---- Commands --------------------------------------------------------
    // The screen comes on screen / leaves it.
    void open();
    void leave();
    // Rebuilds the scope list once the volumes have been read and once more
    // when the backup destinations have been (both off the GUI thread).
    void reloadScopes();
    // Picks a listed, available scope other than the current one.
    void choose(const QString& path);
    // Makes a folder the scope once the folder has been read off the GUI
    // thread; refuses (silently) relative paths, protected trees, folders on
    // network volumes and the current scope.
    void chooseFolder(const QString& path);
    // Starts a scan of the scope, replacing a running one; without
    // `refresh` the Disk Map's finished scan of the same volume is reused.
    void scan(bool refresh);
    // Stops the running walk: what it found so far is listed.
    void stop();
    // The filter of the list. A view picked while a scan runs is kept as
    // the view to show once it ends.
    void setQuery(const BigForgotten::Query& query);
    // Shows one view (a tile, a toolbar segment, an empty state's switch).
    // Picked while a scan runs, even the view already shown, it is the view
    // shown once the scan ends.
    void pickView(BigForgotten::ViewMode view);

    // Ticks or unticks one row; a protected or cloud-only row stays
    // unticked. Nothing while a scan runs.
    void toggle(const BigForgotten::ItemID& id);
    // Ticks what select-all allows of the current view, keeping earlier
    // ticks; nothing when it is blocked.
    void selectAllInView();
    // Opens the review of the ticked rows (none when nothing is ticked); it
    // shows once their paths' identities have been read off the GUI thread.
    void openReview();
    // Unticks everything and closes the review.
    void clearSelection();
    // Closes the review; the ticks stay.
    void closeReview();
    // Asks before moving the confirmed plan; moves it on consent.
    void requestTrash();
    // Moves the plan's paths off the GUI thread, then lists the outcome.
    void execute(const BigForgotten::ConfirmedPlan& plan);
    // Shows a prompt; `isConfirming` holds until its answer.
    void ask(const QString& title, const QString& message, const QString& proceed, bool destructive,
             const std::function<void(ConfirmPrompt::Choice)>& handler);
    // Puts the newest moved path back, when it is still in the Trash and
    // its place is free.
    void undo();
    void putBack(const BigForgotten::MovedPath& move, const BigForgotten::Candidate& row);
    // Shows the first ticked row's file in the file manager.
    void revealSelection();
    // Previews a row's file; a cloud-only file only after asking.
    void preview(const BigForgotten::Candidate& row);

    // ---- Live updates --------------------------------------------------
    // (Re)starts the watch of the scope folder; stops it.
    void startWatch();
    void stopWatch();
    // Schedules one batch of the watch numbered `session`.
    void queueWatch(const QList<DirectoryWatch::Event>& batch, int session);
    // What a batch changes, judged with the given context. Any thread.
    static QList<BigForgotten::WatchChange> watchChanges(const QList<DirectoryWatch::Event>& batch,
                                                         const BigForgotten::GuardContext& context);
    // A new row for a path, or none (small files, folders, links, files
    // inside packages, what arrives in the Trash). Any thread.
    static std::optional<BigForgotten::Candidate> watchedCandidate(const BigForgotten::ItemPath& path,
                                                                   const BigForgotten::GuardContext& context);
    void applyWatch(const QList<BigForgotten::WatchChange>& changes);

    // Its parts the store holds (scope, home, backup destinations), copied on
    // the GUI thread; completed() adds what the system says (the scope's
    // device, the running programs, where the home lies) on any thread.
    BigForgotten::GuardContext guardBasis() const;
    static BigForgotten::GuardContext completed(BigForgotten::GuardContext basis,
                                                const std::function<QStringList()>& runningBundles);
    // The Disk Map's finished scan when it covers exactly the scope.
    std::shared_ptr<const SpaceMapSnapshot> matchingCachedSnapshot() const;

    // ---- Rules of the scan (any thread) ----------------------------------
    // The last activity of one row from its own dates and one index look-up.
    static BigForgotten::LastActivity readActivity(const BigForgotten::Candidate& row,
                                                   const FileIndex::Reader& index);
    // The last activity of each path (by its bytes), in the given order:
    // one bulk index query over their common folder plus each file's dates.
    static QList<BigForgotten::LastActivity> enrich(const QList<BigForgotten::ItemPath>& paths,
                                                    const FileIndex::Reader& index);
    // The index's dates of the files of at least 10,000,000 bytes among the
    // paths, by path.
    static QHash<QString, BigForgotten::SpotlightRecord> spotlightRecords(const QStringList& paths,
                                                                          const FileIndex::Reader& index);
    // The deepest folder that holds every path, or none.
    static std::optional<QString> commonDirectory(const QStringList& paths);
    // The running applications' paths (their programs here).
    static QStringList openAppBundles();
    // The fixture home's stand-in file index.
    static QString fixtureIndexFile(const QString& home);
    // Turns a scan tree into dated, judged rows. Any thread.
    static QList<BigForgotten::Candidate> extract(const SpaceMapSnapshot* tree, const QString& home,
                                                  const BigForgotten::GuardContext& context,
                                                  bool enrichesWithSpotlight,
                                                  const std::function<BigForgotten::LastActivity(
                                                      const BigForgotten::Candidate&)>& activityReader,
                                                  const FileIndex::Reader& index);

Q_SIGNALS:
    // Scope, scope list, query, selection, phase, counters, notices.
    void stateChanged();
    // `candidates` changed (new revision).
    void candidatesChanged();

private:
    class LatestSnapshot;
    struct Projection;

    void listScopes();
    void switchScope(const BigForgotten::ScopeChoice& choice);
    void runScan(bool useCache);
    void walk(int generation, bool useCache, const std::shared_ptr<std::atomic_bool>& cancelled);
    void afterWalk(int generation, std::shared_ptr<const SpaceMapSnapshot> tree, bool cancelled);
    void extractAndPublish(int generation, std::shared_ptr<const SpaceMapSnapshot> tree, bool cancelled);
    void setCandidates(QList<BigForgotten::Candidate> rows);
    void rebuildReview();
    void readForReview(const QList<QByteArray>& paths);
    void endReview();
    void applyReport(const BigForgotten::ConfirmedPlan& plan, const BigForgotten::TrashReport& report);
    void untickMissing();
    void dropUntickedFromReview();
    void runNextWatchBatch();
    const Projection& projection(const BigForgotten::Query& query) const;
    bool isStale(int generation) const { return generation != m_generation; }
    // Ticks and the review wait while a scan, a move or an undo runs.
    bool ticksWait() const { return m_busy || m_phase.kind == BigForgotten::ScanPhase::Kind::scanning; }

    Environment m_env;
    const QString m_home;

    BigForgotten::ScopeChoice m_scope;
    QList<BigForgotten::ScopeChoice> m_scopeChoices;
    BigForgotten::Query m_query;
    QSet<BigForgotten::ItemID> m_selection;
    BigForgotten::ScanPhase m_phase;
    std::optional<double> m_finishedAt;
    QList<BigForgotten::Candidate> m_candidates;
    quint64 m_revision = 0;
    qint64 m_scannedFiles = 0;
    std::optional<QString> m_notice;
    bool m_hasFullDiskAccess = true;
    BigForgotten::ScopeMemory m_scopeMemory;
    std::optional<BigForgotten::ViewMode> m_viewPickedDuringScan;
    QList<SpaceMapMountedVolume> m_mounted; // as last read
    QStringList m_backupMounts;
    QFuture<QList<TimeMachineDestinations::Place>> m_destinationRead;
    int m_scopeReload = 0;
    int m_scopeListing = 0;
    int m_folderPick = 0;
    bool m_isShown = true;
    int m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_scanCancelled;

    mutable QList<std::shared_ptr<Projection>> m_projections; // one per view asked, current revision

    std::optional<BigForgotten::Review> m_review;
    // The review is open (its first identities may still be on their way).
    bool m_reviewOpen = false;
    // The identities of the ticked rows' paths, read on the pool while the
    // review is open, by the paths' bytes (none: nothing could be read
    // there); a path being read has the number of its read in
    // m_reviewAsked, and only that read's answer lands.
    QHash<QByteArray, std::optional<SpaceMapIdentity>> m_reviewIdentities;
    QHash<QByteArray, quint64> m_reviewAsked;
    quint64 m_reviewReads = 0;
    QList<BigForgotten::MovedPath> m_moved;
    QList<BigForgotten::Candidate> m_undoRows;
    std::optional<QString> m_trashRevealPath;
    bool m_isConfirming = false;
    bool m_busy = false;

    struct WatchBatch {
        QList<DirectoryWatch::Event> events;
        int session = 0;
        BigForgotten::GuardContext basis; // completed off the GUI thread
    };
    DirectoryWatch::Stream m_diskWatch;
    int m_watchSession = 0;
    QList<WatchBatch> m_watchQueue; // waiting for the batch being checked
    bool m_watchChecking = false;   // a batch is being checked off the GUI thread
    quint64 m_watchTick = 0;
};
