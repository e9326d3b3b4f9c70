/*
 * Drives a StartupStore over a throwaway home folder and checks the rows, signers and filters it
 * derives from agent files, the journal, login items and the crontab. StoreHome replaces the
 * store's outside sources with closures over its own fields, so a test writes files or sets
 * fields, calls open() or a refresh, then compares rows(). By default the work runs inline and
 * results are ready when the call returns. Tests of cancelled, late or overlapping reads switch
 * runsInline off, hold a reader at a Gate and wait with the event loop running.
 */
#include "startup/StartupFolderWatch.h"
#include "startup/StartupHistory.h"
#include "startup/StartupStore.h"
#include "startup/rules/StartupJournal.h"
#include "startup/rules/StartupRules.h"

#include "StartupStoreFiles.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QSemaphore>

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>

using namespace StartupItems;
using TestEnvironment::s;
using TestEnvironment::ScopedEnv;
using TestEnvironment::waitUntil;
using Only = StartupStore::Only;
using namespace StartupStoreFiles;

namespace {

// Counts every read and answers from a table (unlisted paths unsigned).
class CountingSignatureReader final : public CodeSignatureReading {
public:
    // Mutable because read() is const, and locked because the store may call the reader from
    // another thread once a test turns runsInline off.
    mutable QMutex mutex;
    // Paths in the order they were asked for, repeats included, so a test can tell a cached signer
    // from a second read.
    mutable QStringList reads;
    QHash<QString, CodeSignature> answers;
    CodeSignature read(const QString& path) const override
    {
        QMutexLocker locker(&mutex);
        reads.append(path);
        return answers.value(path, CodeSignature{CodeSignature::Unsigned{}});
    }
};

// A store over a temporary home with every reader injected: the agents are
// the home's LaunchAgents folder plus whatever `extra` holds, nothing runs.
class StoreHome {
public:
    // Members are built in declaration order, so m_dir already exists when home() is evaluated for
    // the store. The 501 passed here is the user id that appears in the service targets the tests
    // answer for, such as gui/501/running.
    StoreHome() : m_dir(s("/tmp/startup-store-XXXXXX")), store(home(), 501)
    {
        StartupStore::Dependencies& deps = store.dependencies();
        const QString agents = home() + s("/Library/LaunchAgents");
        // Lists the folder afresh on each call, so a file written after construction shows up at
        // the next refresh. QDir::Name fixes the row order the tests compare against, and without
        // QDir::Hidden dot files are left out. The entries in `extra` follow those from disk.
        deps.files = [this, agents] {
            QList<StartupStore::AgentFile> files;
            QStringList names = QDir(agents).entryList(QDir::Files, QDir::Name);
            for (const QString& name : names) {
                QFile file(agents + QLatin1Char('/') + name);
                if (file.open(QIODevice::ReadOnly))
                    files.append({file.fileName(), file.readAll()});
            }
            return files + extra;
        };
        deps.exists = [](const QString& path) { return QFileInfo::exists(path); };
        deps.apps = [this] { return apps; };
        deps.team = [](const QString&) { return std::optional<QString>(); };
        // Shared between the store and the fixture, so the test can add answers and look at the
        // reads while the store uses the same reader.
        deps.signatureReader = signatures;
        deps.enrolled = [] { return false; };
        deps.extensionList = [] { return QString(); };
        deps.requiresApproval = [this](const QString& path) { return approval.contains(path); };
        // The second argument is taken as the service target and used as the key into `answers`. A
        // target without an entry gets a default CommandResult. The lock covers calls arriving
        // from a worker thread, so a test that looks at `runs` while work is under way must take
        // it too.
        deps.runner = [this](const QStringList& arguments) {
            QMutexLocker locker(&runMutex);
            runs.append(arguments);
            return answers.value(arguments.value(1));
        };
        deps.historian = [](const Change&) {};
        // Lies inside the throwaway home, so a test can plant a journal by writing this file
        // before open().
        deps.logURL = home() + s("/Library/Application Support/Larkspan/startup-changes.json");
        // An empty list is a successful answer, not an error, so by default no denied or
        // unavailable row appears among the login items.
        deps.loginList = [] { return StartupStore::LoginList(QList<LoginItem>()); };
        deps.cronText = [this] { return cron; };
        // Records the interval and drops the action, so no poll happens by itself. A test that
        // needs one calls refreshLoadState() directly or puts a real timer here.
        deps.scheduleLoadRefresh = [this](int interval, std::function<void()>) { timerArms.append(interval); };
        // Inline work is what lets most tests check rows() straight after open() without waiting.
        deps.runsInline = [] { return true; };
    }

