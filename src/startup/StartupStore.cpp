/*
 * Turns launchd property lists, login items and the crontab into the rows of the Startup Items
 * screen, and picks those that pass the search and filter. open() adopts the journal, refresh()
 * gathers a snapshot, apply() adds what launchd reports and applyLoginItems() the login list; the
 * results meet in rebuild(), which derives the rows anew from the members held. rebuild() then
 * asks for the signatures not cached yet, and storeSigners() calls it again with the answers.
 * Gathering and polling answers must match m_probeToken, signature answers m_signerToken, or they
 * are dropped. Work sent off the GUI thread takes copies of what it needs and touches the store
 * again only in its completion.
 */
#include "startup/StartupStore.h"
#include "startup/StartupOffMain.h"

#include "platform/Afterwards.h"
#include "platform/ProcessWaitPool.h"
#include "startup/LoginItemsScripting.h"
#include "startup/StartupCron.h"
#include "startup/StartupFolderWatch.h"
#include "startup/StartupHistory.h"
#include "startup/StartupInventory.h"
#include "startup/StartupJournalFile.h"
#include "startup/StartupProbes.h"
#include "startup/SystemEventsLoginItems.h"
#include "design/ConfirmPrompt.h"
#include "diskmap/services/SpaceMapTrash.h"
#include "leftovers/AppQuitter.h"
#include "platform/PlatformTrash.h"
#include "system/trash/TrashService.h"
#include "startup/rules/StartupActions.h"
#include "startup/rules/StartupRules.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/LaunchctlRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTime>
#include <QTimer>

using namespace StartupItems;

