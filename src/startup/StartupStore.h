#pragma once

#include "platform/Expected.h"
#include "platform/FileIdentity.h"
#include "startup/LoginItemsScripting.h"
#include "startup/rules/StartupItems.h"
#include "system/probes/CodeSignature.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class StartupFolderWatch;
class StartupJournalFile;

// What starts for the user: the launch agents and daemons, the Open-at-Login
// items and the crontab, gathered off the GUI thread into rows with their
// owners, states, signers and allowed actions, filtered and searched for the
// screen, and kept current by a watch on the agent folders and a load-state
// poll. Lives on the GUI thread; every read of files or tools runs on the
// process-wait pool (inline, in order, when `runsInline` answers true) and
// comes back under a generation token, so a late answer never overwrites a
// newer one.
class StartupStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the Startup Items store.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString only READ onlyText WRITE setOnlyText NOTIFY onlyChanged)
    Q_PROPERTY(bool showApple READ showApple WRITE setShowApple NOTIFY showAppleChanged)
    Q_PROPERTY(bool loginAsked READ loginAsked WRITE setLoginAsked NOTIFY loginAskedChanged)
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeDetail READ noticeDetail NOTIFY noticeChanged)
    Q_PROPERTY(bool managed READ managed NOTIFY rowsChanged)
    Q_PROPERTY(QString updated READ updated NOTIFY rowsChanged)
    Q_PROPERTY(int unreadable READ unreadable NOTIFY rowsChanged)
    Q_PROPERTY(bool automationDenied READ automationDenied NOTIFY rowsChanged)
    Q_PROPERTY(bool loginReadOnly READ loginReadOnly NOTIFY rowsChanged)

