#include "startup/StartupFolderWatch.h"
#include "startup/StartupHistory.h"
#include "startup/StartupStore.h"
#include "startup/rules/StartupJournal.h"
#include "startup/rules/StartupRules.h"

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
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>

using namespace StartupItems;
using TestEnvironment::s;
using TestEnvironment::ScopedEnv;
using TestEnvironment::waitUntil;
using Only = StartupStore::Only;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QByteArray agentPlist(const QString& label, const std::optional<QString>& program = std::nullopt,
                      const QStringList& bundles = {}, const QStringList& arguments = {})
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>"
                      + label.toUtf8() + "</string>";
    if (program)
        body += "<key>Program</key><string>" + program->toUtf8() + "</string>";
    if (!bundles.isEmpty()) {
        body += "<key>AssociatedBundleIdentifiers</key><array>";
        for (const QString& bundle : bundles)
            body += "<string>" + bundle.toUtf8() + "</string>";
        body += "</array>";
    }
    if (!arguments.isEmpty()) {
        body += "<key>ProgramArguments</key><array>";
        for (const QString& argument : arguments)
            body += "<string>" + argument.toUtf8() + "</string>";
        body += "</array>";
    }
    return body + "</dict></plist>\n";
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void setModified(const QString& path, time_t seconds)
{
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Counts every read and answers from a table (unlisted paths unsigned).
class CountingSignatureReader final : public CodeSignatureReading {
public:
    mutable QMutex mutex;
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
    StoreHome() : m_dir(s("/tmp/startup-store-XXXXXX")), store(home(), 501)
    {
        StartupStore::Dependencies& deps = store.dependencies();
        const QString agents = home() + s("/Library/LaunchAgents");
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
        deps.signatureReader = signatures;
        deps.enrolled = [] { return false; };
        deps.extensionList = [] { return QString(); };
        deps.requiresApproval = [this](const QString& path) { return approval.contains(path); };
        deps.runner = [this](const QStringList& arguments) {
            QMutexLocker locker(&runMutex);
            runs.append(arguments);
            return answers.value(arguments.value(1));
        };
        deps.historian = [](const Change&) {};
        deps.logURL = home() + s("/Library/Application Support/Larkspan/startup-changes.json");
        deps.loginList = [] { return StartupStore::LoginList(QList<LoginItem>()); };
        deps.cronText = [this] { return cron; };
        deps.scheduleLoadRefresh = [this](int interval, std::function<void()>) { timerArms.append(interval); };
        deps.runsInline = [] { return true; };
    }

    QString home() const { return QDir(m_dir.path()).canonicalPath(); }
    QString agent(const char* name) const { return home() + s("/Library/LaunchAgents/") + s(name); }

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
    QTemporaryDir m_dir;

public:
    StartupStore store;
};

const StartupStore::Listed* rowWithID(const QList<StartupStore::Listed>& rows, const QString& id)
{
    for (const auto& row : rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

QStringList ids(const QList<StartupStore::Listed>& rows)
{
    QStringList list;
    for (const auto& row : rows)
        list.append(row.id);
    return list;
}

class StartupStoreTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

} // namespace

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
    EXPECT_EQ(h.store.rows().last().hint, s("1 scheduled command. Larkspan does not change them."));
    EXPECT_EQ(h.timerArms, QList<int>{10000});
    EXPECT_FALSE(h.store.updated().isEmpty());
}

TEST_F(StartupStoreTest, AnEmptyHomeStillHasTheBackgroundAndCrontabRows)
{
    StoreHome h;
    h.store.open();
    EXPECT_EQ(ids(h.store.rows()), (QStringList{s("login:background"), s("cron")}));
    EXPECT_EQ(h.store.rows().last().hint, s("0 scheduled commands. Larkspan does not change them."));
    EXPECT_EQ(h.store.rows().first().actions, QSet<Action>{Action::openSettings});
}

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
        if (c.disabled)
            journal.append(Change{s("2026-01-01T00:00:00Z"), s(c.label), s("Loaded"), s("disable"), path});
        h.answers.insert(s("gui/501/") + s(c.label), {0, s(c.print), {}});
    }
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

