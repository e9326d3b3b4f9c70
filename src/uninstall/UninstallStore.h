#pragma once

#include "app/phase/LoadPhase.h"
#include "engine/ZiveApp.h"
#include "junk/rules/RunningAppSnapshot.h"
#include "leftovers/AppIdentity.h"
#include "leftovers/AppQuitter.h"
#include "leftovers/LeftoverFinder.h"
#include "leftovers/LeftoverPathGuard.h"
#include "leftovers/PrivacyReset.h"
#include "leftovers/UserAgentUnload.h"
#include "platform/FileIdentity.h"
#include "system/trash/FinderTrashRunner.h"
#include "system/trash/TrashService.h"
#include "uninstall/UninstallPreview.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The state of the Uninstall screen: the listed applications (the engine's
// list, or the program's own scan in fixture mode and for the leftovers of
// removed applications), the ticked applications, the focused one with its
// leftover preview, and the caches behind them. Lives on the GUI thread for
// the whole process; bundle reading, leftover searches and engine runs go to
// the pools and come back here to be published.
//
// Every set and map keyed by application uses ZiveApp::id().
class UninstallStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the Uninstall store.")
    Q_PROPERTY(LoadPhase phase READ phase NOTIFY phaseChanged)

public:
    enum class Mode { uninstall, reset, leftovers };
    Q_ENUM(Mode)
    enum class Filter { all, homebrew, unused };
    Q_ENUM(Filter)
    // Why an administrator-owned application stayed in place.
    enum class AdministratorRemovalHold { declined, finderAutomationDenied };

    // Whether the bundle at a path belongs to the administrator; called off
    // the GUI thread.
    using AdministratorOwned = std::function<bool(const QString& path)>;
    // Owned by user 0 (the link itself, not what it points to) while this
    // program does not run as user 0.
    static bool administratorOwnedByDefault(const QString& path);

    struct QuitTargets {
        QStringList ids;
        QStringList paths;
        bool operator==(const QuitTargets&) const = default;
    };

    // One entry of a removal's failures or skips.
    struct RemovalEntry {
        QString path; // the item's path, or the application's path or name
        QString text;
        bool operator==(const RemovalEntry&) const = default;
    };

    // The actions the store has the system carry out beyond the
    // switchboard's doubles (an agent's unload, the file manager's move, the
    // quit wait, the privacy-reset tool); tests replace members.
    struct SystemActions {
        // Unloads a user launch agent before its file moves.
        std::function<QFuture<UserAgentUnload::Outcome>(const QString& plistPath, const QString& home)> unloadAgent;
        // Hands an administrator-owned bundle to the file manager; blocks
        // until it (and the user there) has answered.
        std::function<FinderTrashRunner::Result(const QString& path)> finderMove;
        // Moves one item to the Trash by its path's bytes, only while it is
        // still `expected` (what the last check read there); another item
        // found in its place stays and the move fails as changed. Runs on
        // the pool, in the task of that check.
        std::function<Expected<QByteArray, TrashMoveError>(const QByteArray& path, const FileIdentity& expected)>
            trashMove;
        // How long a quit waits for its application to go (five seconds).
        // An application slower than that, as on a busy machine, is
        // reported still running and offered a force quit, though it may be
        // on its way out; it is never taken for gone while it runs, and the
        // removal looks again before each item it moves.
        AppQuitter::Timing quitTiming;
        // Runs the privacy-reset tool.
        PrivacyReset::Runner privacyTool;
    };
    static SystemActions realActions();

    explicit UninstallStore(AdministratorOwned administratorOwned = administratorOwnedByDefault,
                            QObject* parent = nullptr);
    UninstallStore(AdministratorOwned administratorOwned, SystemActions actions, QObject* parent = nullptr);
    ~UninstallStore() override;

    // ---- State ----------------------------------------------------------------
    const QList<ZiveApp>& apps() const { return m_apps; }
    // Seeds the list without loading (other screens' tests).
    void setApps(QList<ZiveApp> apps);
    const QSet<QString>& selection() const { return m_selection; }
    // Clears the force-quit offer and the privacy-reset message when it changes.
    void setSelection(QSet<QString> selection);
    const std::optional<ZiveApp>& focused() const { return m_focused; }
    const std::optional<UninstallPreview>& preview() const { return m_preview; }
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    Mode mode() const { return m_mode; }
    // Clears what setSelection clears; loads nothing. While a pass runs the
    // change waits until the pass has ended (the pass keeps the mode it
    // started with).
    void setMode(Mode mode);
    LoadPhase phase() const { return m_phase; }
    bool isBusy() const { return m_phase.isBusy(); }
    const std::optional<QString>& statusNote() const { return m_statusNote; }
    const std::optional<QString>& lastResult() const { return m_lastResult; }
    const std::optional<QString>& privacyResetMessage() const { return m_privacyResetMessage; }
    bool privacyResetFailed() const { return m_privacyResetFailed; }
    int runningRevision() const { return m_runningRevision; }
    const QSet<QString>& forceEligible() const { return m_forceEligible; }
    int forceQuitPrompt() const { return m_forceQuitPrompt; }
    const QHash<QString, AdministratorRemovalHold>& administratorHolds() const { return m_administratorHolds; }

    // Adds or removes the application from the selection; not while busy
    // nor while a pass runs.
    void toggle(const ZiveApp& app);

    // ---- Derived values -----------------------------------------------------------
    QList<ZiveApp> selectedApps() const;
    // The rows the list shows: the filter (always All in Leftovers mode),
    // then the search in name and bundle identifier.
    QList<ZiveApp> filtered() const;
    QList<ZiveApp> filtered(const QDateTime& now) const;
    double selectedBytes() const;
    double totalBytes() const;
    // The byte count of a row: what the store measured for the rows it
    // built, else the engine's size text read back.
    double rowBytes(const ZiveApp& app) const;

    static bool isHomebrewSource(const QString& source);

    // ---- Loading the list -------------------------------------------------------------
    // Reloads only an empty, idle list (the screen's first showing).
    QFuture<void> load();
    // Lists the applications of the mode again. Finishes when the list, focus
    // and phase are published and the focused row's preview is loaded; a
    // newer reload supersedes one that has not published yet. Asked while a
    // pass runs, it waits until the pass has ended (a removal's own closing
    // reload answers it).
    QFuture<void> reload();

    // ---- The leftover preview -----------------------------------------------------------
    // Focuses the application and loads its preview; the future finishes
    // when that load has ended (published or not).
    QFuture<void> focus(const ZiveApp& app);
    QFuture<void> loadPreview(const ZiveApp& app);
    // The bundle's identity as it is now (reused while its stamp holds).
    QFuture<AppLeftovers::AppIdentity> refreshedIdentity(const ZiveApp& app);

    // One leftover as the preview shows it: its lock and tick, the path
    // rules and Full Disk Access read now (not on the GUI thread).
    UninstallPreview::Leftover present(const AppLeftovers::LeftoverItem& item) const;
    // The preview of items the store holds, from the locks read with them.
    UninstallPreview makePreview(const ZiveApp& app, const QList<AppLeftovers::LeftoverItem>& items) const;
    // An item the store holds, with the ticks a pass took when it started.
    UninstallPreview::Leftover present(const AppLeftovers::LeftoverItem& item, bool accessDenied,
                                       const QHash<QString, bool>& ticks) const;
    // Flips a leftover's tick; not while busy nor while a pass runs, not for
    // a locked one.
    void toggleLeftover(const QString& path);
    // Full Disk Access as the screen learns it anew (granted or withdrawn
    // since the items were read): the rows and the counts a consent names
    // follow it at once, drawn from the path rules' answers kept with the
    // items, so nothing is read here. The next preview load reads it again.
    void setFullDiskAccessDenied(bool denied);
    // The user's tick for the item when there is one, else the default: a
    // high-confidence item that is not personal and not held back.
    static bool isTicked(const AppLeftovers::LeftoverItem& item, const QHash<QString, bool>& ticks);
    QuitTargets quitTargets(const ZiveApp& app) const;
    // The Library is searched natively except in a unit-test run without a
    // fixture home.
    static bool scansLibrary();

    // Ticked, unlocked items that need no administrator (never the bundle in
    // Reset mode).
    int removableCount(const ZiveApp& app) const;
    // One line per selected application, joined by line feeds.
    QString reviewSummary() const;
    bool isReviewed(const ZiveApp& app) const { return m_reviewedAppIDs.contains(app.id()); }

    // ---- Passes ----------------------------------------------------------------------------------------
    // What a consent names and a pass takes once, as it starts: every
    // decision of the pass reads these, never the store's state of the
    // moment. The consent prompt holds the terms it was built from, and a
    // pass starts only while the store's still equal them (Full Disk Access
    // aside: it is no choice of the user's, and the pass goes by what the
    // prompt counted).
    struct PassTerms {
        QList<ZiveApp> apps;       // the selected applications, in list order
        Mode mode = Mode::uninstall;
        QHash<QString, bool> ticks; // the user's own leftover ticks, by path
        QSet<QString> reviewed;     // those of `apps` whose leftovers were reviewed
        // Full Disk Access as the rows and counts took it: the pass never
        // takes an item they locked for it, even once access is granted.
        bool accessDenied = false;
        bool operator==(const PassTerms&) const = default;
    };
    PassTerms currentTerms() const;

    // ---- Quitting before removal ------------------------------------------------------------------
    // While busy or a pass runs, or while a selected application waits for a
    // force-quit decision.
    bool locksSelection() const;
    // Whether a selected application runs (reads the process table: not on
    // the GUI thread).
    bool selectionNeedsQuit() const;
    // A quitting or removal pass runs; another does not start meanwhile.
    bool passRunning() const { return m_passRunning; }
    // Asks the focused application alone to quit (forced only once eligible).
    QFuture<void> quitFocused(bool force);
    // What a consent prompt named beyond the terms: the selected
    // applications it saw running (only those may be asked to quit), for a
    // force quit every name it said would close, and whether the counts it
    // gave took Full Disk Access for denied (the pass goes by that, never by
    // an answer that came after it).
    struct QuitConsent {
        QSet<QString> running;
        QStringList closing;
        bool accessDenied = false;
        bool operator==(const QuitConsent&) const = default;
    };
    // Quits every running selected application in turn, then removes. With a
    // consent, a pass that finds running what the consent did not name quits
    // and moves nothing and says what started.
    QFuture<void> quitThenRemove(bool force, std::optional<QuitConsent> consent = std::nullopt);
    void cancelForceQuit();
    static QList<ZiveApp> appsToForceQuit(const QList<ZiveApp>& apps, const QSet<QString>& eligible);
    // One look at what runs, with which of its programs a protected bundle
    // holds (a force quit never closes those): both read together off the
    // GUI thread, so that what the screen says of a force quit is worked
    // out on it from them alone.
    struct RunningFacts {
        RunningAppSnapshot snapshot;
        QSet<QString> protectedPaths; // of snapshot.bundlePaths, as listed there
    };
    // Reads the bundles holding each running program: not on the GUI thread.
    static RunningFacts runningFacts(RunningAppSnapshot snapshot);
    // Everything a force quit of the applications closes, by name. The first
    // two read the process table or bundles: not on the GUI thread.
    QStringList namesToForceQuit(const QList<ZiveApp>& apps) const;
    QStringList namesToForceQuit(const QList<ZiveApp>& apps, const RunningAppSnapshot& running) const;
    QStringList namesToForceQuit(const QList<ZiveApp>& apps, const RunningFacts& running) const;
    // The same from each application's quit targets, in the same order.
    static QStringList namesToForceQuit(const QList<ZiveApp>& apps, const QList<QuitTargets>& targets,
                                        const RunningFacts& running);
    // Reads the process table: not on the GUI thread.
    QString forceQuitTitle() const;
    QString forceQuitTitle(const RunningFacts& running) const;
    static QString forceQuitMessage(const QStringList& names);
    static QString englishList(const QStringList& names);

    // ---- Removal to the Trash -----------------------------------------------------------------------
    // Moves the selected applications and their ticked leftovers to the
    // Trash one item at a time, each checked again just before it moves.
    // With a consent, Full Disk Access counts as its prompt counted it (a
    // plain removal refuses a selection that runs, whatever it saw running).
    QFuture<void> removeSelected(std::optional<QuitConsent> consent = std::nullopt);
    // The application's cached items, loading its preview when there are none.
    QFuture<QList<AppLeftovers::LeftoverItem>> items(const ZiveApp& app);
    static QString describeRemoval(int trashed, double bytes, const QList<RemovalEntry>& failures,
                                   const QList<RemovalEntry>& skipped);
    // The check at the moment of a move: the preview's rules against the disk
    // as it is (no cached link answers) and a real snapshot of what runs. On
    // the global pool.
    static QFuture<std::optional<AppLeftovers::LeftoverRefusal>>
    freshRefusal(const AppLeftovers::LeftoverItem& item, const QString& home, bool access,
                 const RunningAppSnapshot& running);
    static std::optional<AppLeftovers::LeftoverRefusal> refusalNow(const AppLeftovers::LeftoverItem& item,
                                                                    const QString& home, bool access,
                                                                    const RunningAppSnapshot& running);
    // Whether an administrator-owned bundle may be handed to the file manager.
    static bool mayAskAdministratorMove(const QString& path, const QString& home);
    bool showsAdministratorFallback(const ZiveApp& app) const;
    bool showsFinderAutomationHint(const ZiveApp& app) const;

    // ---- Privacy reset ---------------------------------------------------------------------------------
    // The application a privacy reset would apply to, before its bundle is
    // read: in Reset mode the one selected (else the focused one).
    std::optional<ZiveApp> privacyResetCandidate() const;
    // Whether the bundle has an identifier that may be reset. Reads its
    // Info.plist: not on the GUI thread.
    static bool mayResetPrivacy(const ZiveApp& app);
    // Resets the application's privacy permissions off the GUI thread, then
    // publishes the message and whether it failed.
    QFuture<PrivacyReset::Outcome> resetPrivacyPermissions(const ZiveApp& app, const QString& historyURL);

    // ---- The engine's dry run ------------------------------------------------------------------
    // The native items followed by the engine's further paths that the
    // leftover finder adopts. Runs the engine: call it on the process-wait pool.
    static QList<AppLeftovers::LeftoverItem> mergeDryRun(const QList<AppLeftovers::LeftoverItem>& items,
                                                          const ZiveApp& app,
                                                          const AppLeftovers::AppIdentity& identity,
                                                          const QString& home, bool includeApplication,
                                                          const QList<AppLeftovers::AppIdentity>& installed);
    // The transcript's paths, sizes and guessed categories, largest first.
    static UninstallPreview parsePreview(const QString& transcript, const QString& appPath);
    static QString category(const QString& path);