    // Canonical because /tmp is a symbolic link on macOS. Without it, paths built here could
    // differ in spelling from paths the file system reports, and lookups by row id would fail.
    QString home() const { return QDir(m_dir.path()).canonicalPath(); }
    QString agent(const char* name) const { return home() + s("/Library/LaunchAgents/") + s(name); }

    // Agents at paths outside the home, such as /Library/LaunchDaemons. They are handed to the
    // store as bytes, so nothing is written to the real system folders.
    QList<StartupStore::AgentFile> extra;
    QList<App> apps;
    QSet<QString> approval;
    QString cron;
    QHash<QString, StartupStore::CommandResult> answers; // by service target
    QMutex runMutex;
    QList<QStringList> runs;
    QList<int> timerArms;
    std::shared_ptr<CountingSignatureReader> signatures = std::make_shared<CountingSignatureReader>();

private:
    TestEnvironment::ThrowawayFolder m_dir;

public:
    // Declared last so that it is destroyed first: its dependencies capture `this` and use the
    // fields above, which must outlive it.
    StartupStore store;
};

// The result points into the list passed in, so it must not be used after that list is rebuilt. An
// id that is not found gives null.
const StartupStore::Listed* rowWithID(const QList<StartupStore::Listed>& rows, const QString& id)
{
    for (const auto& row : rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Keeps the order of the rows, so comparing against a list checks sorting as well as membership.
QStringList ids(const QList<StartupStore::Listed>& rows)
{
    QStringList list;
    for (const auto& row : rows)
        list.append(row.id);
    return list;
}

// Resets the runtime on both sides of each test, so one neither inherits state from the test
// before nor leaves any behind.
class StartupStoreTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

} // namespace

// The three home agents come in name order, then the daemon from `extra`, then the two fixed rows.
// The unparsable b.broken.plist keeps its place in the order and is also counted as unreadable.
TEST_F(StartupStoreTest, RowsFollowTheAgentsThenOpenAtLoginThenTheCrontab)
{
    StoreHome h;
    writeFile(h.agent("a.first.plist"), agentPlist(s("a.first")));
    writeFile(h.agent("b.broken.plist"), "this is no property list");
    writeFile(h.agent("c.third.plist"), agentPlist(s("c.third")));
    h.extra = {{s("/Library/LaunchDaemons/z.daemon.plist"), agentPlist(s("z.daemon"))}};
    h.cron = s("0 * * * * /usr/bin/true\n# off\n");
    h.store.open();

    EXPECT_EQ(ids(h.store.rows()), (QStringList{h.agent("a.first.plist"), h.agent("b.broken.plist"),
                                                 h.agent("c.third.plist"), s("/Library/LaunchDaemons/z.daemon.plist"),
                                                 s("login:background"), s("cron")}));
    EXPECT_EQ(h.store.unreadable(), 1);
    EXPECT_EQ(rowWithID(h.store.rows(), h.agent("b.broken.plist"))->state, RowState{RowState::NotLoaded{}});
    // The crontab text has two lines, but the one starting with # is a comment, so the count is 1
    // and the wording is singular.
    EXPECT_EQ(h.store.rows().last().hint, s("1 scheduled command. Larkspan does not change them."));
    // Exactly one arm after open(). Since the injected scheduler never runs the action, a second
    // entry could only come from arming twice.
    EXPECT_EQ(h.timerArms, QList<int>{10000});
    EXPECT_FALSE(h.store.updated().isEmpty());
}

// The LaunchAgents folder does not even exist here. Listing it gives no names, which must read as
// no agents rather than as a failure.
TEST_F(StartupStoreTest, AnEmptyHomeStillHasTheBackgroundAndCrontabRows)
{
    StoreHome h;
    h.store.open();
    EXPECT_EQ(ids(h.store.rows()), (QStringList{s("login:background"), s("cron")}));
    EXPECT_EQ(h.store.rows().last().hint, s("0 scheduled commands. Larkspan does not change them."));
    EXPECT_EQ(h.store.rows().first().actions, QSet<Action>{Action::openSettings});
}

// Cases run from the strongest rule to the weakest, and several carry evidence for later rules
// too, so the expected state proves the precedence. "broken", for example, awaits approval, is
// journaled as disabled and prints a running state, yet the missing program decides.
TEST_F(StartupStoreTest, StateTakesTheFirstRuleThatHolds)
{
    StoreHome h;
    const QString present = h.home() + s("/bin/tool");
    writeFile(present, "#!/bin/sh\n");
    const QString missing = h.home() + s("/bin/gone");
    h.apps = {App{s("Other"), s("com.other.app"), h.home() + s("/Applications/Other.app"), std::nullopt}};
    struct Case {
        const char* label;
        QByteArray contents;
        bool approval;
        bool disabled;
        const char* print;
        RowState state;
    };
    const Case table[] = {
        {"malformed", "nope", true, true, "pid = 5", {RowState::NotLoaded{}}},
        {"broken", agentPlist(s("broken"), missing), true, true, "pid = 5\nstate = running", {RowState::Broken{}}},
        {"orphaned", agentPlist(s("orphaned"), present, {s("com.gone.app")}), true, true, "", {RowState::Orphaned{}}},
        {"approval", agentPlist(s("approval"), present), true, true, "state = running", {RowState::TurnedOffInSettings{}}},
        {"back", agentPlist(s("back"), present), false, true, "pid = 9\nstate = running", {RowState::TurnedBackOn{}}},
        {"off", agentPlist(s("off"), present), false, true, "pid = 9", {RowState::DisabledByYou{}}},
        {"running", agentPlist(s("running"), present), false, false, "pid = 4242", {RowState::Running{4242}}},
        {"loaded", agentPlist(s("loaded"), present), false, false, "state = waiting", {RowState::Loaded{}}},
    };
    QList<Change> journal;
    for (const Case& c : table) {
        const QString path = h.agent(c.label) + s(".plist");
        writeFile(path, c.contents);
        if (c.approval)
            h.approval.insert(path);
        // The journal is how the store learns that the user disabled something. The entry carries
        // both the label and the path of the plist, and its action has to be "disable".
        if (c.disabled)
            journal.append(Change{s("2026-01-01T00:00:00Z"), s(c.label), s("Loaded"), s("disable"), path});
        // Keyed exactly as the runner looks it up, user id and label included. For "running" the
        // key is gui/501/running, and its text "pid = 4242" becomes Running{4242}.
        h.answers.insert(s("gui/501/") + s(c.label), {0, s(c.print), {}});
    }
    // Has to be on disk before open(), because nothing later in this test makes the store load its
    // rows anew.
    writeFile(h.store.dependencies().logURL, StartupJournal::encode(journal));
    h.store.open();
    h.store.refreshLoadState();
    for (const Case& c : table) {
        SCOPED_TRACE(c.label);
        const auto* row = rowWithID(h.store.rows(), h.agent(c.label) + s(".plist"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->state, c.state);
    }
}

// The folder decides the section, except that com.apple.thing goes to macOS although it lies
// beside com.vendor.a. Disable is offered just for agents in the home, and trash is added when
// such an agent's program is missing. The package manager hint goes with the homebrew.mxcl prefix,
// for a system daemon as well.
TEST_F(StartupStoreTest, SectionsHintsAndActionsFollowKindAndState)
{
    StoreHome h;
    const QString missing = h.home() + s("/bin/gone");
    struct Case {
        QString path;
        QByteArray contents;
        const char* section;
        QSet<Action> actions;
        bool hint;
    };
    // The actions each agent row here must offer, including those the user cannot disable.
    const QSet<Action> always{Action::reveal, Action::openSettings, Action::copyLabel};
    const Case table[] = {
        {h.agent("com.me.sync.plist"), agentPlist(s("com.me.sync")), "Background helpers for you",
         always + QSet<Action>{Action::disable}, false},
        {h.agent("com.me.gone.plist"), agentPlist(s("com.me.gone"), missing), "Background helpers for you",
         always + QSet<Action>{Action::disable, Action::trash}, false},
        {h.agent("homebrew.mxcl.db.plist"), agentPlist(s("homebrew.mxcl.db")), "Background helpers for you",
         always + QSet<Action>{Action::disable}, true},
        {s("/Library/LaunchAgents/com.vendor.a.plist"), agentPlist(s("com.vendor.a")),
         "Background helpers for all users", always, false},
        {s("/Library/LaunchDaemons/homebrew.mxcl.x.plist"), agentPlist(s("homebrew.mxcl.x")), "System helpers", always,
         true},
        {s("/Library/LaunchAgents/com.apple.thing.plist"), agentPlist(s("com.apple.thing")), "macOS", always, false},
        {s("/opt/elsewhere/x.plist"), agentPlist(s("x")), "Other", always, false},
    };
    for (const Case& c : table) {
        // Only paths under the throwaway home are really written. The rest go through `extra`, so
        // the test does not touch the machine's own folders.
        if (c.path.startsWith(h.home()))
            writeFile(c.path, c.contents);
        else
            h.extra.append({c.path, c.contents});
    }
    h.store.open();
    for (const Case& c : table) {
        SCOPED_TRACE(c.path.toStdString());
        const auto* row = rowWithID(h.store.rows(), c.path);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->section, s(c.section));
        EXPECT_EQ(row->actions, c.actions);
        EXPECT_EQ(row->hint.has_value(), c.hint);
        if (c.hint) {
            EXPECT_EQ(*row->hint, s("The package manager\u2019s own service command is the cleaner way to stop this."));
        }
    }
}

// The helper points to Sync twice: its program lies inside the bundle and its plist names
// com.me.sync. The reported method must be the associated bundle. An agent with neither link has
// no owner path at all, rather than an empty one.
TEST_F(StartupStoreTest, OwnersComeFromInstalledApplications)
{
    StoreHome h;
    const QString app = h.home() + s("/Applications/Sync.app");
    const QString program = app + s("/Contents/MacOS/helper");
    writeFile(program, "x");
    h.apps = {App{s("Sync"), s("com.me.sync"), app, s("TEAM1")}};
    writeFile(h.agent("com.me.sync.helper.plist"), agentPlist(s("com.me.sync.helper"), program, {s("com.me.sync")}));
    writeFile(h.agent("nobody.plist"), agentPlist(s("nobody")));
    h.store.open();
    const auto* owned = rowWithID(h.store.rows(), h.agent("com.me.sync.helper.plist"));
    EXPECT_EQ(owned->owner, s("Sync"));
    EXPECT_EQ(owned->ownerMethod, OwnerMethod::associatedBundle);
    EXPECT_EQ(owned->bundleID, s("com.me.sync"));
    EXPECT_EQ(owned->ownerPath, app);
    const auto* unknown = rowWithID(h.store.rows(), h.agent("nobody.plist"));
    EXPECT_EQ(unknown->ownerMethod, OwnerMethod::unknown);
    EXPECT_EQ(unknown->ownerPath, std::nullopt);
}

// Files are listed as one, script, three, two. "one" asks for shared, "script" asks for nothing
// because it is a shell command line, "three" asks for own, and "two" reuses the answer for
// shared. That gives exactly two reads, in the order shared, own.
TEST_F(StartupStoreTest, SignersAreReadOncePerFileVersionAndOncePerBatch)
{
    StoreHome h;
    const QString shared = h.home() + s("/bin/shared");
    const QString own = h.home() + s("/bin/own");
    writeFile(shared, "x");
    writeFile(own, "x");
    // A fixed modification time makes the later change to 2000 certain to count as a new version.
    // Times taken from the clock could fall so close together that the rewrite goes unnoticed.
    setModified(shared, 1000);
    h.signatures->answers.insert(shared, {CodeSignature::Signed{s("TEAM9"), s("Maker Ltd"), false, false, false}});
    h.signatures->answers.insert(own, {CodeSignature::Signed{{}, {}, true, false, false}});
    writeFile(h.agent("one.plist"), agentPlist(s("one"), shared));
    writeFile(h.agent("two.plist"), agentPlist(s("two"), shared));
    writeFile(h.agent("three.plist"), agentPlist(s("three"), own));
    writeFile(h.agent("script.plist"), agentPlist(s("script"), s("/bin/sh"), {}, {s("/bin/sh"), s("-c"), s("echo")}));

    h.store.open();
    EXPECT_EQ(h.signatures->reads, (QStringList{shared, own}));
    EXPECT_EQ(rowWithID(h.store.rows(), h.agent("one.plist"))->signer,
              (StartupSigner{StartupSigner::Developer{s("Maker Ltd"), s("TEAM9")}}));
    EXPECT_EQ(rowWithID(h.store.rows(), h.agent("three.plist"))->signer, StartupSigner{StartupSigner::AdHoc{}});
    EXPECT_EQ(rowWithID(h.store.rows(), h.agent("script.plist"))->signer, StartupSigner{StartupSigner::Script{}});
    EXPECT_EQ(rowWithID(h.store.rows(), s("cron"))->signer, StartupSigner{StartupSigner::Unreadable{}});

    // A full refresh rebuilds the rows, so the signers must come from the cache: same path, same
    // modification time, no new read.
    h.store.refresh();
    EXPECT_EQ(h.signatures->reads.size(), 2) << "unchanged files are not read again";
    setModified(shared, 2000);
    h.store.refresh();
    EXPECT_EQ(h.signatures->reads, (QStringList{shared, own, shared})) << "a rewritten file is read again";

    // An answer of an older read is dropped.
    h.store.storeSigners({{StartupStore::signerCacheKey(own), CodeSignature{CodeSignature::Invalid{}}}},
                         QUuid::createUuid());
    // The random id cannot match that of the store's current read, so the Invalid answer is
    // ignored. Had it been accepted, this signer would have become Broken.
    EXPECT_EQ(rowWithID(h.store.rows(), h.agent("three.plist"))->signer, StartupSigner{StartupSigner::AdHoc{}});
}

// The three flags are tried in order: ad hoc, then Apple, then Mac App Store. The ad hoc entry
// also sets the Apple flag to show which one wins. With no flag set the signer is a developer,
// whose fields run the other way round: Signed{"T", "S"} gives Developer{"S", "T"}, name first and
// team second.
TEST_F(StartupStoreTest, SignaturesMapToSigners)
{
    const struct {
        CodeSignature signature;
        StartupSigner signer;
    } table[] = {
        {{CodeSignature::Unreadable{}}, {StartupSigner::Unreadable{}}},
        {{CodeSignature::Unsigned{}}, {StartupSigner::Unsigned{}}},
        {{CodeSignature::Invalid{}}, {StartupSigner::Broken{}}},
        {{CodeSignature::Signed{s("T"), s("S"), true, true, false}}, {StartupSigner::AdHoc{}}},
        {{CodeSignature::Signed{s("T"), s("S"), false, true, false}}, {StartupSigner::Apple{}}},
        {{CodeSignature::Signed{s("T"), s("S"), false, false, true}}, {StartupSigner::MacAppStore{}}},
        {{CodeSignature::Signed{s("T"), s("S"), false, false, false}}, {StartupSigner::Developer{s("S"), s("T")}}},
    };
    for (const auto& c : table)
        EXPECT_EQ(StartupStore::signerOf(c.signature), c.signer);
}

// The macOS switch, the query and the filter apply together. "unknown owner" shows it: with macOS
// rows on and the query "com.", the filter keeps cafe and apple, while gone.plist drops out
// because it does not match the text.
TEST_F(StartupStoreTest, VisibleRowsFollowAppleSwitchQueryAndFilter)
{
    StoreHome h;
    const QString missing = h.home() + s("/bin/gone");
    // The accent and the capitals are deliberate: the query "CAFE-tool" must find this program, so
    // both sides have to be folded before they are compared.
    const QString tool = h.home() + s("/bin/Café-Tool");
    writeFile(tool, "x");
    writeFile(h.agent("com.cafe.helper.plist"), agentPlist(s("com.cafe.helper"), tool));
    writeFile(h.agent("gone.plist"), agentPlist(s("gone"), missing));
    h.extra = {{s("/Library/LaunchAgents/com.apple.x.plist"), agentPlist(s("com.apple.x"))}};
    // Makes this the one agent with a pid, so the running filter has a single match.
    h.answers.insert(s("gui/501/com.cafe.helper"), {0, s("pid = 77"), {}});
    h.store.open();
    h.store.refreshLoadState();

    const QString cafe = h.agent("com.cafe.helper.plist");
    const QString gone = h.agent("gone.plist");
    const QString apple = s("/Library/LaunchAgents/com.apple.x.plist");
    const QStringList fixed{s("login:background"), s("cron")};
    struct Case {
        const char* name;
        bool showApple;
        QString query;
        Only only;
        QStringList visible;
    };
    const Case table[] = {
        {"all without macOS", false, {}, Only::all, QStringList{cafe, gone} + fixed},
        {"all with macOS", true, {}, Only::all, QStringList{cafe, gone, apple} + fixed},
        {"spaces match everything", false, s("  \n "), Only::all, QStringList{cafe, gone} + fixed},
        {"accents and case ignored", false, s("CAFE-tool"), Only::all, {cafe}},
        {"query in a label", false, s("Cafe.Helper"), Only::all, {cafe}},
        {"query in an owner", false, s("scheduled"), Only::all, {s("cron")}},
        {"running", false, {}, Only::running, {cafe}},
        {"broken", false, {}, Only::broken, {gone}},
        {"unknown owner", true, s("com."), Only::unknown, {cafe, apple}},
        {"disabled", false, {}, Only::disabled, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // All three settings are set for each case, so nothing carries over from the case before.
        h.store.setShowApple(c.showApple);
        h.store.setQuery(c.query);
        h.store.setOnly(c.only);
        EXPECT_EQ(ids(h.store.visible()), c.visible);
    }
}

// An invalid signature is flagged and a developer's is not. The crontab row must stay out as well,
// although its signer is Unreadable.
TEST_F(StartupStoreTest, FlaggedKeepsDoubtfulSignersButNotOnesStillChecking)
{
    StoreHome h;
    const QString bad = h.home() + s("/bin/bad");
    const QString fine = h.home() + s("/bin/fine");
    writeFile(bad, "x");
    writeFile(fine, "x");
    h.signatures->answers.insert(bad, {CodeSignature::Invalid{}});
    h.signatures->answers.insert(fine, {CodeSignature::Signed{s("T"), s("S"), false, false, false}});
    writeFile(h.agent("bad.plist"), agentPlist(s("bad"), bad));
    writeFile(h.agent("fine.plist"), agentPlist(s("fine"), fine));
    h.store.open();
    h.store.setOnly(Only::flagged);
    EXPECT_EQ(ids(h.store.visible()), QStringList{h.agent("bad.plist")});

    // A file rewritten is seen by the next poll and is checking again until
    // its read lands: not flagged meanwhile.
    h.store.dependencies().runsInline = [] { return false; };
    // Collected at each rebuild because the checking state can be very short, and polling from the
    // test could miss it.
    QList<std::pair<StartupSigner, qsizetype>> seen; // the bad row's signer and the flagged count, per rebuild
    // Declared after `seen` so that it is destroyed first, which disconnects the lambda before the
    // list it appends to is gone.
    QObject scope;
    QObject::connect(&h.store, &StartupStore::rowsChanged, &scope, [&] {
        seen.append({rowWithID(h.store.rows(), h.agent("bad.plist"))->signer, h.store.visible().size()});
    });
    // Changing the time is enough to make the cached signer stale; the content stays the same.
    setModified(bad, 4000);
    h.store.refreshLoadState();
    const std::pair<StartupSigner, qsizetype> checking{StartupSigner{StartupSigner::Checking{}}, 0};
    // Both must hold: a rebuild was seen with the row checking and nothing flagged, and the row is
    // flagged again afterwards, since the reader still answers Invalid.
    EXPECT_TRUE(waitUntil([&] { return seen.contains(checking) && h.store.visible().size() == 1; }));
}

// A refusal of permission, a list and any other script error each lead to different flags and
// rows. The steps share one store, so each also checks that the flags of the step before are
// cleared.
TEST_F(StartupStoreTest, OpenAtLoginHasThreeOutcomes)
{
    StoreHome h;
    StartupStore::LoginList answer = unexpected(LoginItemsScripting::ScriptError{LoginItemsScripting::kNotPermitted});
    // Captured by reference, so assigning to `answer` changes what the next loadLoginItems() gets.
    h.store.dependencies().loginList = [&answer] { return answer; };
    h.store.open();

    h.store.loadLoginItems();
    EXPECT_TRUE(h.store.automationDenied());
    EXPECT_FALSE(h.store.loginReadOnly());
    EXPECT_EQ(ids(h.store.rows()), (QStringList{s("login:denied"), s("login:background"), s("cron")}));

    answer = QList<LoginItem>{{s("Notes"), s("/Applications/Notes.app"), true}};
    h.store.loadLoginItems();
    EXPECT_FALSE(h.store.automationDenied());
    EXPECT_EQ(ids(h.store.rows()),
              (QStringList{s("login:/Applications/Notes.app"), s("login:background"), s("cron")}));
    // Refers into the current rows, so it is used up before the next loadLoginItems() replaces
    // them.
    const auto& item = h.store.rows().first();
    EXPECT_EQ(item.actions, QSet<Action>{Action::removeLogin});
    EXPECT_EQ(item.login, (LoginItem{s("Notes"), s("/Applications/Notes.app"), true}));
    EXPECT_EQ(item.program, s("/Applications/Notes.app"));

    answer = unexpected(LoginItemsScripting::ScriptError{-1});
    h.store.loadLoginItems();
    EXPECT_TRUE(h.store.loginReadOnly());
    EXPECT_FALSE(h.store.automationDenied());
    // The Notes item from the successful read must not linger after a failed one.
    EXPECT_TRUE(h.store.loginItems().isEmpty());
    EXPECT_EQ(h.store.rows().first().id, s("login:unavailable"));
    EXPECT_EQ(h.store.rows().first().hint, s("Open at Login couldn\u2019t be read. Open Login Items settings to change it."));
}

// Covers three ways to be wrong: broken syntax, an object where a list is expected, and a list
// whose elements are not entries. Each must give no changes and still leave the agent and the two
// fixed rows, hence 3.
TEST_F(StartupStoreTest, AJournalThatIsNotAJournalReadsAsEmpty)
{
    for (const QByteArray& bytes : {QByteArray("{not json"), QByteArray("{\"at\":1}"), QByteArray("[1,2]")}) {
        StoreHome h;
        writeFile(h.store.dependencies().logURL, bytes);
        writeFile(h.agent("a.plist"), agentPlist(s("a")));
        h.store.open();
        EXPECT_TRUE(h.store.changes().isEmpty());
        EXPECT_TRUE(h.store.disabled().isEmpty());
        EXPECT_EQ(h.store.rows().size(), 3);
    }
}

// A file qualifies by its name ending in lower-case .plist and by being a regular file directly in
// the folder, not by its content, so bad.plist is returned although it cannot be parsed. Hidden
// files count too, unlike in StoreHome's own listing.
TEST_F(StartupStoreTest, ReadAgentsTakesRegularPlistFilesOfTheFixtureFolders)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString home = QDir(dir.path()).canonicalPath();
    // Needed for watchedFolders(), which takes no fixture argument, unlike readAgents().
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", home.toUtf8());
    const QString agents = home + s("/Library/LaunchAgents");
    writeFile(agents + s("/a.plist"), agentPlist(s("a")));
    writeFile(agents + s("/.hidden.plist"), agentPlist(s("hidden")));
    writeFile(agents + s("/bad.plist"), "not a plist");
    writeFile(agents + s("/upper.PLIST"), "x");
    writeFile(agents + s("/after.plist.bak"), "x");
    writeFile(agents + s("/sub/inner.plist"), "x");
    QDir().mkpath(agents + s("/folder.plist"));
    // Opening a pipe for reading waits until something writes to it, so the reader has to rule
    // this entry out before opening it, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(agents + s("/pipe.plist")).constData(), 0600), 0);
    // Agents kept elsewhere and linked in are read through the link; a
    // dangling link or one to a folder is not.
    writeFile(home + s("/dotfiles/linked.plist"), agentPlist(s("linked")));
    ASSERT_TRUE(QFile::link(home + s("/dotfiles/linked.plist"), agents + s("/link.plist")));
    ASSERT_TRUE(QFile::link(home + s("/dotfiles/gone.plist"), agents + s("/dangling.plist")));
    ASSERT_TRUE(QFile::link(home + s("/dotfiles"), agents + s("/tofolder.plist")));
    writeFile(home + s("/Library/LaunchDaemons/d.plist"), agentPlist(s("d")));
    writeFile(home + s("/shared/LaunchAgents/m.plist"), agentPlist(s("m")));

    QStringList paths;
    for (const auto& agent : StartupStore::readAgents(home, true)) {
        paths << agent.path;
        // Only the link is told as one: a move would take the link alone.
        EXPECT_EQ(agent.linked, agent.path.endsWith(s("/link.plist"))) << qPrintable(agent.path);
        if (agent.path.endsWith(s("/link.plist"))) {
            EXPECT_EQ(agent.contents, agentPlist(s("linked")));
        }
    }
    // The first folder yields four files whose order is not promised, so they are compared as a
    // set. The order of the folders is promised, so the two remaining paths are compared as a
    // list.
    const QStringList firstFolder = paths.mid(0, 4);
    EXPECT_EQ(QSet<QString>(firstFolder.cbegin(), firstFolder.cend()),
              (QSet<QString>{agents + s("/a.plist"), agents + s("/.hidden.plist"), agents + s("/bad.plist"),
                             agents + s("/link.plist")}));
    EXPECT_EQ(paths.mid(4), (QStringList{home + s("/Library/LaunchDaemons/d.plist"),
                                         home + s("/shared/LaunchAgents/m.plist")}));
    EXPECT_EQ(StartupStore::watchedFolders(home),
              (QStringList{agents, home + s("/Library/LaunchDaemons"), home + s("/shared/LaunchAgents")}));
}

// Reading and watching differ here: agents are read from three folders, but only the one in the
// home is watched. In fixture mode all three are watched.
TEST_F(StartupStoreTest, OutsideFixtureModeOnlyTheUsersAgentFolderIsWatched)
{
    EXPECT_EQ(StartupStore::watchedFolders(s("/home/u")), QStringList{s("/home/u/Library/LaunchAgents")});
    EXPECT_EQ(StartupStore::agentFolders(s("/home/u"), false),
              (QStringList{s("/home/u/Library/LaunchAgents"), s("/Library/LaunchAgents"), s("/Library/LaunchDaemons")}));
}

// ---- Off the GUI thread ---------------------------------------------------

namespace {

// A reader whose every call blocks until the test lets that call go.
struct Gate {
    // Counts calls that have arrived but that the test has not yet noticed; each waitForEntry()
    // takes one.
    QSemaphore entered;
    // One semaphore per call, so calls can be let go in any order. There are four, so a gate must
    // not be passed more than four times.
    QSemaphore release[4];
    // Atomic because calls may come from several worker threads at once and each needs its own
    // ticket.
    std::atomic<int> calls{0};

    // The ticket is drawn before `entered` is signalled, so once waitForEntry() returns, the test
    // knows which number the blocked call holds.
    void pass()
    {
        const int ticket = calls++;
        entered.release();
        release[ticket].acquire();
    }
    // Waits with the event loop running, so answers on their way land.
    bool waitForEntry() { return waitUntil([this] { return entered.tryAcquire(); }); }
};

} // namespace

// Tickets in order: 0 is the read started by open() and then stopped, 1 the older refresh, 2 the
// newer one.
TEST_F(StartupStoreTest, AnswersAfterStopOrANewerRefreshAreDropped)
{
    StoreHome h;
    h.store.dependencies().runsInline = [] { return false; };
    writeFile(h.agent("a.plist"), agentPlist(s("a")));
    // Captured by value as a shared pointer, so a worker still inside pass() keeps the gate alive
    // even if the test has already ended.
    auto gate = std::make_shared<Gate>();
    h.store.dependencies().cronText = [gate] {
        gate->pass();
        return QString();
    };

    h.store.open();
    ASSERT_TRUE(gate->waitForEntry());
    h.store.stopLoading();
    gate->release[0].release();
    // Expecting false means waiting out the full time with events being delivered, so a stopped
    // answer has every chance to land wrongly.
    EXPECT_FALSE(waitUntil([&] { return !h.store.rows().isEmpty(); }, 300)) << "a stopped read is dropped";

    // Two refreshes: the older one answers last and is dropped.
    h.store.refresh();
    // Waiting here before the second refresh pins ticket 1 to the older read. Without it the two
    // could draw their tickets in either order.
    ASSERT_TRUE(gate->waitForEntry());
    writeFile(h.agent("b.plist"), agentPlist(s("b")));
    h.store.refresh();
    ASSERT_TRUE(gate->waitForEntry());
    gate->release[2].release();
    // Four rows are a.plist, b.plist and the two fixed ones.
    ASSERT_TRUE(waitUntil([&] { return h.store.rows().size() == 4; }));
    // Exactly two runs, one per agent: the stopped read must not have asked for any load state.
    EXPECT_TRUE(waitUntil([&] {
        QMutexLocker locker(&h.runMutex);
        return h.runs.size() == 2;
    })) << "the load state of both agents follows the snapshot";
    // Lets the older read finish last, which also frees its thread. The row count must stay at 4.
    gate->release[1].release();
    EXPECT_FALSE(waitUntil([&] { return h.store.rows().size() != 4; }, 300));
    h.store.stopLoading();
}

TEST_F(StartupStoreTest, OpenTwiceKeepsOneWatchAndOneTimerAndAChangeRefreshes)
{
    StoreHome h;
    StartupStore::Dependencies& deps = h.store.dependencies();
    deps.runsInline = [] { return false; };
    QPointer<StartupStore> store(&h.store);
    // Puts the real timer back in place of StoreHome's recorder, since this test counts timers.
    // The QPointer keeps the closure from owning the store.
    deps.scheduleLoadRefresh = [store](int interval, std::function<void()> action) {
        store->armLoadTimer(interval, std::move(action));
    };
    QDir().mkpath(h.home() + s("/Library/LaunchAgents"));
    h.store.open();
    h.store.open();
    int active = 0;
    // The search includes nested children, so a timer left over from the first open() would be
    // counted as well.
    for (const QTimer* timer : h.store.findChildren<QTimer*>())
        active += timer->isActive() ? 1 : 0;
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(h.store.isPolling());
    EXPECT_TRUE(h.store.isWatching());
    EXPECT_EQ(h.store.findChildren<StartupFolderWatch*>().size(), 1);
    // Lets the first read land, so that the third row below is clearly a later change.
    ASSERT_TRUE(waitUntil([&] { return h.store.rows().size() == 2; }));
    // The watch starts in its own time. A file written before it is ready might raise no event,
    // and the wait below would fail.
    ASSERT_TRUE(h.store.findChild<StartupFolderWatch*>()->waitUntilWatching(TestEnvironment::patience()));

    writeFile(h.agent("new.plist"), agentPlist(s("new")));
    EXPECT_TRUE(waitUntil([&] { return h.store.rows().size() == 3; })) << "the watch refreshes";

    h.store.stopLoading();
    EXPECT_FALSE(h.store.isPolling());
    EXPECT_FALSE(h.store.isWatching());
}

// A poll that comes due during a read must be skipped rather than start a second one beside it.
TEST_F(StartupStoreTest, ASecondTimerTickWaitsForTheReadInFlight)
{
    StoreHome h;
    writeFile(h.agent("a.plist"), agentPlist(s("a")));
    h.store.open();
    // Changed after open(), so the row already exists and the gate's first ticket belongs to the
    // refreshLoadState() below.
    h.store.dependencies().runsInline = [] { return false; };
    auto gate = std::make_shared<Gate>();
    h.store.dependencies().runner = [gate](const QStringList&) {
        gate->pass();
        return StartupStore::CommandResult{0, s("pid = 8"), {}};
    };
    h.store.refreshLoadState();
    ASSERT_TRUE(gate->waitForEntry());
    h.store.refreshLoadState();
    // Frees just the first call. A second one would stay blocked on its own semaphore, but the
    // counter checked at the end would still show it.
    gate->release[0].release();
    ASSERT_TRUE(waitUntil([&] { return h.store.rows().first().state == RowState{RowState::Running{8}}; }));
    EXPECT_EQ(gate->calls.load(), 1);
}