TEST_F(StartupStoreTest, SignersAreReadOncePerFileVersionAndOncePerBatch)
{
    StoreHome h;
    const QString shared = h.home() + s("/bin/shared");
    const QString own = h.home() + s("/bin/own");
    writeFile(shared, "x");
    writeFile(own, "x");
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

    h.store.refresh();
    EXPECT_EQ(h.signatures->reads.size(), 2) << "unchanged files are not read again";
    setModified(shared, 2000);
    h.store.refresh();
    EXPECT_EQ(h.signatures->reads, (QStringList{shared, own, shared})) << "a rewritten file is read again";

    // An answer of an older read is dropped.
    h.store.storeSigners({{StartupStore::signerCacheKey(own), CodeSignature{CodeSignature::Invalid{}}}},
                         QUuid::createUuid());
    EXPECT_EQ(rowWithID(h.store.rows(), h.agent("three.plist"))->signer, StartupSigner{StartupSigner::AdHoc{}});
}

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

TEST_F(StartupStoreTest, VisibleRowsFollowAppleSwitchQueryAndFilter)
{
    StoreHome h;
    const QString missing = h.home() + s("/bin/gone");
    const QString tool = h.home() + s("/bin/Café-Tool");
    writeFile(tool, "x");
    writeFile(h.agent("com.cafe.helper.plist"), agentPlist(s("com.cafe.helper"), tool));
    writeFile(h.agent("gone.plist"), agentPlist(s("gone"), missing));
    h.extra = {{s("/Library/LaunchAgents/com.apple.x.plist"), agentPlist(s("com.apple.x"))}};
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
        h.store.setShowApple(c.showApple);
        h.store.setQuery(c.query);
        h.store.setOnly(c.only);
        EXPECT_EQ(ids(h.store.visible()), c.visible);
    }
}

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

    // A rewritten file is checking again until its read lands: not flagged meanwhile.
    h.store.dependencies().runsInline = [] { return false; };
    setModified(bad, 4000);
    h.store.rebuild();
    EXPECT_EQ(rowWithID(h.store.rows(), h.agent("bad.plist"))->signer, StartupSigner{StartupSigner::Checking{}});
    EXPECT_TRUE(h.store.visible().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return h.store.visible().size() == 1; }));
}

TEST_F(StartupStoreTest, OpenAtLoginHasThreeOutcomes)
{
    StoreHome h;
    StartupStore::LoginList answer = unexpected(LoginItemsScripting::ScriptError{LoginItemsScripting::kNotPermitted});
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
    const auto& item = h.store.rows().first();
    EXPECT_EQ(item.actions, QSet<Action>{Action::removeLogin});
    EXPECT_EQ(item.login, (LoginItem{s("Notes"), s("/Applications/Notes.app"), true}));
    EXPECT_EQ(item.program, s("/Applications/Notes.app"));

    answer = unexpected(LoginItemsScripting::ScriptError{-1});
    h.store.loadLoginItems();
    EXPECT_TRUE(h.store.loginReadOnly());
    EXPECT_FALSE(h.store.automationDenied());
    EXPECT_TRUE(h.store.loginItems().isEmpty());
    EXPECT_EQ(h.store.rows().first().id, s("login:unavailable"));
    EXPECT_EQ(h.store.rows().first().hint, s("Open at Login couldn\u2019t be read. Open Login Items settings to change it."));
}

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