public:
    using Listed = StartupItems::Rules::Listed;

    // The screen's filter; its text is what the filter menu shows.
    enum class Only { all, running, broken, flagged, orphaned, disabled, unknown };
    static QString toString(Only only);
    static std::optional<Only> onlyFromString(const QString& text);
    static const QList<Only>& allOnly();

    // One launchd property list as read: its path and its bytes.
    struct AgentFile {
        QString path;
        QByteArray contents;
        // The path is a link to a file kept elsewhere (read through it):
        // never moved, since a move takes only what stands at the path.
        bool linked = false;
        bool operator==(const AgentFile&) const = default;
    };

    // What building rows asks of the disk beyond the agent files: whether
    // each agent's program and the bundle holding it exist, which of its
    // interpreter's arguments are a bundle or a Mach-O program, and the
    // signerCacheKey() of each path whose signer a row shows. Read off the
    // GUI thread with the files (and again with each load-state poll), so a
    // rebuild reads nothing.
    struct DiskFacts {
        QHash<QString, bool> exists;
        QSet<QString> bundleOrMachO;
        QHash<QString, QString> signerKeys; // signing path to its key
        bool operator==(const DiskFacts&) const = default;
    };

    // The inputs of one rebuild.
    struct Snapshot {
        QList<AgentFile> agents;
        QList<StartupItems::App> apps;
        QHash<QString, QString> teams; // program path to team identifier
        bool managed = false;
        QString extensions;    // the system-extension listing
        QSet<QString> approval; // plist paths waiting for the user's approval
        QString cron;
        QHash<QString, QString> signatures; // signatureKey() to team ("" for none)
        // Each agent's reading, in the order of `agents`: made once while
        // gathering, so rebuilding rows after every poll parses nothing.
        QList<StartupItems::Parsed> parsed;
        DiskFacts facts; // read with the agents when `Sources::exists` is given
        bool operator==(const Snapshot&) const = default;
    };

    // One launchctl run's answer.
    struct CommandResult {
        std::int32_t status = 0;
        QString output;
        QString error;
        bool operator==(const CommandResult&) const = default;
    };
    using Runner = std::function<CommandResult(const QStringList& arguments)>;

    // What one gathering reads from; every reader is called off the GUI
    // thread (or inline) and must be safe on any thread.
    struct Sources {
        QString home;
        QHash<QString, QString> signatures;
        std::function<QList<AgentFile>()> files;
        std::function<QList<StartupItems::App>()> apps;
        std::function<std::optional<QString>(const QString& path)> team;
        std::function<bool()> enrolled;
        std::function<QString()> extensionList;
        std::function<bool(const QString& plistPath)> requiresApproval;
        std::function<QString()> cronText;
        std::function<bool(const QString& path)> exists;
    };

    // The load state launchd reports: process identifiers by plist path, and
    // the paths turned off here that run again.
    struct LoadState {
        QHash<QString, std::int32_t> running;
        QSet<QString> back;
        bool operator==(const LoadState&) const = default;
    };

    using LoginList = Expected<QList<StartupItems::LoginItem>, LoginItemsScripting::ScriptError>;
    using LoginOutcome = Expected<Done, LoginItemsScripting::ScriptError>;
    // Title, message, proceed label, destructive; the answer: proceed or not.
    using Confirm = std::function<void(const QString& title, const QString& message, const QString& proceed,
                                       bool destructive, std::function<void(bool proceed)> answer)>;

    // One property list this store moved to the Trash.
    struct TrashedStartupFile {
        QString id;
        QString label;
        QString path;
        QString destination;
        QString previous; // the row's state text before the move
        bool wasLoaded = false;
        std::optional<StartupItems::MovedFile> file; // what landed, as it landed
        bool operator==(const TrashedStartupFile&) const = default;
    };

    // Why a chosen file stayed where it was.
    enum class Stay {
        gone,        // nothing stands at its path any more
        replaced,    // a link, a pipe or another file stands there now
        unreadable,  // its file couldn't be read
        needed,      // read again, it is no longer broken or unused
        kept,        // a protection rule keeps it
        notUnloaded, // launchctl refused to unload it
        notMoved,    // the Trash refused it (its own words in `detail`)
    };
    // After a refused move, what became of an agent its bootout unloaded.
    enum class Reload {
        notNeeded,  // nothing was unloaded
        loaded,     // the file it was loaded from is loaded again
        notTheFile, // something else stands at its path: nothing is loaded
        refused,    // launchctl refused to load it again
    };
    struct StayedStartupFile {
        QString id;
        QString label;
        Stay why = Stay::gone;
        QString detail;
        Reload reload = Reload::notNeeded;
        bool operator==(const StayedStartupFile&) const = default;
    };

    // One Trash move's outcome: the files moved, the ones that stayed and
    // why, and whether they went without a bootout because there is no
    // launchctl to run.
    struct TrashRun {
        QList<TrashedStartupFile> moved;
        QList<StayedStartupFile> stayed;
        bool withoutLaunchctl = false;
        bool operator==(const TrashRun&) const = default;
    };

    // The store's reach into the system. The constructor installs the
    // production members; the application state and tests replace them.
    struct Dependencies {
        std::function<QList<AgentFile>()> files;
        // Asked off the GUI thread, with the files or by a change's checks.
        std::function<bool(const QString& path)> exists;
        std::function<QList<StartupItems::App>()> apps;
        std::function<std::optional<QString>(const QString& path)> team;
        std::shared_ptr<const CodeSignatureReading> signatureReader;
        std::function<bool()> enrolled;
        std::function<QString()> extensionList;
        std::function<bool(const QString& plistPath)> requiresApproval;
        Runner runner;
        // Whether launchctl is there to run (recorded runs count); asked off
        // the GUI thread.
        std::function<bool()> hasLaunchctl;
        std::function<void(const StartupItems::Change&)> historian;
        QString logURL;
        std::function<LoginList()> loginList;
        std::function<QString()> cronText;
        // The changes' reach: the move to the Trash (where it landed, or why
        // not; only while the file at the path is still `expected`, the one
        // the re-check read), the put-back (why not; only while the file in
        // the Trash is still `moved`, when the journal knows it), the Trash
        // folder a
        // put-back may come from, the confirmation, Open at Login, and the
        // owner's quitting.
        std::function<Expected<QString, QString>(const QString& path, const FileIdentity& expected)> trasher;
        std::function<Expected<Done, QString>(const QString& trashed, const QString& original,
                                              const std::optional<StartupItems::MovedFile>& moved)>
            restorer;
        std::function<QString()> trashFolder;
        Confirm confirm;
        std::function<LoginOutcome(const StartupItems::LoginItem&)> loginRemoveItem;
        std::function<LoginOutcome(const StartupItems::LoginItem&)> loginAddItem;
        // Reads the process table: asked off the GUI thread.
        std::function<bool(const QString& bundleID, const QString& path)> ownerRunning;
        std::function<void(const QString& bundleID, const QString& path)> requestQuit;
        std::function<void(const QStringList& paths)> reveal;
        int loadRefreshIntervalMs = 10000;
        // Arms the repeating load-state poll (the store's own timer by default).
        std::function<void(int intervalMs, std::function<void()> action)> scheduleLoadRefresh;
        std::function<bool()> runsInline;
    };

    StartupStore(QString home, std::uint32_t uid, QObject* parent = nullptr);
    ~StartupStore() override;

    const QString& home() const { return m_home; }
    std::uint32_t uid() const { return m_uid; }
    Dependencies& dependencies() { return m_deps; }

    // ---- Published state ---------------------------------------------------
    const QList<Listed>& rows() const { return m_rows; }
    // The rows the screen lists: macOS rows only with showApple, the query
    // found in owner, label or program (accents and case ignored), the filter.
    QList<Listed> visible() const;
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    Only only() const { return m_only; }
    void setOnly(Only only);
    QString onlyText() const { return toString(m_only); }
    void setOnlyText(const QString& text); // text that names no filter is ignored
    bool showApple() const { return m_showApple; }
    void setShowApple(bool show);
    bool loginAsked() const { return m_loginAsked; }
    void setLoginAsked(bool asked);
    bool loginPrompted() const { return m_loginPrompted; }
    void setLoginPrompted(bool prompted) { m_loginPrompted = prompted; }
    const QList<StartupItems::Change>& changes() const { return m_changes; }
    const std::optional<QString>& notice() const { return m_notice; }
    QString noticeText() const { return m_notice.value_or(QString()); }
    // What the notice leaves for a line of its own (one fact a line): the
    // files a Trash move left where they were, and why.
    const QString& noticeDetail() const { return m_noticeDetail; }
    bool managed() const { return m_managed; }
    const QString& updated() const { return m_updated; }
    int unreadable() const { return m_unreadable; }
    bool automationDenied() const { return m_automationDenied; }
    bool loginReadOnly() const { return m_loginReadOnly; }
    const Snapshot& snapshot() const { return m_snapshot; }
    const QSet<QString>& disabled() const { return m_disabled; }
    const QList<StartupItems::LoginItem>& loginItems() const { return m_loginItems; }
    const QList<Listed>& review() const { return m_review; }
    bool actionInFlight() const { return m_actionInFlight; }
    bool isWatching() const;
    bool isPolling() const;

    // ---- Operations --------------------------------------------------------
    // Each time the screen is shown: the journal, a refresh, the folder
    // watch and the load-state poll (replaced, never doubled).
    Q_INVOKABLE void open();
    // A new snapshot, then its load state.
    Q_INVOKABLE void refresh();
    void beginWatching();
    // The screen is gone: no poll, no watch, and answers in flight dropped.
    Q_INVOKABLE void stopLoading();
    void refreshLoadState();
    void apply(const LoadState& state, const QUuid& token);
    void armLoadTimer(int intervalMs, std::function<void()> action);
    // Asks for the Open-at-Login list (only ever on the user's request).
    Q_INVOKABLE void loadLoginItems();
    void applyLoginItems(const LoginList& result);
    void rebuild();
    void storeSigners(const QHash<QString, CodeSignature>& signatures, const QUuid& token);

    // ---- Changes -----------------------------------------------------------
    // Each takes a row id; an id no longer listed, or a row without the
    // action, does nothing. Outcomes are told in `notice`; every change is
    // journalled (startup-changes.json), recorded in the history and can be
    // undone.
    Q_INVOKABLE void disable(const QString& id); // confirmed; quitting the owner offered
    Q_INVOKABLE void enable(const QString& id);
    Q_INVOKABLE void toggle(const QString& id);  // the Trash choice
    Q_INVOKABLE void requestTrash();             // confirmed
    void trash(const QList<Listed>& rows);
    Q_INVOKABLE void removeLogin(const QString& id); // confirmed
    void finishRemoveLogin(const StartupItems::LoginItem& item, const LoginOutcome& outcome);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void restoreAll();
    Q_INVOKABLE void reveal(const QString& id);
    // The Trash move off the GUI thread: for each row whose file
    // `stillGoes` gives the identity of (the file its re-check read), boot
    // out, move that file only, and load again an agent whose move failed
    // after its bootout unloaded it, only while the file at its path is
    // still the one unloaded. Without launchctl nothing here can have loaded
    // an agent: the bootout is left out and the files move after their
    // checks. Every row that stays is told with its reason.
    using Trasher = std::function<Expected<QString, QString>(const QString& path, const FileIdentity& expected)>;
    using Recheck = std::function<Expected<FileIdentity, Stay>(const Listed&)>;
    static TrashRun moveToTrash(const QList<Listed>& rows, std::uint32_t uid, const Runner& run,
                                const Trasher& trasher, const QHash<QString, std::int32_t>& running, bool launchctl,
                                const Recheck& stillGoes);
    // Whether a journal's Trash location may be put back to its plist path:
    // from inside the Trash in use, to one of the home's own agent files.
    static bool mayPutBack(const QString& trashed, const QString& original, const QString& trashFolder,
                           const QString& home);

    // ---- Readers and rules shared with the changes -------------------------
    // The property lists of the agent folders (fixture layout in fixture
    // mode), in listing order: regular files, or links that lead to one,
    // whose name ends ".plist".
    static QList<AgentFile> readAgents(const QString& home, bool includeApple);
    // The folders readAgents() lists, in order.
    static QStringList agentFolders(const QString& home, bool includeApple);
    // The agent folders the watch follows.
    static QStringList watchedFolders(const QString& home);
    static Snapshot gather(const Sources& sources);
    // The disk facts the agents' rows ask for (`exists` answers for their
    // programs and bundles; none asked without it). Reads the disk.
    static DiskFacts readFacts(const QList<AgentFile>& agents, const QList<StartupItems::Parsed>& parsed,
                               const std::function<bool(const QString& path)>& exists);
    // Adds the signer key of what a row with this program and these
    // arguments is signed by, when that is a path. Reads the disk.
    static void addSignerKey(DiskFacts& facts, const QString& program, const QStringList& arguments);
    // Path and modification stamp (of the enclosing application's
    // Info.plist, for a path inside one): a changed file gets a new key.
    static QString signatureKey(const QString& path);
    // Path and its own modification stamp.
    static QString signerCacheKey(const QString& path);
    static LoadState readLoadState(const QList<AgentFile>& agents, std::uint32_t uid,
                                   const QSet<QString>& disabled, const Runner& run);
    // Runs the lists in order, stopping at the first refusal or failure; an
    // enable or disable that ran before a failure is reversed first.
    static bool perform(const StartupItems::CommandList& commands, const Runner& run);
    static Listed cronRow(const QString& crontab);
    // Text folded for search: decomposed, marks dropped, case-folded.
    static QString searchFolded(const QString& text);
    static StartupSigner signerOf(const CodeSignature& signature);

    // The production dependencies for a home.
    static Dependencies production(const QString& home);

