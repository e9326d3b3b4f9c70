#pragma once

#include "app/phase/LoadPhase.h"
#include "diskmap/RefusalVerdict.h"
#include "diskmap/SpaceMapScreen.h"
#include "diskmap/scanner/SpaceMapScanner.h"
#include "diskmap/scanner/SpaceMapSnapshot.h"
#include "diskmap/services/SpaceMapHeadline.h"
#include "diskmap/services/SpaceMapIdentity.h"
#include "diskmap/services/SpaceMapTrash.h"
#include "diskmap/services/SpaceMapUndo.h"
#include "diskmap/services/SpaceMapVolume.h"
#include "platform/Expected.h"
#include "system/protection/SpaceMapRule.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class MountWatch;
class QTimer;

// The whole-disk map store: scans one volume (the fixture home in fixture
// mode) with the native scanner, hands the newest snapshot to the GUI thread,
// keeps the volume menu and the headline, lets the user drill in, select,
// learn why an item stays, move it to the Trash after checks repeated at the
// moment of the move, and put it back while the program runs. Lives on the
// GUI thread; scans, moves and probes run off it.
class SpaceMapStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the whole-disk store.")

public:
    // What the store asks of the system; tests replace them.
    struct Environment {
        // The headline of the volume that holds a path, with its local
        // snapshot count. Runs on the process-wait pool (a tool may run).
        std::function<SpaceMapHeadline(const QString& path)> volumeProbe;
        // True unless Full Disk Access is known to be off. Opens files: off
        // the GUI thread, as each scan starts and before each move.
        std::function<bool()> readsFullDiskAccess;
        // Moves an item (by its bytes) to the Trash, given the identity just
        // checked; answers where it landed. Off the GUI thread.
        std::function<Expected<QByteArray, SpaceMapTrashError>(const QByteArray& path,
                                                               const SpaceMapIdentity& checked)>
            trasher;
        // Puts a trashed item back (both paths as bytes), only while the item
        // in the Trash is still the one moved, as it is renamed. Off the GUI
        // thread.
        std::function<Expected<Done, SpaceMapTrashError>(const QByteArray& trashed, const QByteArray& original,
                                                         const SpaceMapIdentity& moved)>
            restorer;
        // The mounted volumes. Off the GUI thread.
        std::function<QList<SpaceMapMountedVolume>()> volumeSource;
        // Whether a chosen volume may become the scan root. Off the GUI thread.
        std::function<bool(const QString& root)> scanRootAllower;
        // Runs one scan to its end on the calling thread (a global-pool
        // thread), calling `progress` with each snapshot.
        std::function<void(const QString& root, const SpaceMapScanner::Progress& progress,
                           const std::atomic_bool* cancelled)>
            scanRunner;
        // Whether the volume holding the root is local and read-only (each
        // absent when unknown). Off the GUI thread, on the scan's own
        // thread before it walks.
        std::function<std::pair<std::optional<bool>, std::optional<bool>>(const QString& root)> volumeFlags;
        // The running applications' paths (their programs here). Reads the
        // process table: off the GUI thread.
        std::function<QStringList()> runningBundles;

        static Environment live();
    };

    SpaceMapStore(QString scanRoot, QString home, QObject* parent = nullptr);
    SpaceMapStore(QString scanRoot, QString home, Environment environment, QObject* parent = nullptr);
    ~SpaceMapStore() override;

    // The store for this launch: its root and home follow fixture mode.
    static std::unique_ptr<SpaceMapStore> forLaunch();

    // The one question asked before a move to the Trash: "Move “a”, “b” and
    // “c” (1.2 GB) to the Trash?", naming at most three items and counting
    // the rest, "this item" when no name is given.
    static QString trashConfirmation(const QStringList& names, qint64 bytes);

    // ---- Scanning and volumes ------------------------------------------

    // Starts a scan of the scan root, replacing a running one.
    void scan();
    // Stops the running scan; what it counted stays on the map.
    void cancel();
    // Makes a volume from the menu the scan root and scans it, once the
    // root check (off the GUI thread) allows it and no later choice came.
    void chooseVolume(const QString& path);
    // Follows volume mounts and unmounts (once per store) and loads the menu.
    void startVolumeWatch();
    // Rebuilds the volume menu off the GUI thread; the newest reload wins.
    void refreshVolumes();

    // ---- Selection, moves and undo ---------------------------------------

    // Selects an item; the protection rules judge it off the GUI thread,
    // and until their verdict lands nothing about it is offered.
    void select(const QString& path);
    // Reveals a path found elsewhere on the scanned volume: displays its
    // folder and selects it.
    void show(const QString& path);
    void goUp();
    void setDisplayedPath(const QString& path);
    void clearSelection();
    // Asks the question on the verdict held, and has the rules judge the
    // item again (a refusal withdraws the question); asked while the item
    // is being judged, the question comes with the verdict.
    void requestTrash();
    void declineTrash();
    void confirmTrash();
    void trashSelected();
    void undo();

    // ---- State -----------------------------------------------------------

    // The newest applied snapshot (moved items already hidden), or none.
    std::shared_ptr<const SpaceMapSnapshot> snapshot() const { return m_snapshot; }
    const LoadPhase& phase() const { return m_phase; }
    const QString& scanRoot() const { return m_scanRoot; }
    const QString& home() const { return m_home; }
    const QString& displayedPath() const { return m_displayedPath; }
    const std::optional<QString>& selectedPath() const { return m_selectedPath; }
    const std::optional<SpaceMapRule>& refusal() const { return m_refusal; }
    // The selection has no verdict of the rules yet: nothing is offered.
    bool judging() const { return m_selectedPath && m_judgedPath != m_selectedPath; }
    const std::optional<QString>& toast() const { return m_toast; }
    bool toastOffersUndo() const { return m_toastOffersUndo; }
    const std::optional<QString>& trashPrompt() const { return m_trashPrompt; }
    const std::optional<QString>& revealInTrashPath() const { return m_revealInTrashPath; }
    const std::optional<QString>& lastTrashedPath() const { return m_lastTrashedPath; }
    const std::optional<QString>& trashFailure() const { return m_trashFailure; }
    const SpaceMapHeadline& headline() const { return m_headline; }
    const QList<SpaceMapVolumeChoice>& volumeChoices() const { return m_volumeChoices; }
    SpaceMapDisk disk() const { return m_disk; }
    int revealGeneration() const { return m_revealGeneration; }
    bool scanStopped() const { return m_scanStopped; }
    bool hasFullDiskAccess() const { return m_hasFullDiskAccess; }
    const QList<SpaceMapUndo>& undoStack() const { return m_undoStack; }

    // Derived.
    std::optional<SpaceMapNode> displayed() const;
    std::optional<SpaceMapNode> selectedNode() const;
    std::optional<SpaceMapNode> selectedTile() const;
    bool isScanning() const;
    std::optional<SpaceMapScreen> primaryScreen() const;
    std::optional<SpaceMapScreen> statusScreen() const;
    LoadPhase overlayPhase() const;
    bool offersTrash() const;
    // The move would be offered but for the rules' verdict, still awaited.
    bool awaitsVerdict() const;
    std::optional<QString> cloudWarning() const;

    // ---- Test seams ------------------------------------------------------

    // Answers every disk probe with this state and touches nothing.
    std::optional<SpaceMapDisk> diskOverride;
    // Judges against the running programs set by setRunningBundles instead of
    // reading them.
    bool runningBundlesOverridden = false;
    void setRunningBundles(const QStringList& paths) { m_runningBundles = paths; }
    // Seconds a notice stays up (a negative duration counts as 0).
    double toastDuration = 10.0;