TEST(StartupGather, CallsReadersInOrderAndRemembersTeams)
{
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString program = home + s("/bin/tool");
    writeFile(program, "x");
    const QString app = home + s("/Applications/Owner.app");
    writeFile(app + s("/Contents/Info.plist"), "<plist/>");
    const QString inApp = app + s("/Contents/MacOS/helper");
    const QString daemonInApp = home + s("/Applications/Other.app/Contents/MacOS/d");

    QStringList calls;
    StartupStore::Sources sources;
    sources.home = home;
    sources.files = [&] {
        calls << s("files");
        return QList<StartupStore::AgentFile>{
            {home + s("/Library/LaunchAgents/a.plist"), agentPlist(s("a"), program)},
            {home + s("/Library/LaunchAgents/b.plist"), agentPlist(s("b"), program)},
            {home + s("/Library/LaunchAgents/c.plist"), agentPlist(s("c"), inApp, {s("com.owner")})},
            {s("/Library/LaunchDaemons/d.plist"), agentPlist(s("d"), daemonInApp)},
            {s("/Library/LaunchDaemons/e.plist"), agentPlist(s("e"), program, {s("com.x")})},
        };
    };
    sources.apps = [&] {
        calls << s("apps");
        return QList<App>{{s("Owner"), s("com.owner"), app, std::nullopt}};
    };
    sources.team = [&](const QString& path) {
        calls << s("team ") + path;
        return path == program ? std::optional<QString>(s("PROG")) : std::nullopt;
    };
    sources.enrolled = [&] {
        calls << s("enrolled");
        return true;
    };
    sources.extensionList = [&] {
        calls << s("extensions");
        return s("list");
    };
    sources.requiresApproval = [&](const QString& path) {
        calls << s("approval");
        return path.endsWith(s("b.plist"));
    };
    sources.cronText = [&] {
        calls << s("cron");
        return s("tab");
    };

    StartupStore::Snapshot first = StartupStore::gather(sources);
    EXPECT_EQ(calls, (QStringList{s("files"), s("apps"), s("team ") + program, s("team ") + app, s("enrolled"),
                                  s("extensions"), s("approval"), s("approval"), s("approval"), s("approval"),
                                  s("approval"), s("cron")}));
    EXPECT_EQ(first.teams, (QHash<QString, QString>{{program, s("PROG")}}));
    EXPECT_EQ(first.apps.first().teamID, std::nullopt) << "looked up, none found";
    EXPECT_TRUE(first.managed);
    EXPECT_EQ(first.approval, QSet<QString>{home + s("/Library/LaunchAgents/b.plist")});
    EXPECT_EQ(first.cron, s("tab"));

    // The memo carries over: nothing is looked up again until a file changes.
    calls.clear();
    sources.signatures = first.signatures;
    StartupStore::gather(sources);
    EXPECT_FALSE(calls.join(s(",")).contains(s("team")));
    setModified(app + s("/Contents/Info.plist"), 12345);
    calls.clear();
    const StartupStore::Snapshot third = StartupStore::gather(sources);
    EXPECT_TRUE(calls.contains(s("team ") + app));
    EXPECT_FALSE(calls.contains(s("team ") + program));
    EXPECT_EQ(third.signatures.size(), first.signatures.size() + 1) << "the old entry stays";
}

TEST(StartupKeys, StampTheFileOrItsApplication)
{
    QTemporaryDir dir;
    const QString file = dir.path() + s("/tool");
    writeFile(file, "x");
    setModified(file, 1700000000);
    EXPECT_EQ(StartupStore::signerCacheKey(file), file + s("\n1700000000"));
    EXPECT_EQ(StartupStore::signatureKey(file), file + s("\n1700000000"));
    EXPECT_EQ(StartupStore::signerCacheKey(dir.path() + s("/none")), dir.path() + s("/none\n0"));
    const QString app = dir.path() + s("/A.app");
    writeFile(app + s("/Contents/Info.plist"), "x");
    setModified(app + s("/Contents/Info.plist"), 5);
    const QString inside = app + s("/Contents/MacOS/a");
    writeFile(inside, "x");
    EXPECT_EQ(StartupStore::signatureKey(inside), inside + s("\n5"));
}