Q_SIGNALS:
    void queryChanged();
    void onlyChanged();
    void showAppleChanged();
    void loginAskedChanged();
    void noticeChanged();
    void rowsChanged();
    // The journal gained or lost a change.
    void changesChanged();

private:
    template <class Result>
    void offMain(std::function<Result()> work, std::function<void(const Result&)> then);
    Sources sources() const;
    QList<Listed> loginRows() const;
    QList<Listed> rowsWithSigners(QList<Listed> rows) const;
    void scheduleSignerReads();
    bool inline_() const { return m_deps.runsInline && m_deps.runsInline(); }
    const Listed* rowWithID(const QString& id) const;
    void setNotice(const QString& text, const QString& detail = QString());
    void run(const StartupItems::CommandList& commands, const Listed& row, const QString& action,
             const QString& previous);
    // The identity of a row's agent file when it is still one to move: the
    // home's own agent file, kept by no protection rule, and, read again now
    // as the regular file at its path (a link there not followed), broken or
    // orphaned; the move takes only the file read. Otherwise why it stays.
    // Reads the disk: off the GUI thread.
    static Expected<FileIdentity, Stay> recheck(const Listed& row, const QString& home,
                                               const QList<StartupItems::App>& apps,
                                               const QHash<QString, QString>& teams,
                                               const std::function<bool(const QString&)>& exists);
    void journal(const StartupItems::Change& change);
    void saveChanges();
    void forgetChange(const StartupItems::Change& change);
    void revert(const StartupItems::Change& change, std::function<void(const std::optional<QString>&)> then);
    struct RestoreWalk;
    void step(const std::shared_ptr<RestoreWalk>& walk, qsizetype i);

    QString m_home;
    std::uint32_t m_uid = 0;
    Dependencies m_deps;

    QList<Listed> m_rows;
    QString m_query;
    Only m_only = Only::all;
    QList<StartupItems::Change> m_changes;
    std::optional<QString> m_notice;
    QString m_noticeDetail;
    bool m_managed = false;
    QString m_updated;
    bool m_showApple = false;
    int m_unreadable = 0;
    bool m_automationDenied = false;
    bool m_loginReadOnly = false;
    bool m_loginAsked = false;
    bool m_loginPrompted = false;

    QSet<QString> m_disabled;
    QSet<QString> m_turnedBackOn;
    QHash<QString, std::int32_t> m_running;
    QUuid m_probeToken;
    QUuid m_signerToken;
    QHash<QString, CodeSignature> m_signerCache;
    QList<StartupItems::LoginItem> m_loginItems;
    StartupFolderWatch* m_folderWatch = nullptr;
    QTimer* m_loadTimer = nullptr;
    Snapshot m_snapshot;
    bool m_loadInFlight = false;
    bool m_actionInFlight = false;
    QSet<QString> m_chosen;
    QList<Listed> m_review;
    QHash<QString, QString> m_trashedBack;
    // The journal file's one owner, and how often the journal in memory has
    // changed: a reading asked before a change never replaces it.
    std::unique_ptr<StartupJournalFile> m_journalFile;
    quint64 m_journalEdits = 0;
};
