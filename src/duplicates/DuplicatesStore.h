#pragma once

#include "diskmap/services/SpaceMapTrash.h"
#include "duplicates/DuplicatesFolder.h"
#include "duplicates/DuplicatesVolume.h"
#include "duplicates/rules/DuplicateGroup.h"
#include "duplicates/rules/DuplicateKeepRule.h"
#include "duplicates/rules/DuplicateMemberState.h"
#include "duplicates/rules/DuplicateMinimum.h"
#include "duplicates/rules/DuplicateSkip.h"
#include "duplicates/rules/DuplicatesGuard.h"
#include "duplicates/rules/DuplicatesOutcome.h"
#include "duplicates/rules/DuplicatesPhase.h"
#include "duplicates/rules/DuplicatesPlan.h"
#include "duplicates/rules/DuplicatesSheet.h"
#include "duplicates/scan/DuplicateScan.h"
#include "platform/Expected.h"
#include "platform/FileIdentity.h"
#include "system/files/SystemJunkHistory.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

// How the user answered the move confirmation; only confirmMove moves.
enum class DuplicatesConfirmKey {
    cancel,
    escape, // Escape, or any other dismissal of the sheet
    confirmMove,
};

// The Duplicates store: the scan folders and minimum size (kept in
// duplicates-folders.json), the groups of the last scan, the ticks, the
// selection and search, and what the sidebar badge shows. Lives on the GUI
// thread; every operation on files is one of its functions, which tests
// replace, and runs off that thread.
class DuplicatesStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the Duplicates store.")