TEST(StartupLoadState, PrintsSafeLabelsAndReadsTheFirstProcessID)
{
    const auto agent = [](const char* path, const QString& label) {
        return StartupStore::AgentFile{s(path), agentPlist(label)};
    };
    const QList<StartupStore::AgentFile> agents{
        agent("/a/first.plist", s("first")),
        agent("/a/twice.plist", s("twice")),
        agent("/a/huge.plist", s("huge")),
        agent("/a/off.plist", s("off")),
        agent("/a/back.plist", s("back")),
        agent("/a/apple.plist", s("com.apple.thing")),
        agent("/a/long.plist", QString(256, QLatin1Char('x'))),
        agent("/a/space.plist", s("has space")),
        agent("/a/slash.plist", s("a/b")),
        agent("/a/accent.plist", s("caf\u00e9")),
        agent("/a/late.plist", s("late")),
        {s("/a/broken.plist"), "junk"},
    };
    const QHash<QString, StartupStore::CommandResult> answers{
        {s("gui/7/first"), {0, s("state = running\n\tpid = 12\n"), {}}},
        {s("gui/7/twice"), {0, s("pid = 3\npid = 4\n"), {}}},
        {s("gui/7/huge"), {0, s("pid = 4294967296\n"), {}}},
        {s("gui/7/off"), {0, s("state = waiting"), {}}},
        {s("gui/7/back"), {0, s("state = running"), {}}},
        {s("gui/7/com.apple.thing"), {0, s("pid = 2147483647"), {}}},
        {s("gui/7/late"), {124, {}, s("The command timed out.")}},
    };
    QStringList printed;
    const StartupStore::LoadState state = StartupStore::readLoadState(
        agents, 7, {s("/a/off.plist"), s("/a/back.plist"), s("/a/first.plist")}, [&](const QStringList& arguments) {
            EXPECT_EQ(arguments.first(), s("print"));
            printed << arguments.value(1);
            return answers.value(arguments.value(1));
        });
    EXPECT_EQ(printed, (QStringList{s("gui/7/first"), s("gui/7/twice"), s("gui/7/huge"), s("gui/7/off"),
                                    s("gui/7/back"), s("gui/7/com.apple.thing"), s("gui/7/late"), s("gui/7/broken")}));
    const QHash<QString, std::int32_t> running{
        {s("/a/first.plist"), 12}, {s("/a/twice.plist"), 3}, {s("/a/apple.plist"), 2147483647}};
    EXPECT_EQ(state.running, running);
    EXPECT_EQ(state.back, (QSet<QString>{s("/a/first.plist"), s("/a/back.plist")}));
}

TEST(StartupPerform, RunsInOrderStopsAtAFailureAndTakesBackWhatChanged)
{
    using Results = QHash<QString, StartupStore::CommandResult>;
    const CommandList off{{s("disable"), s("gui/1/x")}, {s("bootout"), s("gui/1/x")}};
    const CommandList on{{s("enable"), s("gui/1/x")}, {s("bootstrap"), s("gui/1"), s("/h/Library/LaunchAgents/x.plist")}};
    struct Case {
        const char* name;
        CommandList commands;
        Results results; // by first argument; missing ones answer 0
        bool ok;
        QStringList firstArgumentsRun;
    };
    const Case table[] = {
        {"nothing to run", {}, {}, true, {}},
        {"turn off", off, {}, true, {s("disable"), s("bootout")}},
        {"bootout of a service that is gone", off, {{s("bootout"), {113, {}, {}}}}, true, {s("disable"), s("bootout")}},
        {"bootout error text", off, {{s("bootout"), {5, {}, s("Could Not Find Service")}}}, true,
         {s("disable"), s("bootout")}},
        {"failed disable stops", off, {{s("disable"), {1, {}, {}}}}, false, {s("disable")}},
        {"failed bootout takes the disable back", off, {{s("bootout"), {5, {}, s("denied")}}}, false,
         {s("disable"), s("bootout"), s("enable")}},
        {"bootstrap already loaded", on, {{s("bootstrap"), {37, {}, {}}}}, true, {s("enable"), s("bootstrap")}},
        {"failed bootstrap takes the enable back", on, {{s("bootstrap"), {5, {}, {}}}}, false,
         {s("enable"), s("bootstrap"), s("disable")}},
        {"system domain first runs nothing", {{s("print"), s("system/x")}, {s("disable"), s("gui/1/x")}}, {}, false, {}},
        {"system domain later", {{s("disable"), s("gui/1/x")}, {s("bootout"), s("system")}}, {}, false,
         {s("disable"), s("enable")}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        QList<QStringList> ran;
        const bool ok = StartupStore::perform(c.commands, [&](const QStringList& arguments) {
            ran << arguments;
            return c.results.value(arguments.first());
        });
        EXPECT_EQ(ok, c.ok);
        QStringList first;
        for (const QStringList& arguments : ran)
            first << arguments.first();
        EXPECT_EQ(first, c.firstArgumentsRun);
        if (!c.ok && ran.size() > 1) {
            EXPECT_EQ(ran.last().value(1), ran.first().value(1)) << "a take-back names the same target";
        }
    }
}

TEST(StartupHistoryRecord, OneEntryPerChangeNewest200Kept)
{
    QTemporaryDir dir;
    const QString url = StartupHistory::fileURL(dir.path());
    const Change trash{s("2026-02-03T04:05:06Z"), s("x"), s("Broken"), s("trash"), s("/h/x.plist"), false,
                       std::nullopt, s("/Apps/X.app")};
    const Change login{s("2026-02-03T04:05:07Z"), s("Notes"), s("login"), s("loginRemove"), std::nullopt, false,
                       s("Notes"), s("/Apps/Notes.app"), false};
    const Change bare{s("2026-02-03T04:05:08Z"), s("lbl"), s("Loaded"), s("disable")};
    EXPECT_EQ(StartupHistory::entry(trash).deletions,
              (QList<SystemJunkHistoryEntry::Row>{{s("/h/x.plist"), 0, s("trash"), s("ok")}}));
    EXPECT_EQ(StartupHistory::entry(trash).trashed, 1);
    EXPECT_EQ(StartupHistory::entry(login).deletions.first().path, s("/Apps/Notes.app"));
    EXPECT_EQ(StartupHistory::entry(login).trashed, 0);
    EXPECT_EQ(StartupHistory::entry(bare).deletions.first().path, s("lbl"));
    EXPECT_EQ(StartupHistory::entry(bare).startedAt, s("2026-02-03T04:05:08Z"));

    for (int i = 0; i < 201; ++i) {
        Change change = bare;
        change.identity = QString::number(i);
        StartupHistory::record(change, url).waitForFinished();
    }
    const auto entries = SystemJunkHistory::read(url);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 200);
    EXPECT_EQ(entries->first().deletions.first().path, s("1"));
    EXPECT_EQ(entries->last().deletions.first().path, s("200"));

    // A file that is someone else's data is left alone; the entry is dropped.
    writeFile(url, "not a history");
    StartupHistory::record(bare, url).waitForFinished();
    QFile file(url);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a history"));
}