Q_SIGNALS:
    void appsChanged();
    void selectionChanged();
    void focusedChanged();
    void previewChanged();
    void searchTextChanged();
    void filterChanged();
    void modeChanged();
    void phaseChanged();
    void statusNoteChanged();
    void lastResultChanged();
    void privacyResetChanged();
    void runningRevisionChanged();
    void forceEligibleChanged();
    void forceQuitPromptChanged();
    void administratorHoldsChanged();
    void passRunningChanged();

private:
    struct ListedRows;
    struct QuitPass;
    struct RemovalRun;
    struct ItemFacts;
    struct AdministratorMove;

    // What the path rules say of each leftover the store holds (before Full
    // Disk Access and what runs) and whether Full Disk Access is denied,
    // read on the pool with the items: the GUI thread draws a preview's
    // locks from these and reads no disk.
    struct ItemLocks {
        QHash<QString, std::optional<AppLeftovers::LeftoverRefusal>> refusals; // by item path
        bool accessDenied = false;
    };
    static ItemLocks readLocks(const QList<AppLeftovers::LeftoverItem>& items, const QString& home);
    // The path rules' answers alone, by item path. Reads the disk.
    static QHash<QString, std::optional<AppLeftovers::LeftoverRefusal>>
    readRefusals(const QList<AppLeftovers::LeftoverItem>& items, const QString& home);
    void keepLocks(const ItemLocks& locks);
    // The answer read for the item, or null when none was (the item is then
    // presented locked).
    const std::optional<AppLeftovers::LeftoverRefusal>* keptRefusal(const AppLeftovers::LeftoverItem& item) const;

    void setLastResult(const std::optional<QString>& result);
    void setPrivacyReset(const QString& message, bool failed);
    void bumpRunningRevision();
    // A protected application stops a quitting pass before anything quits.
    void stopForProtected();
    // Quits, then looks again: the future holds whether it still runs.
    QFuture<bool> quitAndCheck(const QuitTargets& targets, bool force);
    QFuture<void> refreshIdentities(QList<ZiveApp> apps);
    // With a consent, checks before the first quit that nothing runs that
    // it did not name; then quits.
    void checkConsent(std::shared_ptr<QuitPass> pass);
    void stopForUnnamed(std::shared_ptr<QuitPass> pass, const QStringList& names);
    void quitNext(std::shared_ptr<QuitPass> pass);
    void finishQuitPass(std::shared_ptr<QuitPass> pass);

    // Starts a pass unless one runs; ending it applies what waited for it.
    bool beginPass();
    void endPass();
    // A mode change asked during the pass takes effect (a removal applies it
    // just before its closing reload, which then lists the new mode).
    void applyModeAfterPass();
    void applyMode(Mode mode);
    // The reload that a reload() asked during the pass waits for.
    QFuture<void> closingReload();
    QFuture<void> runRemoval(PassTerms terms);
    void nextApplication(std::shared_ptr<RemovalRun> run);
    void takeItems(std::shared_ptr<RemovalRun> run);
    void nextItem(std::shared_ptr<RemovalRun> run);
    void itemChecked(std::shared_ptr<RemovalRun> run, const ItemFacts& facts);
    // `checked`: the item as the check before any unload read it.
    void moveItem(std::shared_ptr<RemovalRun> run, const FileIdentity& checked);
    void itemDone(std::shared_ptr<RemovalRun> run);
    void finishRemoval(std::shared_ptr<RemovalRun> run);
    QFuture<AdministratorMove> moveAdministratorOwned(const ZiveApp& app, const QString& home, bool access);

    void setPhase(const LoadPhase& phase);
    void setStatusNote(const std::optional<QString>& note);
    void setForceEligible(QSet<QString> eligible);
    void setPreview(std::optional<UninstallPreview> preview);
    void setFocused(std::optional<ZiveApp> focused);
    void clearPrivacyReset();

    QFuture<void> reloadNow();
    QFuture<void> reloadFromEngine(quint64 generation);
    QFuture<void> reloadNative(quint64 generation);
    // Publishes rows of a finished reload and loads the focused preview.
    QFuture<void> publishRows(ListedRows rows, bool native);
    void restoreFocus();
    QFuture<void> loadFocusedPreview();
    // The installed applications the finder must never take for leftovers.
    QList<AppLeftovers::AppIdentity> installedIdentities() const;

    AdministratorOwned m_administratorOwned;
    SystemActions m_actions;

    QList<ZiveApp> m_apps;
    QSet<QString> m_selection;
    std::optional<ZiveApp> m_focused;
    std::optional<UninstallPreview> m_preview;
    QString m_searchText;
    Filter m_filter = Filter::all;
    Mode m_mode = Mode::uninstall;
    LoadPhase m_phase;
    std::optional<QString> m_statusNote;
    std::optional<QString> m_lastResult;
    std::optional<QString> m_privacyResetMessage;
    bool m_privacyResetFailed = false;
    int m_runningRevision = 0;
    QSet<QString> m_forceEligible;
    int m_forceQuitPrompt = 0;
    QHash<QString, AdministratorRemovalHold> m_administratorHolds;

    QHash<QString, bool> m_leftoverSelection;
    QHash<QString, QList<AppLeftovers::LeftoverItem>> m_cachedItems;
    // Read with the items (ItemLocks); emptied with them.
    QHash<QString, std::optional<AppLeftovers::LeftoverRefusal>> m_pathRefusals;
    bool m_accessDenied = false;
    QHash<QString, AppLeftovers::AppIdentity> m_identityCache;
    QSet<QString> m_reviewedAppIDs;
    // Bytes of the rows the store built itself, by key.
    QHash<QString, double> m_rowBytes;
    // Every installed application the last reload saw.
    QList<AppLeftovers::AppIdentity> m_installed;
    quint64 m_reloadGeneration = 0;
    bool m_passRunning = false;
    // Asked while a pass ran: applied, and answered, once it has ended.
    std::optional<Mode> m_modeAfterPass;
    std::shared_ptr<QPromise<void>> m_reloadAfterPass;
};