public:
    using Memory = DuplicatesMemory;
    using ScanAnswer = Expected<DuplicateScan::Report, DuplicateScan::Failure>;

    // What the re-check of one copy found: its state and, for a copy it found
    // unchanged, the copy's birth time as read just before (none where the
    // file system keeps none), which the scan does not record. A file made on
    // a deleted copy's inode number with its size, time and bytes is born
    // later: the move looks at each copy by that birth time.
    struct Recheck {
        DuplicateMemberState state = DuplicateMemberState::missing;
        std::optional<FileBirth> born;
        bool operator==(const Recheck&) const = default;
    };
    // Where a copy moved to the Trash landed, by the landing's bytes, and its
    // birth time as the move read it just before the rename, which the rename
    // keeps and the put-back asks for.
    struct Landed {
        QByteArray trashed;
        std::optional<FileBirth> born;
        bool operator==(const Landed&) const = default;
    };

    // Everything the store does to files and asks of the system. Each one
    // left empty at construction gets the real one.
    struct Functions {
        // Re-checks one copy just before a move. Called on the GUI thread;
        // the work runs off it.
        std::function<QFuture<Recheck>(const DuplicateFile&)> stateOf;
        // Moves one copy to the Trash while it is still the copy its re-check
        // found unchanged (a regular file of the size, time, device and inode
        // the scan recorded, born when the re-check read it was, `born`):
        // another item that took its place meanwhile stays, and the move
        // fails as changedSinceScan. Answers where the copy landed, with the
        // birth time read as it went. Blocks: called off the GUI thread.
        std::function<Expected<Landed, SpaceMapTrashError>(const DuplicateFile& copy,
                                                           const std::optional<FileBirth>& born)>
            trasher;
        // The shared protection rules' last word on the copies of one move,
        // made afresh for each move: whether a copy may go now (an active
        // swap file, a running program, anything else the rules keep since
        // the scan stays). Asked off the GUI thread just before each copy
        // goes, with the running programs as they are then
        // (ListingProtection::mayMove).
        std::function<std::function<bool(const DuplicateFile& copy)>()> protection;
        // Whether a kept copy is still the one its re-check found: a regular
        // file of the size, time, device and inode the scan recorded, born
        // when the re-check read it was (`born`). Asked
        // just before each ticked copy of its group goes, as a kept copy may
        // be deleted or replaced while earlier copies move, and again once it
        // has gone: with none left, the copy comes back. Asked too of a
        // ticked copy the protection rules keep: one no longer the copy is
        // said as changed. Blocks: called off the GUI thread.
        std::function<bool(const DuplicateFile& kept, const std::optional<FileBirth>& born)> keptHolds;
        // Puts one item back from the Trash (the undo, and a copy whose kept
        // copies went as it moved), both places by their bytes. Asked only
        // while nothing stands at the original place and the item in the
        // Trash is still the copy moved; `moved` (the copy's device, inode,
        // type and its birth time as the move read it, which the rename into
        // the Trash keeps) goes with it to the rename, so another item
        // swapped in meanwhile stays there and the put-back fails as
        // differentItem. Blocks: called off the GUI thread.
        std::function<Expected<Done, SpaceMapTrashError>(const QByteArray& trashed, const QByteArray& original,
                                                         const SpaceMapIdentity& moved)>
            restorer;
        // Records one move; the future ends when it is written (or dropped).
        std::function<QFuture<void>(const SystemJunkHistoryEntry&)> historian;
        // Names a copy's volume for the move's texts. Off the GUI thread.
        std::function<QString(const QString& path)> volumeName;
        // Whether a copy lives in a cloud drive (never here).
        std::function<bool(const QString& path)> isICloud;
        // Whether a copy is on another volume than the home folder. Off the
        // GUI thread.
        std::function<bool(const QString& path)> isExternal;
        // The facts of a folder being added. Off the GUI thread.
        std::function<DuplicatesVolume(const QString& path)> volumeFacts;
        // Whether anything, a dangling link included, is at a folder's path.
        // Off the GUI thread.
        std::function<bool(const QString& path)> exists;
        // Runs one scan of the folders off the GUI thread; `stop` ends it
        // early with what it found so far.
        std::function<QFuture<ScanAnswer>(const QStringList& roots, DuplicateMinimum minimum, std::stop_token stop)>
            scanner;
        // Drives the undo toast's countdown instead of the store's own timer:
        // told when the countdown starts (true) and ends (false); whoever
        // sets it calls tickToast() for each 0.2 s.
        std::function<void(bool counting)> toastClock;
        // Answers true to read the folders' facts on the calling thread
        // instead of the pool: only for a forked test child, which has no
        // pool. Left empty, they are read on the pool.
        std::function<bool()> runsInline;
    };
    // One copy of the last move: the copy as it went (its path's bytes, size,
    // time, device and inode, which the rename into the Trash keeps), where
    // it lies in the Trash, by the landing's bytes, and its birth time as the
    // move read it. Either path's text only shows it: a name that is not
    // UTF-8 has no text that finds it.
    struct UndoItem {
        DuplicateFile copy;
        QByteArray trashed;
        std::optional<FileBirth> born;
        bool operator==(const UndoItem&) const = default;
    };

    // Without a support folder: the program's own one (the fixture home's
    // in fixture mode), except under unit tests without a fixture home, where
    // the store keeps no folders file.
    explicit DuplicatesStore(std::optional<QString> supportDirectory = std::nullopt, Functions functions = {},
                             QObject* parent = nullptr);
    ~DuplicatesStore() override;

    // ---- Published state (changed() after each change) ----------------------
    DuplicatesPhase phase() const { return m_phase; }
    const QList<DuplicateGroup>& groups() const { return m_groups; }
    const QSet<QString>& ticks() const { return m_ticks; }
    const std::optional<QString>& selection() const { return m_selection; }
    const std::optional<DuplicatesSheet>& sheet() const { return m_sheet; }
    const std::optional<DuplicatesGuard>& guardAlert() const { return m_guardAlert; }
    const QString& banner() const { return m_banner; }
    const QString& notice() const { return m_notice; }
    const std::optional<QString>& toast() const { return m_toast; }
    const std::optional<DuplicatesOutcome>& outcome() const { return m_outcome; }
    bool lightsCleanSuccess() const { return m_lightsCleanSuccess; }
    bool toastBolt() const { return m_toastBolt; }
    DuplicateMinimum minimum() const { return m_minimum; }
    const QList<DuplicatesFolder>& folders() const { return m_folders; }
    const QList<DuplicateSkip>& skips() const { return m_skips; }
    qint64 listed() const { return m_listed; }
    const std::optional<QDateTime>& scannedAt() const { return m_scannedAt; }
    const QString& ruleName() const { return m_ruleName; }
    const QString& ruleResult() const { return m_ruleResult; }
    const QSet<QString>& settled() const { return m_settled; }
    int movingDone() const { return m_movingDone; }
    int movingTotal() const { return m_movingTotal; }
    const QStringList& changedPaths() const { return m_changedPaths; }
    bool showsChangedPaths() const { return m_showsChangedPaths; }
    const QString& query() const { return m_query; }
    bool panelOpen() const { return m_panelOpen; }
    bool toastPaused() const { return m_toastPaused; }

    void setSelection(const std::optional<QString>& id);
    void setGuardAlert(const std::optional<DuplicatesGuard>& alert);
    void setMinimum(DuplicateMinimum minimum);
    void setShowsChangedPaths(bool shows);
    void setQuery(const QString& query);
    void setPanelOpen(bool open);
    void setToastPaused(bool paused);
    void setOutcome(const std::optional<DuplicatesOutcome>& outcome);

    // ---- Fixed at construction -------------------------------------------
    const QString& supportDirectory() const { return m_supportDirectory; }
    bool persists() const { return m_persists; }
    const Functions& functions() const { return m_functions; }
    // Name of the home folder's volume, set when an external folder is added.
    const QString& startupDisk() const { return m_startupDisk; }

    // Awaited after each move of duplicates to the Trash; the application
    // state sets it.
    std::function<QFuture<void>()> onDidMove;

    // ---- Derived ---------------------------------------------------------
    // Space every extra copy would free, while results are shown; else 0.
    double reclaimableBytes() const;
    // The badge's spoken label; empty when nothing is reclaimable.
    QString badgeSpeech() const;
    bool offersSearch() const;
    // The main action cannot run: no included folder that exists.
    bool actionDisabled() const;
    // The groups listed: not yet done, matching the search.
    QList<DuplicateGroup> visibleGroups() const;
    // Groups a move reduced to one copy.
    QList<DuplicateGroup> doneGroups() const;
    // The selected group, searched in full; else the first visible one.
    std::optional<DuplicateGroup> selectedGroup() const;

    // ---- Folders ---------------------------------------------------------
    void load();
    void save();
    void toggleIncluded(const QString& path);
    // Adds the folder, or says why not, once its volume and whether it
    // exists have been read off the GUI thread; folders picked one after
    // another land in the order picked.
    void addFolder(const QString& path);
    void removeFolder(const QString& path);
    // Marks the folders that are not there, once looked at off the GUI
    // thread; a later refresh withdraws an earlier one.
    void refreshFolders();

    // ---- Scanning and ticking ---------------------------------------------
    // Scans the included folders that exist, or says there are none.
    void scan();
    // Asks the running scan to stop; it answers with what it found so far.
    void cancelScan();
    // A scan task exists (running or finished, until the next one).
    bool hasScanTask() const { return m_scanStop != nullptr; }
    // Takes a finished scan over.
    void apply(const DuplicateScan::Report& report);
    // Ticks by a keep rule in the selected group or in every group.
    void apply(const DuplicateKeepRule& rule, bool toAll);
    // Unticks the selected group or every group.
    void clearTicks(bool all);
    // Ticks or unticks one copy; the last unticked copy of a group raises
    // the last-copy alert instead.
    void toggle(const QString& path);
    // Answers the alert of a two-copy group by swapping the ticks.
    void keepTheOtherCopy();

    // ---- Moving ------------------------------------------------------------
    // Shows the confirmation for the ticks, unless none or a move runs,
    // once the copies' volumes have been read off the GUI thread.
    void requestMove();
    // The confirmation for these ticks among these groups. Reads the copies'
    // volumes: not on the GUI thread.
    static DuplicatesSheet sheetFor(const QList<DuplicateGroup>& groups, const QSet<QString>& ticked,
                                    const std::function<bool(const QString& path)>& isICloud,
                                    const std::function<bool(const QString& path)>& isExternal,
                                    const std::function<QString(const QString& path)>& volumeName);
    void setShowsPaths(bool shows);
    // Closes the sheet; with confirmMove runs the move. The future ends when
    // the move has.
    QFuture<void> confirmChoice(DuplicatesConfirmKey key);
    // Closes the innermost open thing: the sheet, the alert, the panel.
    void escape();
    // The user asked the running move to stop; read before each copy.
    bool stopMove() const { return m_stopMove; }
    void setStopMove(bool stop);
    // A move (re-check, Trash moves, record) is under way.
    bool isMoving() const { return m_move != nullptr; }
    const QList<UndoItem>& undoItems() const { return m_undoItems; }
    // Puts the last move back while its toast shows. The future ends when
    // every item has been tried.
    QFuture<void> undo();
    // One 0.2 s step of the toast countdown.
    void tickToast();
    // The clone warning of the moved copies; none when none may be a clone.
    std::optional<QString> cloneNote(const QList<DuplicateFile>& copies) const;

    // ---- Rules (any thread) -------------------------------------------------
    // Whether `a` comes before `b`: more space first, then name.
    static bool sortGroups(const DuplicateGroup& a, const DuplicateGroup& b);
    // The banner line about folders the scan could not read; empty when none.
    static QString unreadableLine(const QList<DuplicateSkip>& skips);
    // The fixture home's folder, else under unit tests the given folder;
    // otherwise everywhere.
    static DuplicateScan::Gate gate(const QString& containing);
    // The file of the folder list in a support folder.
    static QString foldersFile(const QString& supportDirectory);
    // The history file in a support folder.
    static QString historyFile(const QString& supportDirectory);
    // The standard re-check of one copy against the gate. Blocks.
    static Recheck recheck(const DuplicateFile& file, const DuplicateScan::Gate& gate);