TEST(StartupCronRow, CountsCommandsAndSaysItIsLeftAlone)
{
    const StartupStore::Listed row = StartupStore::cronRow(s("# only a comment\n"));
    EXPECT_EQ(row.id, s("cron"));
    EXPECT_EQ(row.section, s("Other"));
    EXPECT_EQ(row.kind, Kind::other);
    EXPECT_EQ(row.owner, s("Scheduled commands"));
    EXPECT_EQ(row.label, s("crontab"));
    EXPECT_EQ(row.state, RowState{RowState::Loaded{}});
    EXPECT_EQ(row.schedule, Schedule::onSchedule);
    EXPECT_TRUE(row.actions.isEmpty());
    EXPECT_EQ(row.hint, s("0 scheduled commands. Larkspan does not change them."));
    EXPECT_EQ(StartupStore::cronRow(s("1 * * * * a\n2 * * * * b")).hint,
              s("2 scheduled commands. Larkspan does not change them."));
}

TEST(StartupOnly, RawTextsRoundTripAndNothingElseDecodes)
{
    QStringList texts;
    for (const Only only : StartupStore::allOnly()) {
        texts << StartupStore::toString(only);
        EXPECT_EQ(StartupStore::onlyFromString(StartupStore::toString(only)), only);
    }
    EXPECT_EQ(texts, (QStringList{s("All"), s("Running"), s("Broken"), s("Flagged"), s("Orphaned"),
                                  s("Disabled by Larkspan"), s("Unknown owner")}));
    EXPECT_EQ(StartupStore::onlyFromString(s("all")), std::nullopt);
    EXPECT_EQ(StartupStore::onlyFromString(s("Disabled by Larkspan")), Only::disabled);
}