Q_SIGNALS:
    // A new snapshot (or none) was applied.
    void snapshotChanged();
    // Any other published state changed: phase, paths, selection, notices,
    // headline, volume menu, disk state.
    void stateChanged();
    // show() was called (revealGeneration rose).
    void revealed();

private:
    class ScanSink;
    struct DiskReading;

    // Every generation counter moves on through here: an overflow stops the
    // program instead of letting a stale result pass for a current one.
    static void raise(int& generation);

    void runScan(int generation);
    // What the scan's thread read of the disk before it walked.
    void applyDiskReading(const DiskReading& reading, int generation);
    void apply(SpaceMapSnapshot snapshot, int generation);
    static SpaceMapDisk probedDisk(const QString& root, const std::optional<SpaceMapDisk>& override,
                                   const Environment& env);
    // Reads the running programs and the root's device off the GUI thread
    // and has the rules judge the selection there; the newest verdict is
    // published when it lands, while the item is still selected.
    void refreshVerdict();
    void applyVerdict(const RefusalVerdict& verdict);
    void forgetVerdict();
    // The question on the verdict held: asked when it offers the move.
    void ask();
    // The selection may be moved as far as anything but the rules can tell.
    bool movable() const;
    // Moves the selection, checked just now, with its identity checked at
    // the moment of the move.
    void moveSelected();
    // The selection may not be moved after all: the move notices go and the
    // screen shows the refusal.
    void clearMoveNotices();
    void scheduleToastDismiss();
    void showNotice(const QString& text, bool offersUndo);
    SpaceMapNode hiding(const SpaceMapNode& node) const;
    bool holdsSuppressed(const QByteArray& nativePath) const;

    Environment m_env;
    std::shared_ptr<ScanSink> m_sink;

    std::shared_ptr<const SpaceMapSnapshot> m_snapshot;
    LoadPhase m_phase = LoadPhase::idle();
    QString m_scanRoot;
    QString m_home;
    QString m_displayedPath;
    std::optional<QString> m_selectedPath;
    std::optional<SpaceMapRule> m_refusal;
    std::optional<QString> m_cloudWarning;
    // The item the verdict held (m_refusal, m_cloudWarning) is of.
    std::optional<QString> m_judgedPath;
    // The selected item as the first verdict since the click read it (with
    // its type and birth time, which the scan does not record): the move
    // takes only that item, never a newcomer given its inode number since.
    std::optional<SpaceMapIdentity> m_selectedIdentity;
    // A question asked while the selection was being judged.
    bool m_askWhenJudged = false;
    std::optional<QString> m_toast;
    bool m_toastOffersUndo = false;
    std::optional<QString> m_trashPrompt;
    std::optional<QString> m_revealInTrashPath;
    std::optional<QString> m_lastTrashedPath;
    std::optional<QString> m_trashFailure;
    SpaceMapHeadline m_headline;
    QList<SpaceMapVolumeChoice> m_volumeChoices;
    SpaceMapDisk m_disk = SpaceMapDisk::ready;
    int m_revealGeneration = 0;
    // A show() came before any scan was started: the first scan keeps the
    // folder it opened on instead of the volume's root.
    bool m_shownBeforeScan = false;
    bool m_scanStarted = false;
    // The current scan's thread has not yet said what it read of the disk.
    bool m_probing = false;
    bool m_scanStopped = false;
    bool m_hasFullDiskAccess = true;
    QStringList m_runningBundles;
    int m_factsGeneration = 0;
    // The headline being read for the scan of this generation.
    QFuture<std::optional<SpaceMapHeadline>> m_headlineProbe;
    int m_headlineGeneration = 0;
    QList<SpaceMapUndo> m_undoStack;

    int m_volumeGeneration = 0;
    int m_choiceGeneration = 0;
    int m_scanGeneration = 0;
    // Moved items of the current scan, by their bytes: hidden from every tree.
    QSet<QByteArray> m_suppressed;
    // The running scan's stop token.
    std::shared_ptr<std::atomic_bool> m_scanCancelled;
    QTimer* m_toastTimer = nullptr;
    MountWatch* m_volumeWatch = nullptr;
};