namespace {

// Under unit tests nothing reads real signatures.
class SilentSignatureReader final : public CodeSignatureReading {
public:
    CodeSignature read(const QString&) const override { return {CodeSignature::Unreadable{}}; }
};

QString sectionOf(Kind kind)
{
    switch (kind) {
    case Kind::loginApp: return QStringLiteral("Open at Login");
    case Kind::userAgent: return QStringLiteral("Background helpers for you");
    case Kind::machineAgent: return QStringLiteral("Background helpers for all users");
    case Kind::daemon: return QStringLiteral("System helpers");
    case Kind::apple: return QStringLiteral("macOS");
    case Kind::other: return QStringLiteral("Other");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks enum switches can point out a new kind without a title here.
    return QStringLiteral("Other");
}

// Asks whether a row's state is the given alternative. A row holds one state at a time, the one
// rebuild() ranked highest, so a disabled agent whose program is gone passes the broken filter and
// not the disabled one.
template <class Case>
bool holds(const RowState& state)
{
    return std::holds_alternative<Case>(state.value);
}

bool passes(StartupStore::Only only, const StartupStore::Listed& row)
{
    switch (only) {
    case StartupStore::Only::all: return true;
    case StartupStore::Only::running: return holds<RowState::Running>(row.state);
    case StartupStore::Only::broken: return holds<RowState::Broken>(row.state);
    // Ad-hoc, missing and broken signatures count as flagged. A row whose signer is still Checking
    // does not pass; it can join the list once storeSigners() has rebuilt the rows.
    case StartupStore::Only::flagged: {
        const auto& signer = row.signer.value;
        return std::holds_alternative<StartupSigner::AdHoc>(signer)
               || std::holds_alternative<StartupSigner::Unsigned>(signer)
               || std::holds_alternative<StartupSigner::Broken>(signer);
    }
    case StartupStore::Only::orphaned: return holds<RowState::Orphaned>(row.state);
    case StartupStore::Only::disabled: return holds<RowState::DisabledByYou>(row.state);
    case StartupStore::Only::unknown: return row.ownerMethod == OwnerMethod::unknown;
    }
    return true;
}

// The signer keys of the Open-at-Login rows, which list no arguments.
void addLoginKeys(StartupStore::DiskFacts& facts, const QList<LoginItem>& items)
{
    for (const LoginItem& item : items)
        StartupStore::addSignerKey(facts, item.path, {});
}

// The first app in inventory order with this bundle identifier wins. No identifier, or one that no
// listed app carries, gives no path, and rebuild() then falls back to the bundle around the
// program.
std::optional<QString> pathOfApp(const QList<App>& apps, const std::optional<QString>& bundleID)
{
    if (!bundleID)
        return std::nullopt;
    for (const App& app : apps) {
        if (app.bundleID == *bundleID)
            return app.path;
    }
    return std::nullopt;
}

} // namespace

// The functions capture values such as the home path and never a store, because many of them run
// on pool threads while the store may already be gone. What needs the store itself is added by the
// constructor.
StartupStore::Dependencies StartupStore::production(const QString& home)
{
    Dependencies deps;
    deps.files = [home] { return readAgents(home, false); };
    deps.exists = [](const QString& path) { return QFileInfo::exists(path); };
    deps.apps = [home] { return StartupInventory::apps(home, false); };
    deps.team = [](const QString& path) { return StartupInventory::teamID(path); };
    if (LarkspanRuntime::isRunningUnitTests())
        deps.signatureReader = std::make_shared<SilentSignatureReader>();
    else
        deps.signatureReader = std::make_shared<SecurityCodeSignatureReader>();
    deps.enrolled = [] { return StartupProbes::readEnrolled(); };
    deps.extensionList = [] { return StartupProbes::readExtensionList(); };
    deps.requiresApproval = [](const QString& path) { return StartupProbes::requiresApproval(path); };
    deps.runner = [](const QStringList& arguments) {
        const LaunchctlRunner::Result result =
            LaunchctlRunner::run(QStringLiteral("/bin/launchctl"), arguments, StartupTools::kTimeoutSeconds);
        return CommandResult{std::int32_t(result.status), result.output, result.error};
    };
    deps.hasLaunchctl = [] {
        // The runner records launchctl's runs instead in these modes.
        if (LarkspanRuntime::currentDoubles() || LarkspanRuntime::isRunningUnitTests())
            return true;
        const QFileInfo tool(QStringLiteral("/bin/launchctl"));
        return tool.isFile() && tool.isExecutable();
    };
    const QString support = QDir::cleanPath(LarkspanRuntime::homeURL())
                            + QStringLiteral("/Library/Application Support/Larkspan");
    const QString historyFile = support + QStringLiteral("/startup-history.json");
    deps.historian = [historyFile](const Change& change) { StartupHistory::record(change, historyFile); };
    deps.logURL = support + QStringLiteral("/startup-changes.json");
    deps.loginList = [] { return LoginItemsScripting::list(); };
    deps.cronText = [] { return StartupCron::text(); };
    // Converts the path to the file system's own encoding and the landing place back again. A
    // refusal comes back as its description, so callers get text they can show and no error type
    // of the Trash service.
    deps.trasher = [](const QString& path, const FileIdentity& expected) -> Expected<QString, QString> {
        auto landed = TrashService::moveNative(QFile::encodeName(path), expected);
        if (!landed)
            return unexpected(landed.error().description());
        return QFile::decodeName(*landed);
    };
    deps.restorer = [](const QString& trashed, const QString& original,
                       const std::optional<StartupItems::MovedFile>& moved) -> Expected<Done, QString> {
        // Without a recorded file the restore gets no identity to compare with, which is the case
        // for a journal entry that does not know what landed in the Trash.
        const std::optional<SpaceMapIdentity> identity =
            moved ? std::optional<SpaceMapIdentity>(
                        SpaceMapIdentity{moved->device, moved->inode, 0, moved->type, moved->birth})
                  : std::nullopt;
        auto back = SpaceMapTrash::restore(trashed, original, identity);
        if (!back)
            return unexpected(back.error().description());
        return Done{};
    };
    deps.trashFolder = []() -> QString {
        // A fixture home brings its own Trash folder and comes first, so put-backs in fixture mode
        // are judged against the fixture and not the user's real Trash.
        if (const std::optional<QString> fixture = LarkspanRuntime::fixtureHome())
            return *fixture + QStringLiteral("/.Trash");
        return PlatformTrash::trashFolder();
    };
    deps.confirm = [](const QString& title, const QString& message, const QString& proceed, bool destructive,
                      std::function<void(bool)> answer) {
        // The prompt's choice is narrowed to a yes or no: anything other than proceed answers
        // false, so a caller needs to act only on true.
        ConfirmPrompt::present(title, message, proceed, destructive, nullptr,
                               [answer = std::move(answer)](ConfirmPrompt::Choice choice) {
                                   answer(choice == ConfirmPrompt::Choice::proceed);
                               });
    };
    deps.loginRemoveItem = [](const LoginItem& item) -> LoginOutcome {
        // Nothing is removed for real in fixture mode or under unit tests.
        if (LarkspanRuntime::isRunningUnitTests() || LarkspanRuntime::currentDoubles())
            return Done{};
        return SystemEventsLoginItems::remove(item);
    };
    deps.loginAddItem = [](const LoginItem& item) { return LoginItemsScripting::add(item); };
    deps.ownerRunning = [](const QString& bundleID, const QString& path) {
        return AppQuitter::isRunning(bundleID, path);
    };
    deps.requestQuit = [](const QString& bundleID, const QString& path) {
        AppQuitter::quit(bundleID, path, false); // the answer is not waited for
    };
    deps.reveal = [](const QStringList& paths) { TrashService::reveal(paths); };
    // The production readers run tools (launchctl, even when it is only
    // recorded), which are never run on the GUI thread: the store always
    // takes the process-wait pool with them, under unit tests too. Tests
    // that hand in readers of their own may run inline.
    deps.runsInline = [] { return false; };
    return deps;
}

// The initialisers rely on the order of the members in the class: m_home is set before m_deps, so
// production() must be given m_home, because the parameter has been moved from by then. Both
// tokens start as fresh random values.
StartupStore::StartupStore(QString home, std::uint32_t uid, QObject* parent)
    : QObject(parent), m_home(std::move(home)), m_uid(uid), m_deps(production(m_home)),
      m_probeToken(QUuid::createUuid()), m_signerToken(QUuid::createUuid()),
      m_journalFile(std::make_unique<StartupJournalFile>())
{
    // Installed here because production() is static and has no store to arm a timer on. The
    // guarded pointer turns a call after the store's end into nothing.
    QPointer<StartupStore> self(this);
    m_deps.scheduleLoadRefresh = [self](int intervalMs, std::function<void()> action) {
        if (self)
            self->armLoadTimer(intervalMs, std::move(action));
    };
}

// Defined here, where StartupJournalFile is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
StartupStore::~StartupStore() = default;

// ---- Published state -------------------------------------------------------

void StartupStore::setQuery(const QString& query)
{
    // An unchanged value sends no signal, which keeps two-way bindings from looping. The rows
    // themselves stay as they are: the query is applied when visible() is called.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

void StartupStore::setOnly(Only only)
{
    if (only == m_only)
        return;
    m_only = only;
    Q_EMIT onlyChanged();
}

void StartupStore::setOnlyText(const QString& text)
{
    if (const std::optional<Only> only = onlyFromString(text))
        setOnly(*only);
}

void StartupStore::setShowApple(bool show)
{
    if (show == m_showApple)
        return;
    m_showApple = show;
    Q_EMIT showAppleChanged();
}

void StartupStore::setLoginAsked(bool asked)
{
    if (asked == m_loginAsked)
        return;
    m_loginAsked = asked;
    Q_EMIT loginAskedChanged();
}

bool StartupStore::isWatching() const
{
    // The watch is made on the first beginWatching() and kept after a stop, so its existence alone
    // does not mean that it is running.
    return m_folderWatch && m_folderWatch->isWatching();
}

bool StartupStore::isPolling() const
{
    return m_loadTimer && m_loadTimer->isActive();
}

QList<StartupStore::Listed> StartupStore::visible() const
{
    // Trimmed and folded once for the whole pass. A query of blanks only becomes empty and filters
    // nothing, while " Café " finds an owner named "cafe helper".
    const QString query = searchFolded(m_query.trimmed());
    QList<Listed> kept;
    for (const Listed& row : m_rows) {
        if (!m_showApple && row.kind == Kind::apple)
            continue;
        if (!query.isEmpty() && !searchFolded(row.owner).contains(query) && !searchFolded(row.label).contains(query)
            && !searchFolded(row.program).contains(query))
            continue;
        if (passes(m_only, row))
            kept.append(row);
    }
    return kept;
}

// ---- Gathering -------------------------------------------------------------

void StartupStore::open()
{
    // A fresh token makes gatherings and polls started before this opening stale. The same token
    // later tells the journal's answer whether it may still start a refresh.
    const QUuid token = QUuid::createUuid();
    m_probeToken = token;
    // Remembered so that a change made during the reading can be noticed: asked at 3 edits and
    // answered at 4, the reading is dropped and the journal in memory stays.
    const quint64 edits = m_journalEdits;
    QPointer<StartupStore> self(this);
    const auto apply = [self, token, edits](const StartupJournalFile::Reading& reading) {
        if (!self)
            return;
        // The file may be older than the journal held here: a write that
        // failed, or a change made while the reading was on its way.
        if (!reading.behind && self->m_journalEdits == edits) {
            // The list and the disabled paths derived from it are replaced together, since
            // rebuild() and the load-state reading go by m_disabled. This comes before the refresh
            // below, which copies m_disabled for its worker.
            self->m_changes = reading.changes;
            self->m_disabled = Rules::disabledPaths(reading.changes);
            Q_EMIT self->changesChanged();
        }
        // The journal is adopted even when the token has moved on, but the refresh is left out
        // then: a newer refresh is already on its way, or stopLoading() has ended the visit.
        if (self->m_probeToken == token)
            self->refresh();
    };
    if (inline_()) {
        m_journalFile->wait();
        apply(m_journalFile->read(m_deps.logURL).result());
    } else {
        afterwards(this, m_journalFile->read(m_deps.logURL), apply);
    }
    beginWatching();
    QPointer<StartupStore> weak(this);
    m_deps.scheduleLoadRefresh(m_deps.loadRefreshIntervalMs, [weak] {
        if (weak)
            weak->refreshLoadState();
    });
}

// Copies the readers so that the worker never reaches into m_deps, which may be replaced
// meanwhile. The values are matched by position, so their order must follow the members of
// Sources. The signatures of the last snapshot go along for the next gathering.
StartupStore::Sources StartupStore::sources() const
{
    return Sources{m_home,
                   m_snapshot.signatures,
                   m_deps.files,
                   m_deps.apps,
                   m_deps.team,
                   m_deps.enrolled,
                   m_deps.extensionList,
                   m_deps.requiresApproval,
                   m_deps.cronText,
                   m_deps.exists};
}

// Works in two stages under one token: the snapshot first, then the load state for exactly the
// agents in it. The rows are rebuilt after each stage, so new files appear without waiting for
// launchctl and show the earlier load state until apply() brings the new one.
void StartupStore::refresh()
{
    m_updated = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    const Sources from = sources();
    const QList<LoginItem> logins = m_loginItems;
    // Inline, the call ends with rows built from the new snapshot and the load state already held;
    // refreshLoadState() reads a new one.
    if (inline_()) {
        m_snapshot = gather(from);
        // The snapshot replaces the old disk facts whole, signer keys included. Without the login
        // items' keys added again, their rows would fall back to Checking and have their
        // signatures read once more.
        addLoginKeys(m_snapshot.facts, logins);
        rebuild();
        return;
    }
    const QUuid token = QUuid::createUuid();
    m_probeToken = token;
    const std::uint32_t uid = m_uid;
    const QSet<QString> disabled = m_disabled;
    const Runner runner = m_deps.runner;
    QPointer<StartupStore> self(this);
    offMain<Snapshot>(
        [from, logins] {
            Snapshot snapshot = gather(from);
            addLoginKeys(snapshot.facts, logins);
            return snapshot;
        },
                      [self, token, uid, disabled, runner](const Snapshot& snapshot) {
                          // Of two overlapping refreshes only the later one holds the current
                          // token, so the earlier snapshot is dropped here and its load state is
                          // never asked for.
                          if (!self || self->m_probeToken != token)
                              return;
                          self->m_snapshot = snapshot;
                          self->rebuild();
                          const QList<AgentFile> agents = snapshot.agents;
                          self->offMain<LoadState>(
                              [agents, uid, disabled, runner] { return readLoadState(agents, uid, disabled, runner); },
                              [self, token](const LoadState& state) {
                                  if (self)
                                      self->apply(state, token);
                              });
                      });
}

void StartupStore::beginWatching()
{
    // One watch object serves the store's whole life, with the store as its parent. Later calls
    // only start it again with the folders listed anew.
    if (!m_folderWatch) {
        QPointer<StartupStore> self(this);
        m_folderWatch = new StartupFolderWatch(
            [self] {
                if (self)
                    self->refresh();
            },
            this);
    }
    m_folderWatch->start(watchedFolders(m_home));
}

// Clearing the timer pointer is what makes isPolling() false and lets a later open() arm a new
// one. The new token comes last and turns gatherings and polls still in flight into stale answers,
// so they no longer change the rows.
void StartupStore::stopLoading()
{
    if (m_loadTimer) {
        m_loadTimer->stop();
        // Deleted through the event loop, because this can be reached from the timer's own
        // timeout, where deleting it at once would pull it away mid-signal.
        m_loadTimer->deleteLater();
        m_loadTimer = nullptr;
    }
    if (m_folderWatch)
        m_folderWatch->stop();
    m_probeToken = QUuid::createUuid();
}

void StartupStore::refreshLoadState()
{
    // The disk facts are read again with the load state: a program removed
    // since the files were read shows as broken at the next poll.
    if (inline_()) {
        DiskFacts facts = readFacts(m_snapshot.agents, m_snapshot.parsed, m_deps.exists);
        addLoginKeys(facts, m_loginItems);
        m_snapshot.facts = std::move(facts);
        apply(readLoadState(m_snapshot.agents, m_uid, m_disabled, m_deps.runner), m_probeToken);
        return;
    }
    // A poll that takes longer than the interval would otherwise pile up: with the default 10
    // seconds and a reading of 25, two ticks are skipped here and the next one starts a new
    // reading.
    if (m_loadInFlight)
        return;
    m_loadInFlight = true;
    // Takes the current token and makes none, so a poll never cancels a refresh, while a refresh
    // started after it makes the poll's answer stale.
    const QUuid token = m_probeToken;
    const QList<AgentFile> agents = m_snapshot.agents;
    const QList<Parsed> parsed = m_snapshot.parsed;
    const QList<LoginItem> logins = m_loginItems;
    const std::function<bool(const QString&)> exists = m_deps.exists;
    const std::uint32_t uid = m_uid;
    const QSet<QString> disabled = m_disabled;
    const Runner runner = m_deps.runner;
    QPointer<StartupStore> self(this);
    using Poll = std::pair<LoadState, DiskFacts>;
    offMain<Poll>(
        [agents, parsed, logins, exists, uid, disabled, runner] {
            DiskFacts facts = readFacts(agents, parsed, exists);
            addLoginKeys(facts, logins);
            return Poll{readLoadState(agents, uid, disabled, runner), std::move(facts)};
        },
        [self, token](const Poll& poll) {
            if (!self)
                return;
            // Cleared before the token is looked at. If a stale answer left it set, no later poll
            // would get past the check at the start.
            self->m_loadInFlight = false;
            // The facts go in before apply(), whose rebuild() reads them. They bring newly read
            // signer keys: a program replaced on disk gets another key, misses the signer cache
            // and is read again.
            if (token == self->m_probeToken)
                self->m_snapshot.facts = poll.second;
            self->apply(poll.first, token);
        });
}

// Drops a state read under an older token, then replaces both sets and rebuilds. An agent missing
// from the new state is therefore no longer shown as running.
void StartupStore::apply(const LoadState& state, const QUuid& token)
{
    if (token != m_probeToken)
        return;
    m_running = state.running;
    m_turnedBackOn = state.back;
    rebuild();
}

void StartupStore::armLoadTimer(int intervalMs, std::function<void()> action)
{
    // open() can come twice without stopLoading() between. Replacing the timer keeps one poll
    // going with the latest interval and action, where a second timer would double the runs of
    // launchctl.
    if (m_loadTimer) {
        m_loadTimer->stop();
        m_loadTimer->deleteLater();
    }
    m_loadTimer = new QTimer(this);
    m_loadTimer->setInterval(intervalMs);
    connect(m_loadTimer, &QTimer::timeout, this, std::move(action));
    m_loadTimer->start();
}

// Carries no token: the answer is used as long as the store lives, even when a refresh has
// replaced the snapshot since the list was asked for.
void StartupStore::loadLoginItems()
{
    QPointer<StartupStore> self(this);
    const std::function<LoginList()> list = m_deps.loginList;
    // The rows' signer keys are read with the list.
    using Reading = std::pair<LoginList, DiskFacts>;
    offMain<Reading>(
        [list] {
            Reading reading{list(), {}};
            if (reading.first)
                addLoginKeys(reading.second, *reading.first);
            return reading;
        },
        [self](const Reading& reading) {
            if (!self)
                return;
            // Merged and not assigned, because this reading knows only the login items' paths;
            // assigning it would lose the keys of the agents' programs. A failed listing merges
            // nothing.
            self->m_snapshot.facts.signerKeys.insert(reading.second.signerKeys);
            self->applyLoginItems(reading.first);
        });
}

// Leaves one of three conditions: a list, permission denied, or unreadable for another reason. The
// two flags are never set together, and loginRows() picks its rows by them. After a failure the
// earlier items are dropped, so none is offered for removal from an outdated list.
void StartupStore::applyLoginItems(const LoginList& result)
{
    if (result) {
        m_loginItems = *result;
        m_automationDenied = false;
        m_loginReadOnly = false;
    } else {
        m_loginItems.clear();
        m_automationDenied = result.error().code == LoginItemsScripting::kNotPermitted;
        m_loginReadOnly = !m_automationDenied;
    }
    rebuild();
}

// ---- Rows ------------------------------------------------------------------

void StartupStore::rebuild()
{
    m_managed = m_snapshot.managed;
    const QHash<QString, QString>& teams = m_snapshot.teams;
    // Read with the files, off the GUI thread.
    const QHash<QString, bool>& present = m_snapshot.facts.exists;
    // Answers from the facts gathered with the files. A path nobody asked about counts as absent,
    // so a new check here must have its path covered by readFacts() too, or the row wrongly turns
    // broken.
    const std::function<bool(const QString&)> exists = [&present](const QString& path) {
        return present.value(path, false);
    };
    const Rules::TeamLookup teamOf = [&teams](const QString& program) -> std::optional<QString> {
        const auto found = teams.constFind(program);
        return found == teams.constEnd() ? std::nullopt : std::optional<QString>(*found);
    };

    QList<Listed> rows;
    // Room for the agents, the login items and at most three single rows: the crontab, the
    // background items, and the one shown when the login list failed. With 10 agents and 4 login
    // items, 16 of the 17 places are used.
    rows.reserve(m_snapshot.agents.size() + m_loginItems.size() + 3);
    int unreadable = 0;
    for (qsizetype i = 0; i < m_snapshot.agents.size(); ++i) {
        const AgentFile& agent = m_snapshot.agents.at(i);
        // The readings lie in the same order as the agents, so the index joins them. An agent
        // beyond the end of that list is parsed here from its bytes.
        const Parsed parsed = i < m_snapshot.parsed.size() ? m_snapshot.parsed.at(i)
                                                           : Rules::parse(agent.contents, agent.path);
        if (parsed.malformed)
            ++unreadable;
        const Kind kind = Rules::kind(agent.path, m_home, parsed.label);
        const Rules::Owner owner = Rules::owner(parsed, m_snapshot.apps, teamOf);
        const bool orphaned = Rules::isOrphaned(parsed, m_snapshot.apps, owner.method, exists);
        // Only an absolute program path can be judged. A bare name such as "python3" names no
        // place to look at, so its absence from the facts says nothing and the row is not broken.
        const bool broken =
            parsed.program && parsed.program->startsWith(QLatin1Char('/')) && !exists(*parsed.program);

        std::optional<QString> teamID;
        if (owner.bundleID) {
            for (const App& app : std::as_const(m_snapshot.apps)) {
                if (app.bundleID == *owner.bundleID) {
                    teamID = app.teamID;
                    break;
                }
            }
        }
        // The owning app's team comes first. When there is no such app, or it has no team, the
        // team of the program itself decides whether the agent belongs to a listed system
        // extension.
        if ((!teamID || teamID->isEmpty()) && parsed.program)
            teamID = teamOf(*parsed.program);
        const bool protectsExtension = StartupProbes::listsExtension(m_snapshot.extensions, owner.bundleID, teamID);

        // Carries the separate findings, not the one state chosen below. An agent that is both
        // broken and disabled shows a single state, yet its actions are worked out from both
        // facts.
        Policy policy;
        policy.kind = kind;
        policy.label = parsed.label;
        policy.plistPath = agent.path;
        policy.home = m_home;
        policy.broken = broken;
        policy.orphaned = orphaned;
        policy.anchorApple = kind == Kind::apple;
        policy.enrolled = m_snapshot.managed;
        policy.protectsExtension = protectsExtension;
        policy.disabledByYou = m_disabled.contains(agent.path);
        policy.linked = agent.linked;

        // The order of the tests is the ranking, and Loaded is left when none applies. An
        // unreadable list comes first since nothing else about it can be relied on. TurnedBackOn
        // must precede DisabledByYou: such an agent is usually still among the disabled paths, and
        // the later test would hide that it runs again.
        RowState state{RowState::Loaded{}};
        if (parsed.malformed)
            state.value = RowState::NotLoaded{};
        else if (broken)
            state.value = RowState::Broken{};
        else if (orphaned)
            state.value = RowState::Orphaned{};
        else if (m_snapshot.approval.contains(agent.path))
            state.value = RowState::TurnedOffInSettings{};
        else if (m_turnedBackOn.contains(agent.path))
            state.value = RowState::TurnedBackOn{};
        else if (m_disabled.contains(agent.path))
            state.value = RowState::DisabledByYou{};
        else if (const auto pid = m_running.constFind(agent.path); pid != m_running.constEnd())
            state.value = RowState::Running{*pid};

        Listed row;
        // The property list's path serves as the id, so it stays the same across rebuilds and
        // m_chosen can find its rows again.
        row.id = agent.path;
        row.section = sectionOf(kind);
        row.kind = kind;
        row.owner = owner.name;
        row.ownerMethod = owner.method;
        row.label = parsed.label;
        row.state = state;
        row.program = parsed.program.value_or(QString());
        row.schedule = parsed.schedule;
        row.plistPath = agent.path;
        row.actions = Rules::actions(policy);
        if (parsed.label.startsWith(QLatin1String("homebrew.mxcl.")))
            row.hint = QStringLiteral("The package manager\u2019s own service command is the cleaner way to stop this.");
        row.bundleID = owner.bundleID;
        row.ownerPath = pathOfApp(m_snapshot.apps, owner.bundleID);
        if (!row.ownerPath && parsed.program)
            row.ownerPath = Rules::enclosingApp(*parsed.program);
        row.arguments = parsed.arguments;
        rows.append(row);
    }
    rows.append(loginRows());
    rows.append(cronRow(m_snapshot.cron));
    m_unreadable = unreadable;
    // Signers are filled in once the agent, login and crontab rows are together, so they share one
    // lookup. The chosen rows are copied after this and carry their signers as well.
    m_rows = rowsWithSigners(std::move(rows));
    // The rows chosen for the Trash are the current ones: a row gone, or one
    // that can no longer move, is no longer chosen.
    m_review.clear();
    QSet<QString> chosen;
    for (const Listed& row : std::as_const(m_rows)) {
        if (m_chosen.contains(row.id) && row.actions.contains(Action::trash)) {
            chosen.insert(row.id);
            m_review.append(row);
        }
    }
    m_chosen = chosen;
    Q_EMIT rowsChanged();
    // Comes last because it looks for Checking rows in m_rows. Its answer leads back here through
    // storeSigners(); the rows then find their signatures cached, and a pass without Checking rows
    // starts no further reading.
    scheduleSignerReads();
}

QList<StartupStore::Listed> StartupStore::loginRows() const
{
    // Builds a row that stands for a message, not for an item: it has no program or login item,
    // and opening the settings is its only action.
    const auto fixed = [](const QString& id, const QString& owner, const QString& label, const QString& hint) {
        Listed row;
        row.id = id;
        row.section = sectionOf(Kind::loginApp);
        row.kind = Kind::loginApp;
        row.owner = owner;
        row.ownerMethod = OwnerMethod::unknown;
        row.label = label;
        row.state = RowState{RowState::NotLoaded{}};
        row.schedule = Schedule::login;
        row.actions = {Action::openSettings};
        row.hint = hint;
        return row;
    };
    QList<Listed> rows;
    if (m_automationDenied) {
        rows.append(fixed(QStringLiteral("login:denied"), QStringLiteral("System Events"),
                          QStringLiteral("Open at Login"),
                          QStringLiteral("Larkspan needs permission to ask System Events which apps open at login.")));
    } else if (m_loginReadOnly) {
        rows.append(fixed(QStringLiteral("login:unavailable"), QStringLiteral("System Events"),
                          QStringLiteral("Open at Login"),
                          QStringLiteral("Open at Login couldn\u2019t be read. Open Login Items settings to change it.")));
    } else {
        // Before the user has asked for the list it is empty and neither flag is set, so only the
        // background row below appears.
        for (const LoginItem& item : m_loginItems) {
            Listed row;
            // The prefix keeps these ids apart from the agents' plain paths: an app at
            // /Applications/Notes.app becomes "login:/Applications/Notes.app".
            row.id = QStringLiteral("login:") + item.path;
            row.section = sectionOf(Kind::loginApp);
            row.kind = Kind::loginApp;
            row.owner = item.name;
            row.ownerMethod = OwnerMethod::containingApp;
            row.label = item.name;
            row.state = RowState{RowState::Loaded{}};
            row.program = item.path;
            row.schedule = Schedule::login;
            row.actions = {Action::removeLogin};
            // The whole item travels with the row, so that a removal can name the entry it was
            // listed from.
            row.login = item;
            rows.append(row);
        }
    }
    rows.append(fixed(QStringLiteral("login:background"), QStringLiteral("Other apps"),
                      QStringLiteral("Background items"),
                      QStringLiteral("Larkspan cannot toggle another app\u2019s background item.")));
    return rows;
}

// Reads nothing from disk: the facts say what a program's signer is read from, and the cache says
// who signed it. Scripts and unreadable targets are settled at once, while a path goes through its
// key.
QList<StartupStore::Listed> StartupStore::rowsWithSigners(QList<Listed> rows) const
{
    const DiskFacts& facts = m_snapshot.facts;
    for (Listed& row : rows) {
        const Rules::SigningTarget target =
            Rules::signingTarget(row.program, row.arguments, [&facts](const QString& path) {
                return facts.bundleOrMachO.contains(path);
            });
        if (std::holds_alternative<Rules::SigningTarget::Script>(target.value)) {
            row.signer = {StartupSigner::Script{}};
        } else if (std::holds_alternative<Rules::SigningTarget::Unreadable>(target.value)) {
            row.signer = {StartupSigner::Unreadable{}};
        } else {
            // A path whose key was not read yet is read with its signer.
            const QString& path = std::get<Rules::SigningTarget::Path>(target.value).path;
            // Two lookups, path to key and key to signature. A miss in either leaves the row at
            // Checking, which is the mark scheduleSignerReads() looks for. Since the key holds the
            // modification stamp, an updated program misses the second lookup and does not keep
            // its former signer.
            const auto key = facts.signerKeys.constFind(path);
            const auto cached = key == facts.signerKeys.constEnd() ? m_signerCache.constEnd()
                                                                   : m_signerCache.constFind(*key);
            row.signer = cached == m_signerCache.constEnd() ? StartupSigner{StartupSigner::Checking{}}
                                                            : signerOf(*cached);
        }
    }
    return rows;
}

void StartupStore::scheduleSignerReads()
{
    QStringList paths;
    const QSet<QString>& signable = m_snapshot.facts.bundleOrMachO;
    for (const Listed& row : std::as_const(m_rows)) {
        if (!std::holds_alternative<StartupSigner::Checking>(row.signer.value))
            continue;
        // The target is worked out with the same test as in rowsWithSigners(). If the two
        // differed, a signature would be filed under a path the row never asks for, and the row
        // would stay at Checking.
        const Rules::SigningTarget target =
            Rules::signingTarget(row.program, row.arguments, [&signable](const QString& path) {
                return signable.contains(path);
            });
        // Agents that share a program need one reading: three rows running the same helper add its
        // path once.
        if (const auto* read = std::get_if<Rules::SigningTarget::Path>(&target.value);
            read && !paths.contains(read->path))
            paths.append(read->path);
    }
    if (paths.isEmpty())
        return;
    // A newer batch takes over from one still in flight. Nothing is lost by dropping the older
    // answer, because the rows it would have served are still Checking and so are part of the new
    // batch.
    const QUuid token = QUuid::createUuid();
    m_signerToken = token;
    // The shared pointer keeps the reader alive for the worker even if the dependency is replaced
    // before it has finished.
    const std::shared_ptr<const CodeSignatureReading> reader = m_deps.signatureReader;
    QPointer<StartupStore> self(this);
    // Each signature with the key of the file as it was read, which the
    // rows then go by.
    using Reading = std::pair<QHash<QString, CodeSignature>, QHash<QString, QString>>;
    offMain<Reading>(
        [reader, paths] {
            Reading read;
            for (const QString& path : paths) {
                // The key is taken before the signature. If the file changes in between, the new
                // signature lies under the old key, and the next reading of the facts brings a new
                // key and a fresh read. The other way round, an old signature could stay under the
                // new key.
                const QString key = signerCacheKey(path);
                read.second.insert(path, key);
                read.first.insert(key, reader->read(path));
            }
            return read;
        },
        [self, token](const Reading& read) {
            if (!self)
                return;
            // The keys must be in the facts before storeSigners() rebuilds, or the rows could not
            // get from their path to the signature just cached. A stale batch leaves the facts
            // alone.
            if (token == self->m_signerToken)
                self->m_snapshot.facts.signerKeys.insert(read.second);
            self->storeSigners(read.first, token);
        });
}

// Checks the token itself, as it can also be called from outside the class. The signatures join
// the cache before the rebuild, which is what moves the waiting rows from Checking to their
// signer.
void StartupStore::storeSigners(const QHash<QString, CodeSignature>& signatures, const QUuid& token)
{
    if (token != m_signerToken)
        return;
    for (auto it = signatures.cbegin(); it != signatures.cend(); ++it)
        m_signerCache.insert(it.key(), it.value());
    rebuild();
}