Q_SIGNALS:
    // Any published field changed.
    void changed();
    // The reclaimable bytes changed.
    void reclaimableBytesChanged();

private:
    struct Move;
    // What was read of a folder being added: its volume's facts, the home
    // folder's volume name when the folder is on another, and whether
    // anything is at its path.
    struct FolderRead {
        DuplicatesVolume facts;
        QString homeVolume;
        bool exists = false;
    };
    struct PendingAdd {
        quint64 number = 0;
        QString path;
        std::optional<FolderRead> read;
    };

    // "1 group", else the count and the plural: "3 groups".
    static QString counted(qsizetype count, const char* one, const char* many);
    void publish();
    void installStandardFunctions(const QString& base);
    QFuture<void> move(const QSet<QString>& ticked);
    void recheckNext(const std::shared_ptr<Move>& run);
    void planMove(const std::shared_ptr<Move>& run, const QHash<QString, QString>& volumeNames);
    void trashNext(const std::shared_ptr<Move>& run);
    void afterTrashMoves(const std::shared_ptr<Move>& run);
    void finishMove(const std::shared_ptr<Move>& run);
    void drop(const QSet<QString>& paths);
    QFuture<void> record(const std::shared_ptr<Move>& run);
    void armToast();
    void stopToast();
    void landAdd(quint64 number, const FolderRead& read);
    void addPicked(const QString& path, const FolderRead& read);

    QString m_supportDirectory;
    bool m_persists = false;
    Functions m_functions;
    QString m_startupDisk = QStringLiteral("the startup disk");
    QList<PendingAdd> m_adds;  // picked folders being read, in the order picked
    quint64 m_addNumber = 0;
    quint64 m_folderCheck = 0; // raised by each refresh; only the newest lands

    DuplicatesPhase m_phase = DuplicatesPhase::ready;
    QList<DuplicateGroup> m_groups;
    QSet<QString> m_ticks;
    std::optional<QString> m_selection;
    std::optional<DuplicatesSheet> m_sheet;
    quint64 m_sheetRequest = 0; // raised by each request and by every close
    bool m_sheetReading = false; // a requested sheet is being read
    std::optional<DuplicatesGuard> m_guardAlert;
    QString m_banner;
    QString m_notice;
    std::optional<QString> m_toast;
    std::optional<DuplicatesOutcome> m_outcome;
    bool m_lightsCleanSuccess = false;
    bool m_toastBolt = false;
    DuplicateMinimum m_minimum = DuplicateMinimum::oneMegabyte;
    QList<DuplicatesFolder> m_folders;
    QList<DuplicateSkip> m_skips;
    qint64 m_listed = 0;
    std::optional<QDateTime> m_scannedAt;
    QString m_ruleName;
    QString m_ruleResult;
    QSet<QString> m_settled;
    int m_movingDone = 0;
    int m_movingTotal = 0;
    QStringList m_changedPaths;
    bool m_showsChangedPaths = false;
    QString m_query;
    bool m_panelOpen = true;
    bool m_toastPaused = false;

    double m_publishedReclaimable = 0;
    std::shared_ptr<std::stop_source> m_scanStop;
    bool m_stopMove = false;
    QList<UndoItem> m_undoItems;
    std::shared_ptr<Move> m_move;
    bool m_undoing = false;
    QTimer m_toastTimer;
    bool m_toastCounting = false;
    double m_toastRemaining = 0;
};