TEST_F(StartupStoreTest, ReadAgentsTakesRegularPlistFilesOfTheFixtureFolders)
{
    QTemporaryDir dir;
    const QString home = QDir(dir.path()).canonicalPath();
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", home.toUtf8());
    const QString agents = home + s("/Library/LaunchAgents");
    writeFile(agents + s("/a.plist"), agentPlist(s("a")));
    writeFile(agents + s("/.hidden.plist"), agentPlist(s("hidden")));
    writeFile(agents + s("/bad.plist"), "not a plist");
    writeFile(agents + s("/upper.PLIST"), "x");
    writeFile(agents + s("/after.plist.bak"), "x");
    writeFile(agents + s("/sub/inner.plist"), "x");
    QDir().mkpath(agents + s("/folder.plist"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(agents + s("/pipe.plist")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(s("/etc/hostname"), agents + s("/link.plist")));
    writeFile(home + s("/Library/LaunchDaemons/d.plist"), agentPlist(s("d")));
    writeFile(home + s("/shared/LaunchAgents/m.plist"), agentPlist(s("m")));

    QStringList paths;
    for (const auto& agent : StartupStore::readAgents(home, true))
        paths << agent.path;
    const QStringList firstFolder = paths.mid(0, 3);
    EXPECT_EQ(QSet<QString>(firstFolder.cbegin(), firstFolder.cend()),
              (QSet<QString>{agents + s("/a.plist"), agents + s("/.hidden.plist"), agents + s("/bad.plist")}));
    EXPECT_EQ(paths.mid(3), (QStringList{home + s("/Library/LaunchDaemons/d.plist"),
                                         home + s("/shared/LaunchAgents/m.plist")}));
    EXPECT_EQ(StartupStore::watchedFolders(home),
              (QStringList{agents, home + s("/Library/LaunchDaemons"), home + s("/shared/LaunchAgents")}));
}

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
    QSemaphore entered;
    QSemaphore release[4];
    std::atomic<int> calls{0};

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

TEST_F(StartupStoreTest, AnswersAfterStopOrANewerRefreshAreDropped)
{
    StoreHome h;
    h.store.dependencies().runsInline = [] { return false; };
    writeFile(h.agent("a.plist"), agentPlist(s("a")));
    auto gate = std::make_shared<Gate>();
    h.store.dependencies().cronText = [gate] {
        gate->pass();
        return QString();
    };

    h.store.open();
    ASSERT_TRUE(gate->waitForEntry());
    h.store.stopLoading();
    gate->release[0].release();
    EXPECT_FALSE(waitUntil([&] { return !h.store.rows().isEmpty(); }, 300)) << "a stopped read is dropped";

    // Two refreshes: the older one answers last and is dropped.
    h.store.refresh();
    ASSERT_TRUE(gate->waitForEntry());
    writeFile(h.agent("b.plist"), agentPlist(s("b")));
    h.store.refresh();
    ASSERT_TRUE(gate->waitForEntry());
    gate->release[2].release();
    ASSERT_TRUE(waitUntil([&] { return h.store.rows().size() == 4; }));
    EXPECT_TRUE(waitUntil([&] {
        QMutexLocker locker(&h.runMutex);
        return h.runs.size() == 2;
    })) << "the load state of both agents follows the snapshot";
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
    deps.scheduleLoadRefresh = [store](int interval, std::function<void()> action) {
        store->armLoadTimer(interval, std::move(action));
    };
    QDir().mkpath(h.home() + s("/Library/LaunchAgents"));
    h.store.open();
    h.store.open();
    int active = 0;
    for (const QTimer* timer : h.store.findChildren<QTimer*>())
        active += timer->isActive() ? 1 : 0;
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(h.store.isPolling());
    EXPECT_TRUE(h.store.isWatching());
    EXPECT_EQ(h.store.findChildren<StartupFolderWatch*>().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return h.store.rows().size() == 2; }));
    ASSERT_TRUE(h.store.findChild<StartupFolderWatch*>()->waitUntilWatching(TestEnvironment::patience()));

    writeFile(h.agent("new.plist"), agentPlist(s("new")));
    EXPECT_TRUE(waitUntil([&] { return h.store.rows().size() == 3; })) << "the watch refreshes";

    h.store.stopLoading();
    EXPECT_FALSE(h.store.isPolling());
    EXPECT_FALSE(h.store.isWatching());
}

TEST_F(StartupStoreTest, ASecondTimerTickWaitsForTheReadInFlight)
{
    StoreHome h;
    writeFile(h.agent("a.plist"), agentPlist(s("a")));
    h.store.open();
    h.store.dependencies().runsInline = [] { return false; };
    auto gate = std::make_shared<Gate>();
    h.store.dependencies().runner = [gate](const QStringList&) {
        gate->pass();
        return StartupStore::CommandResult{0, s("pid = 8"), {}};
    };
    h.store.refreshLoadState();
    ASSERT_TRUE(gate->waitForEntry());
    h.store.refreshLoadState();
    gate->release[0].release();
    ASSERT_TRUE(waitUntil([&] { return h.store.rows().first().state == RowState{RowState::Running{8}}; }));
    EXPECT_EQ(gate->calls.load(), 1);
}

