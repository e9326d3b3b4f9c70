#include "startup/StartupHistory.h"
#include "startup/StartupStore.h"
#include "startup/rules/StartupJournal.h"

#include "platform/GuiThread.h"
#include "support/InodeReuse.h"
#include "support/TestEnvironment.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace StartupItems;
using TestEnvironment::s;
using TestEnvironment::ScopedEnv;
using TestEnvironment::waitUntil;

namespace {

// Builds the smallest property list used here: a label and, if given, a program. Pass a path with
// no file behind it to get an agent listed as broken, and leave the program out for one that
// isn't. Both strings go into the XML as they are, so they must not hold characters such as & or
// <.
QByteArray changePlist(const QString& label, const std::optional<QString>& program = std::nullopt)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>"
                      + label.toUtf8() + "</string>";
    if (program)
        body += "<key>Program</key><string>" + program->toUtf8() + "</string>";
    return body + "</dict></plist>\n";
}

// Creates missing parent folders, then rewrites the file. An existing file is truncated in place
// and keeps its inode, so remove it first when a test needs a different file at the same path. The
// bytes are on disk for other readers on return, because the QFile closes as it goes out of scope.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // In a helper this leaves put() only, not the calling test, which runs on with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that can't be opened reads as empty, just like an empty one. Comparing with non-empty
// bytes therefore also shows that the file exists, while comparing with nothing would not.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fixture home (so moves land in its own .Trash) with a store whose
// launchctl runs are recorded and answered from a table, whose prompts
// answer from a list, and whose history is the real file.
class ChangeHome {
public:
    ChangeHome()
        : m_dir(s("/tmp/startup-changes-XXXXXX")), m_fixture("LARKSPAN_FIXTURE_HOME", home().toUtf8()),
          store(home(), 501)
    {
        // Lookups get fixed answers (no apps, no team, not enrolled, no cron text), so rows come
        // from what a test puts in the home and in loginItems, and not from the machine it runs
        // on.
        StartupStore::Dependencies& deps = store.dependencies();
        deps.apps = [] { return QList<App>(); };
        deps.team = [](const QString&) { return std::optional<QString>(); };
        deps.enrolled = [] { return false; };
        deps.extensionList = [] { return QString(); };
        deps.requiresApproval = [](const QString&) { return false; };
        deps.cronText = [] { return QString(); };
        // Reads loginItems at the time of the call, so a test may fill the list after the store is
        // built, as long as that comes before loadLoginItems().
        deps.loginList = [this] { return StartupStore::LoginList(loginItems); };
        // Takes the mutex because the store calls this from a worker thread once runsInline is
        // false.
        deps.runner = [this](const QStringList& arguments) {
            QMutexLocker locker(&mutex);
            runs.append(arguments);
            // A command line that isn't in the table gets a default result, which the store takes
            // as success. Tests therefore list only the runs that should fail, keyed by the
            // arguments joined with spaces, such as "bootout gui/501/a".
            return answers.value(arguments.join(QLatin1Char(' ')));
        };
        // Replies are used up in order, one per question, and an empty list means no. The title is
        // recorded before the answer, so a declined question still shows in titles. The answer is
        // given before this returns, so there is no open prompt to wait for.
        deps.confirm = [this](const QString& title, const QString&, const QString&, bool,
                              std::function<void(bool)> answer) {
            titles.append(title);
            answer(replies.isEmpty() ? false : replies.takeFirst());
        };
        deps.ownerRunning = [this](const QString&, const QString&) { return ownerRuns; };
        deps.requestQuit = [this](const QString&, const QString& path) { quits.append(path); };
        deps.loginRemoveItem = [](const LoginItem&) { return StartupStore::LoginOutcome(Done{}); };
        deps.loginAddItem = [this](const LoginItem& item) {
            added.append(item);
            return StartupStore::LoginOutcome(Done{});
        };
        // Waits for the write, so a test can read the history file as soon as the change is done.
        deps.historian = [this](const Change& change) { StartupHistory::record(change, historyURL()).waitForFinished(); };
        // Drops the refresh instead of running it later, so no delayed load check adds runs or
        // changes rows behind a test. Tests that want one call refreshLoadState() themselves.
        deps.scheduleLoadRefresh = [](int, std::function<void()>) {};
        deps.runsInline = [] { return true; };
    }
    ~ChangeHome() { LarkspanRuntime::resetForTesting(); }

    // Resolves links in the temporary path. On macOS /tmp is itself a link, and a path spelled
    // through it would not equal the resolved one that tests compare as text.
    QString home() const { return QDir(m_dir.path()).canonicalPath(); }
    QString agent(const char* name) const { return home() + s("/Library/LaunchAgents/") + s(name); }
    QString historyURL() const { return StartupHistory::fileURL(home()); }
    QString journalURL() { return store.dependencies().logURL; }
    // Returns whole command lines in the order they ran, leaving out "print", which asks launchd
    // about a service and changes nothing. What remains is what a change did to the system. It
    // reads runs without the mutex, so call it once the change has finished.
    QStringList firstWords()
    {
        QStringList words;
        for (const QStringList& run : runs) {
            if (run.first() != QLatin1String("print"))
                words << run.join(QLatin1Char(' '));
        }
        return words;
    }

    QMutex mutex;
    QList<QStringList> runs;
    QHash<QString, StartupStore::CommandResult> answers; // by the whole command line
    QStringList titles;
    QList<bool> replies;
    bool ownerRuns = false;
    QStringList quits;
    QList<LoginItem> loginItems;
    QList<LoginItem> added;

private:
    TestEnvironment::ThrowawayFolder m_dir;
    ScopedEnv m_fixture;

public:
    // Declared last on purpose. Members are built in order of declaration, and the store's
    // constructor argument comes from home(), which needs m_dir. They are destroyed in reverse, so
    // the store goes before the mutex and lists that its callbacks reach through this.
    StartupStore store;
};

class StartupChangesTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

// A missing row fails the test but still returns an empty row, so the comparison that follows has
// something to read. Inside a polling condition, one look without the row is enough to fail the
// test, even if the row turns up later.
const StartupStore::Listed& rowOf(const StartupStore& store, const QString& id)
{
    for (const auto& row : store.rows()) {
        if (row.id == id)
            return row;
    }
    static const StartupStore::Listed none;
    ADD_FAILURE() << "no row " << id.toStdString();
    return none;
}

// Every thread of the shared pool held (a folder-size scan's walk) until
// the end of the scope.
class BusyGlobalPool {
public:
    // Starts as many tasks as the pool has threads. Each signals that it began and then blocks, so
    // once the count of signals equals the thread count, no thread is left for other work. Nothing
    // takes from m_started, so the count only grows. The tasks capture this, so the object must
    // stay where it was built.
    BusyGlobalPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            m_held.append(QtConcurrent::run(pool, [this] {
                m_started.release();
                m_release.acquire();
            }));
        waitUntil([&] { return m_started.available() == pool->maxThreadCount(); });
    }
    ~BusyGlobalPool()
    {
        // One permit per task, so that all of them can end. The waiting afterwards matters as
        // well: the tasks use both semaphores, which are destroyed right after this body.
        m_release.release(int(m_held.size()));
        for (QFuture<void>& each : m_held)
            each.waitForFinished();
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
    QList<QFuture<void>> m_held;
};

} // namespace

TEST_F(StartupChangesTest, ReopeningWhileTheSharedPoolIsBusyKeepsTheChangeJustMade)
{
    ChangeHome h;
    const QString plist = h.agent("a.plist");
    put(plist, changePlist(s("a")));
    h.store.open();
    // From here the store works in the background. The first open() ran inline, so the row for the
    // agent already exists when disable() is called.
    h.store.dependencies().runsInline = [] { return false; };
    h.store.dependencies().historian = [](const Change&) {}; // the history file has its own tests
    {
        // The turn-off and the second open() must both finish inside this scope, while the shared
        // pool can't start anything. If either needed a thread of that pool, its wait below would
        // run out.
        BusyGlobalPool busy;
        h.replies = {true};
        h.store.disable(plist);
        ASSERT_TRUE(waitUntil([&] { return h.store.notice() == s("Turned off a."); }));
        // Counting starts after the turn-off was announced and before open(), so a signal here
        // stands for the journal read of the reopening. Checking the changes without waiting for
        // it could pass on the list still held from before.
        int journalReads = 0;
        QObject scope;
        QObject::connect(&h.store, &StartupStore::changesChanged, &scope, [&] { ++journalReads; });
        h.store.open();
        ASSERT_TRUE(waitUntil([&] { return journalReads > 0; }));
        ASSERT_EQ(h.store.changes().size(), 1);
        EXPECT_TRUE(h.store.disabled().contains(plist));
        EXPECT_EQ(StartupJournal::decode(contents(h.journalURL())), h.store.changes());
    }
    // The next change keeps the first: undo still reaches it.
    h.store.dependencies().runsInline = [] { return true; };
    // Back to inline work: refresh() rebuilds the rows, so that enable() finds the agent turned
    // off. No reply is left at this point and a question would be answered no, so the second
    // change goes through only because turning on asks nothing.
    h.store.stopLoading();
    h.store.refresh();
    h.store.enable(plist);
    ASSERT_EQ(h.store.changes().size(), 2);
    // Two undos for two changes, the latest first. The empty array in the file shows that both
    // entries were there to take back and that the emptied list was written out.
    h.store.undo();
    h.store.undo();
    EXPECT_EQ(h.store.notice(), s("Undid the last startup change."));
    EXPECT_EQ(contents(h.journalURL()), QByteArray("[]"));
}

TEST_F(StartupChangesTest, TurningOffIsJournalledRecordedAndUndone)
{
    ChangeHome h;
    const QString plist = h.agent("com.me.sync.plist");
    put(plist, changePlist(s("com.me.sync")));
    h.store.open();
    h.replies = {true};
    h.store.disable(plist);

    EXPECT_EQ(h.titles, QStringList{s("Turn off com.me.sync?")});
    // The order counts: the service is disabled first and unloaded second. 501 is the user id
    // given to the store, which makes the launchd domain gui/501.
    EXPECT_EQ(h.firstWords(), (QStringList{s("disable gui/501/com.me.sync"), s("bootout gui/501/com.me.sync")}));
    EXPECT_EQ(h.store.notice(), s("Turned off com.me.sync."));
    ASSERT_EQ(h.store.changes().size(), 1);
    const QByteArray journal = contents(h.journalURL());
    // Compares the journal as text, because the names and order of its fields are what the file on
    // disk has to keep. Decoding it would accept any order.
    EXPECT_TRUE(journal.startsWith("[{\"at\":\"")) << journal.constData();
    EXPECT_TRUE(journal.contains("\"identity\":\"com.me.sync\",\"previous\":\"Loaded\",\"action\":\"disable\","
                                 "\"plistPath\":"))
        << journal.constData();
    const auto history = SystemJunkHistory::read(h.historyURL());
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1);
    EXPECT_EQ(history->first().deletions.first().mode, s("disable"));
    const auto& row = rowOf(h.store, plist);
    EXPECT_EQ(row.state, RowState{RowState::DisabledByYou{}});
    EXPECT_TRUE(row.actions.contains(Action::enable));
    EXPECT_FALSE(row.actions.contains(Action::disable));

    // Forgets the commands of the turn-off, so that the list below holds those of the undo alone.
    // They run in the reverse sense: enable first, then bootstrap from the plist, since launchd
    // won't load a service that is still disabled.
    h.runs.clear();
    h.store.undo();
    EXPECT_EQ(h.firstWords(),
              (QStringList{s("enable gui/501/com.me.sync"), s("bootstrap gui/501 ") + plist}));
    EXPECT_TRUE(h.store.changes().isEmpty());
    EXPECT_EQ(contents(h.journalURL()), QByteArray("[]"));
    EXPECT_EQ(h.store.notice(), s("Undid the last startup change."));
    EXPECT_EQ(rowOf(h.store, plist).state, RowState{RowState::Loaded{}});
}

TEST_F(StartupChangesTest, TurningOffAsksToQuitTheOwnerAndGoesOnWhenDeclined)
{
    ChangeHome h;
    const QString plist = h.agent("com.me.sync.plist");
    put(plist, changePlist(s("com.me.sync")));
    h.ownerRuns = true;
    h.store.open();
    // Yes to turning off, no to quitting. The second answer decides only about the running owner:
    // nothing is asked to quit, and the agent is turned off all the same. With no program in the
    // plist and no apps known, the owner is named Unknown.
    h.replies = {true, false};
    h.store.disable(plist);
    EXPECT_EQ(h.titles, (QStringList{s("Turn off com.me.sync?"), s("Quit Unknown?")}));
    EXPECT_TRUE(h.quits.isEmpty());
    EXPECT_EQ(h.store.notice(), s("Turned off com.me.sync."));

    // Cancel at the first question changes nothing.
    ChangeHome other;
    put(other.agent("a.plist"), changePlist(s("a")));
    other.store.open();
    // No replies were queued for this home, so the question is answered no.
    other.store.disable(other.agent("a.plist"));
    EXPECT_TRUE(other.firstWords().isEmpty());
    EXPECT_FALSE(other.store.notice());
}

// Whether an agent's program and its bundle are there, what an interpreter
// runs, the stamps that key the signers, and whether a helper's owner runs
// are read off the GUI thread (with the files, with each poll, before the
// quit question); the rows and the questions are decided on the GUI thread
// from those answers.
TEST_F(StartupChangesTest, TheGuiThreadReadsNothingFromTheDisk)
{
    ChangeHome h;
    // The program lies inside an app bundle, so the quit question names Sync.app, and the quit
    // request gets the bundle's path and not that of the program.
    const QString bundle = h.home() + s("/Applications/Sync.app");
    const QString program = bundle + s("/Contents/MacOS/sync");
    put(program, "x");
    const QString plist = h.agent("com.me.sync.plist");
    put(plist, changePlist(s("com.me.sync"), program));
    const QString tool = h.home() + s("/bin/tool");
    put(tool, "x");
    const QString toolPlist = h.agent("tool.plist");
    put(toolPlist, changePlist(s("tool"), tool));
    const QString gone = h.agent("gone.plist");
    put(gone, changePlist(s("gone"), h.home() + s("/bin/gone")));
    // Run through an interpreter: whether the script is a program is read
    // from its first bytes.
    const QString script = h.home() + s("/bin/run.sh");
    put(script, "#!/bin/sh\n");
    const QString scriptPlist = h.agent("script.plist");
    put(scriptPlist, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
                     "<string>script</string><key>ProgramArguments</key><array><string>/bin/sh</string><string>"
                         + script.toUtf8() + "</string></array></dict></plist>\n");
    // Guards both lists, which are filled from worker threads and read by the test. It is separate
    // from the fixture's own mutex, which covers the recorded runs.
    QMutex mutex;
    QStringList guiReads;
    // Keeps a path only if the look at it happened on the GUI thread, so an empty list at the end
    // is the result wanted. Looks from workers pass without a trace here.
    const auto note = [&](const QString& what) {
        QMutexLocker locker(&mutex);
        if (GuiThread::isCurrent())
            guiReads.append(what);
    };
    StartupStore::Dependencies& deps = h.store.dependencies();
    deps.exists = [note](const QString& path) {
        note(path);
        return QFileInfo::exists(path);
    };
    deps.ownerRunning = [note](const QString&, const QString& path) {
        note(s("running ") + path);
        return true;
    };
    // Has to be set before open(). Inline work would do its reading on the calling thread, which
    // here is the GUI thread, and the looks would be noted.
    deps.runsInline = [] { return false; };
    QStringList signerReads;
    // note() has released the mutex again by the time the locker takes it. QMutex isn't recursive,
    // so calling note() with the lock held would block for good.
    SpaceMapProtection::setReadHook([note, &mutex, &signerReads](const QString& path) {
        note(path);
        QMutexLocker locker(&mutex);
        signerReads.append(path);
    });
    // Removed however the test ends, before what it tells goes.
    const auto unhook = qScopeGuard([] { SpaceMapProtection::setReadHook({}); });

    h.store.open();
    // Four of the six rows are the agents written above. Waiting for the full count keeps the
    // checks below from looking for a row that hasn't arrived.
    ASSERT_TRUE(waitUntil([&] { return h.store.rows().size() == 6; }));
    EXPECT_EQ(rowOf(h.store, scriptPlist).signer, StartupSigner{StartupSigner::Script{}});
    {
        QMutexLocker locker(&mutex);
        // Shows that the hook was in fact called for these files. Without this, the empty list of
        // GUI reads at the end would prove nothing about the signers.
        EXPECT_TRUE(signerReads.contains(script)) << signerReads.join(u'\n').toStdString();
        EXPECT_TRUE(signerReads.contains(tool)) << signerReads.join(u'\n').toStdString();
    }
    EXPECT_EQ(rowOf(h.store, gone).state, RowState{RowState::Broken{}});
    EXPECT_EQ(rowOf(h.store, toolPlist).state, RowState{RowState::Loaded{}});
    // A poll reads them again: a program removed since shows as broken.
    ASSERT_TRUE(QFile::remove(tool));
    h.store.refreshLoadState();
    ASSERT_TRUE(waitUntil([&] { return rowOf(h.store, toolPlist).state == RowState{RowState::Broken{}}; }));

    // The first yes turns the agent off, the second lets its owner be asked to quit.
    h.replies = {true, true};
    h.store.disable(plist);
    ASSERT_TRUE(waitUntil([&] { return h.store.notice() == s("Turned off com.me.sync."); }));
    EXPECT_EQ(h.titles.last(), s("Quit Sync.app?"));
    EXPECT_EQ(h.quits, QStringList{bundle});
    QMutexLocker locker(&mutex);
    EXPECT_TRUE(guiReads.isEmpty()) << guiReads.join(u'\n').toStdString();
}

TEST_F(StartupChangesTest, NothingHappensForUnknownRowsAndUnsafeLabels)
{
    ChangeHome h;
    // Labels that don't go to launchctl: one with a slash, which would read as a further part of
    // gui/501/label, and one of 256 characters. The list below adds a path that has no row and the
    // cron row, which has no agent file to act on.
    put(h.agent("slash.plist"), changePlist(s("a/b")));
    put(h.agent("long.plist"), changePlist(QString(256, QLatin1Char('x'))));
    h.store.open();
    // Three yes answers are ready, so a question would be agreed to and its command recorded. That
    // no title appears shows the calls stop before asking.
    h.replies = {true, true, true};
    for (const QString& id : {h.agent("slash.plist"), h.agent("long.plist"), s("/nowhere.plist"), s("cron")}) {
        h.store.disable(id);
        h.store.enable(id);
        h.store.toggle(id);
    }
    EXPECT_TRUE(h.titles.isEmpty());
    EXPECT_FALSE(h.store.notice());
    EXPECT_TRUE(h.firstWords().isEmpty());
    EXPECT_TRUE(h.store.review().isEmpty());
}

TEST_F(StartupChangesTest, AFailedCommandIsRefusedAndNotJournalled)
{
    ChangeHome h;
    const QString plist = h.agent("a.plist");
    put(plist, changePlist(s("a")));
    // The first value is the exit status and the last the error text. Here disabling works and
    // unloading is refused, so the change is half done when it fails. The store runs enable to
    // take the first step back, which is the third command expected below. It then leaves no
    // journal file at all, not even an empty one.
    h.answers.insert(s("bootout gui/501/a"), {5, {}, s("Operation not permitted")});
    h.store.open();
    h.replies = {true};
    h.store.disable(plist);
    EXPECT_EQ(h.store.notice(), s("This helper isn\u2019t changed. The command was refused."));
    EXPECT_EQ(h.firstWords(),
              (QStringList{s("disable gui/501/a"), s("bootout gui/501/a"), s("enable gui/501/a")}));
    EXPECT_TRUE(h.store.changes().isEmpty());
    EXPECT_FALSE(QFile::exists(h.journalURL()));
}

TEST_F(StartupChangesTest, ABrokenAgentMovesToTheTrashAndComesBack)
{
    ChangeHome h;
    const QString plist = h.agent("com.me.gone.plist");
    put(plist, changePlist(s("com.me.gone"), h.home() + s("/bin/missing")));
    put(h.agent("fine.plist"), changePlist(s("fine")));
    h.store.open();
    h.store.toggle(h.agent("fine.plist")); // no trash action: not chosen
    EXPECT_TRUE(h.store.review().isEmpty());
    // This agent's program doesn't exist, so its row offers the Trash and can be chosen. The one
    // above names no program and isn't broken.
    h.store.toggle(plist);
    ASSERT_EQ(h.store.review().size(), 1);
    h.replies = {true};
    h.store.requestTrash();

    EXPECT_EQ(h.titles, QStringList{s("Move 1 startup file to the Trash?")});
    // A move unloads the service but doesn't disable it, so there is no "disable" to take back
    // later.
    EXPECT_EQ(h.firstWords(), QStringList{s("bootout gui/501/com.me.gone")});
    EXPECT_FALSE(QFile::exists(plist));
    ASSERT_EQ(h.store.changes().size(), 1);
    // An entry without a path gives an empty string here, which fails the next check instead of
    // throwing.
    const QString trashed = h.store.changes().first().trashedPath.value_or(QString());
    EXPECT_TRUE(trashed.startsWith(h.home() + s("/.Trash/"))) << trashed.toStdString();
    EXPECT_TRUE(QFile::exists(trashed));
    EXPECT_EQ(h.store.notice(), s("Moved 1 startup file to the Trash. Space is freed when you empty the Trash."));
    EXPECT_EQ(h.store.noticeDetail(), QString());
    EXPECT_TRUE(h.store.review().isEmpty());
    EXPECT_EQ(SystemJunkHistory::read(h.historyURL())->first().trashed, 1);

    // The place was taken again meanwhile: the entry stays.
    put(plist, "someone else's");
    h.store.undo();
    EXPECT_EQ(h.store.notice(), s("The original place is taken. The file is still in the Trash."));
    EXPECT_EQ(h.store.changes().size(), 1);
    EXPECT_EQ(contents(plist), QByteArray("someone else's"));

    QFile::remove(plist);
    h.store.undo();
    EXPECT_EQ(h.store.notice(), s("Undid the last startup change."));
    EXPECT_TRUE(QFile::exists(plist));
    EXPECT_FALSE(QFile::exists(trashed));
    EXPECT_TRUE(h.store.changes().isEmpty());
}

TEST_F(StartupChangesTest, UndoPutsBackOnlyTheFileItMovedAndLoadsItOnceBack)
{
    ChangeHome h;
    const QString plist = h.agent("com.me.gone.plist");
    const QByteArray moved = changePlist(s("com.me.gone"), h.home() + s("/bin/missing"));
    put(plist, moved);
    h.store.open();
    h.store.toggle(plist);
    h.replies = {true};
    h.store.requestTrash();
    ASSERT_EQ(h.store.changes().size(), 1);
    const QString trashed = h.store.changes().first().trashedPath.value_or(QString());
    ASSERT_TRUE(QFile::exists(trashed));
    // It was running when it moved: an undo loads it again.
    Change entry = h.store.changes().first();
    // Set by hand and passed through the journal file, so that the undo has a service to load
    // again. Reopening is what makes the store take up the edited entry.
    entry.wasLoaded = true;
    put(h.journalURL(), StartupJournal::encode(QList<Change>{entry}));
    h.store.open();

    // The Trash was emptied and an unrelated file was given the name.
    QFile::remove(trashed);
    put(trashed, changePlist(s("com.me.gone"), s("/usr/bin/true")));
    h.runs.clear();
    h.store.undo();
    EXPECT_EQ(h.store.notice(), s("The file in the Trash isn\u2019t the one Larkspan moved, so it stays there."));
    EXPECT_FALSE(QFile::exists(plist));
    EXPECT_TRUE(QFile::exists(trashed));
    EXPECT_TRUE(h.firstWords().isEmpty());
    EXPECT_EQ(h.store.changes(), QList<Change>{entry});

    // Nothing there at all: nothing to put back either.
    QFile::remove(trashed);
    h.store.undo();
    EXPECT_EQ(h.store.notice(), s("Couldn\u2019t put the file back. The file is still in the Trash."));
    EXPECT_EQ(h.store.changes().size(), 1);

    // The file itself (renamed, never copied, keeps what it is) goes back and
    // is loaded only then.
    put(plist, moved);
    // The agent file is back on disk but the rows were made without it. refresh() lists it again
    // so that it can be chosen.
    h.store.stopLoading();
    h.store.refresh();
    h.store.toggle(plist);
    h.replies = {true};
    h.store.requestTrash();
    // The entry that couldn't be undone is still there, and the new move comes after it. The
    // journal is then rewritten with the new one alone, so the undo below has a single entry to
    // work on.
    ASSERT_EQ(h.store.changes().size(), 2);
    entry = h.store.changes().last();
    entry.wasLoaded = true;
    put(h.journalURL(), StartupJournal::encode(QList<Change>{entry}));
    h.store.open();
    // Replaces the recording runner with one that also looks at the disk at the moment of each
    // command. A command that changes something must find the moved bytes already back at the
    // agent's path. Checking after the undo would not show which came first.
    h.store.dependencies().runner = [&](const QStringList& arguments) {
        QMutexLocker locker(&h.mutex);
        h.runs.append(arguments);
        if (arguments.first() != QLatin1String("print")) {
            EXPECT_EQ(contents(plist), moved) << "loaded before it was back";
        }
        return StartupStore::CommandResult{};
    };
    h.runs.clear();
    h.store.undo();
    EXPECT_EQ(h.store.notice(), s("Undid the last startup change."));
    EXPECT_EQ(contents(plist), moved);
    EXPECT_EQ(h.firstWords(), (QStringList{s("enable gui/501/com.me.gone"), s("bootstrap gui/501 ") + plist}));
}

TEST_F(StartupChangesTest, AnEntryWrittenBeforeMovedFilesWereRecordedIsNeverLoaded)
{
    // Without a recorded file, the undo falls back on the label inside the trashed file. It goes
    // back if that equals the entry's identity, here "old". Another label, or content that is no
    // property list, leaves it in the Trash with its entry.
    const struct {
        const char* name;
        std::optional<QByteArray> inTrash; // what the moved file holds by the undo; none: as moved
        bool back;
    } table[] = {
        {"its own label goes back, not loaded", std::nullopt, true},
        {"another label stays", changePlist(s("someone.else")), false},
        {"no property list stays", QByteArray("plain text"), false},
    };
    for (const auto& row : table) {
        ChangeHome h;
        const QString plist = h.agent("old.plist");
        put(plist, changePlist(s("old"), s("/nonexistent/program")));
        h.store.open();
        h.store.toggle(plist);
        h.replies = {true};
        h.store.requestTrash();
        ASSERT_EQ(h.store.changes().size(), 1) << row.name;
        // The form the journal had before: no moved file.
        Change legacy = h.store.changes().first();
        legacy.trashedFile.reset();
        legacy.wasLoaded = true;
        put(h.journalURL(), StartupJournal::encode(QList<Change>{legacy}));
        // Overwrites the moved file under the name it has in the Trash. The first case skips this
        // and keeps the bytes that were moved.
        if (row.inTrash)
            put(*legacy.trashedPath, *row.inTrash);
        h.store.open();
        h.runs.clear();
        h.store.undo();
        EXPECT_EQ(QFile::exists(plist), row.back) << row.name;
        // Holds for the case that goes back as well, although its entry says the agent was loaded:
        // a label is enough to return the file but not to hand it to launchctl.
        EXPECT_TRUE(h.firstWords().isEmpty()) << row.name;
        EXPECT_EQ(h.store.changes().isEmpty(), row.back) << row.name;
        EXPECT_EQ(h.store.notice(), row.back ? s("Undid the last startup change.")
                                             : s("The file in the Trash isn\u2019t the one Larkspan moved, so it stays there."))
            << row.name;
    }
}

// Every chosen helper that fails its last check stays, and the result says
// which and why; the ones that pass still move.
TEST_F(StartupChangesTest, WhatAMoveLeavesIsNamedWithItsReason)
{
    ChangeHome h;
    const QString fixedProgram = h.home() + s("/bin/fixed");
    // One agent per outcome. All five name a program that doesn't exist, so all are listed as
    // broken and can be chosen. What sets them apart happens later, and "mover" is the one left
    // alone.
    const struct {
        const char* file;
        const char* label;
        QString program;
    } agents[] = {
        {"mover.plist", "mover", s("/nonexistent/program")},
        {"gone.plist", "gone", s("/nonexistent/program")},
        {"fixed.plist", "fixed", fixedProgram},
        {"held.plist", "held", s("/nonexistent/program")},
        {"piped.plist", "piped", s("/nonexistent/program")},
    };
    for (const auto& agent : agents)
        put(h.agent(agent.file), changePlist(s(agent.label), agent.program));
    h.answers.insert(s("bootout gui/501/held"), {5, {}, s("Boot-out failed: 1: Operation not permitted")});
    h.store.open();
    for (const auto& agent : agents)
        h.store.toggle(h.agent(agent.file));
    ASSERT_EQ(h.store.review().size(), 5);
    // Between the choice and the move: one file is removed, one program is
    // installed again, one file becomes a pipe.
    ASSERT_TRUE(QFile::remove(h.agent("gone.plist")));
    put(fixedProgram, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::remove(h.agent("piped.plist")));
    // A plain open of a pipe for reading blocks until somebody opens it for writing, so a check
    // that opened whatever is at the path could hang here. The pipe has to be recognised as no
    // regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(h.agent("piped.plist")).constData(), 0600), 0);
    h.replies = {true};
    h.store.requestTrash();

    EXPECT_EQ(h.store.notice(), s("Moved 1 startup file to the Trash. Space is freed when you empty the Trash."));
    // Sorted so that the comparison doesn't depend on the order in which the helpers were handled.
    // The notice counts what moved, one of five, and the other four have a line each.
    QStringList lines = h.store.noticeDetail().split(QLatin1Char('\n'));
    lines.sort();
    EXPECT_EQ(lines, (QStringList{s("fixed wasn\u2019t moved: it is no longer broken or unused."),
                                  s("gone wasn\u2019t moved: its file is no longer there."),
                                  s("held wasn\u2019t moved: launchctl couldn\u2019t unload it."),
                                  s("piped wasn\u2019t moved: its file was replaced since the list was made.")}));
    ASSERT_EQ(h.store.changes().size(), 1);
    EXPECT_EQ(h.store.changes().first().identity, s("mover"));
    EXPECT_TRUE(QFile::exists(h.agent("fixed.plist")));
    EXPECT_TRUE(QFile::exists(h.agent("held.plist")));
}

TEST_F(StartupChangesTest, WithoutLaunchctlABrokenAgentMovesWithoutABootout)
{
    ChangeHome h;
    // The refusal entered below would keep the agent in place if it were run, as it does for
    // "held" in the test above. That the file moves with no command recorded shows the store asks
    // this first and skips launchctl.
    h.store.dependencies().hasLaunchctl = [] { return false; };
    const QString plist = h.agent("com.me.gone.plist");
    put(plist, changePlist(s("com.me.gone"), h.home() + s("/bin/missing")));
    // What launchctl's absence answers: every run refused.
    h.answers.insert(s("bootout gui/501/com.me.gone"), {1, {}, s("The command isn't available.")});
    h.store.open();
    h.store.toggle(plist);
    h.replies = {true};
    h.store.requestTrash();
    EXPECT_FALSE(QFile::exists(plist));
    EXPECT_TRUE(h.firstWords().isEmpty());
    EXPECT_EQ(h.store.notice(), s("Moved 1 startup file to the Trash. Space is freed when you empty the Trash."));
    EXPECT_EQ(h.store.noticeDetail(), s("There is no launchctl here, so nothing was unloaded first."));
    ASSERT_EQ(h.store.changes().size(), 1);
    // Nothing was unloaded, so an undo has nothing to load again.
    EXPECT_FALSE(h.store.changes().first().wasLoaded);
}

TEST_F(StartupChangesTest, AMoveThatFailsAfterItsBootoutLoadsTheAgentAgain)
{
    ChangeHome h;
    const QString plist = h.agent("gone.plist");
    put(plist, changePlist(s("gone"), s("/nonexistent/program")));
    // Stands in for the move itself. By the time it refuses, the bootout has already been done,
    // and this is the state the store has to take back.
    h.store.dependencies().trasher = [](const QString&, const FileIdentity&) -> Expected<QString, QString> {
        return unexpected(s("The disk refused."));
    };
    h.store.open();
    h.store.toggle(plist);
    h.replies = {true};
    h.store.requestTrash();
    // The load has no "enable" before it, unlike the undo of a turn-off, because the move never
    // disabled the service.
    EXPECT_EQ(h.firstWords(), (QStringList{s("bootout gui/501/gone"), s("bootstrap gui/501 ") + plist}));
    EXPECT_EQ(h.store.notice(), s("Moved 0 startup files to the Trash. Space is freed when you empty the Trash."));
    EXPECT_EQ(h.store.noticeDetail(), s("gone wasn\u2019t moved: The disk refused."));
    EXPECT_TRUE(h.store.changes().isEmpty());
    EXPECT_TRUE(QFile::exists(plist));

    // launchd refuses to load it again: the agent is off, and said to be.
    h.runs.clear();
    h.answers.insert(s("bootstrap gui/501 ") + plist, {5, {}, s("Bootstrap failed: 5: Input/output error")});
    h.store.toggle(plist); // a row that stayed is still chosen: off, then on again
    h.store.toggle(plist);
    h.replies = {true};
    h.store.requestTrash();
    EXPECT_EQ(h.firstWords(), (QStringList{s("bootout gui/501/gone"), s("bootstrap gui/501 ") + plist}));
    EXPECT_EQ(h.store.noticeDetail(), s("gone wasn\u2019t moved: The disk refused. gone is no longer loaded: launchctl "
                                        "couldn\u2019t load it again."));

    // A bootout of a service that was not loaded: nothing to load again.
    h.runs.clear();
    // Status 113 isn't treated as a refusal, unlike the 5 used elsewhere: the move still goes on
    // to the trasher, which refuses it. As the bootout unloaded nothing, no bootstrap follows, and
    // the failing answer for it, still in the table, isn't reached.
    h.answers.insert(s("bootout gui/501/gone"), {113, {}, {}});
    h.store.toggle(plist);
    h.store.toggle(plist);
    ASSERT_EQ(h.store.review().size(), 1);
    h.replies = {true};
    h.store.requestTrash();
    EXPECT_EQ(h.firstWords(), QStringList{s("bootout gui/501/gone")});
    EXPECT_EQ(h.store.noticeDetail(), s("gone wasn\u2019t moved: The disk refused."));
}

// What stands at the agent's path when the move comes, after its re-check
// read the file there, moves only while it is that file; and the agent its
// bootout unloaded is loaded again only from that file. Something put in its
// place between the bootout and the load (another property list renamed
// over it, one of the user's documents linked in, hard or symbolic, a pipe,
// a file or pipe made once the agent file was removed, which the file system
// may give the agent file's inode number) stays as it is, is never handed to
// launchctl, nothing is journalled, and the result says the agent is no
// longer loaded.
TEST_F(StartupChangesTest, AnAgentUnloadedForAMoveIsLoadedAgainOnlyFromTheFileItWasLoadedFrom)
{
    // The first four are made under another name and renamed over the agent file. The last two are
    // made at its path after it was removed.
    enum class Swap { renamedOver, hardLink, symbolicLink, pipe, remadeAsFile, remadeAsPipe };
    const struct {
        const char* name;
        Swap swap;
    } swaps[] = {{"another property list renamed over it", Swap::renamedOver},
                 {"a document hard-linked in its place", Swap::hardLink},
                 {"a link to a document", Swap::symbolicLink},
                 {"a pipe", Swap::pipe},
                 {"removed, and a file made in its place", Swap::remadeAsFile},
                 {"removed, and a pipe made in its place", Swap::remadeAsPipe}};
    for (const auto& each : swaps) {
        SCOPED_TRACE(each.name);
        ChangeHome h;
        const QString plist = h.agent("gone.plist");
        put(plist, changePlist(s("gone"), s("/nonexistent/program")));
        const QString document = h.home() + s("/Documents/notes.plist");
        // Same label as the agent on purpose, so a check of the label alone would let this
        // document be loaded in the agent's place.
        const QByteArray documentBytes = changePlist(s("gone"), s("/Applications/Other.app/Contents/MacOS/other"));
        put(document, documentBytes);
        const QByteArray native = QFile::encodeName(plist);
        // launchctl unloads the agent; its file is swapped before anything
        // else happens to it.
        h.store.dependencies().runner = [&, swap = each.swap](const QStringList& arguments) {
            {
                QMutexLocker locker(&h.mutex);
                h.runs.append(arguments);
            }
            // The swap hangs on the bootout, so it falls after the re-check of the file and before
            // the move. Other commands, such as "print", are answered with success and leave the
            // file alone.
            if (arguments.first() != QLatin1String("bootout"))
                return StartupStore::CommandResult{};
            // These two need the agent file gone before the new one is made. In the rename further
            // down both exist at once and so can't share an inode number, which is why that way
            // doesn't cover this case.
            if (swap == Swap::remadeAsFile || swap == Swap::remadeAsPipe) {
                EXPECT_TRUE(InodeReuse::waitPastBirth(native));
                InodeReuse::replace(native, swap == Swap::remadeAsFile ? InodeReuse::Newcomer::file
                                                                       : InodeReuse::Newcomer::pipe);
                return StartupStore::CommandResult{};
            }
            // Made beside it, then renamed over it in one step.
            const QByteArray beside = native + ".new";
            switch (swap) {
            case Swap::renamedOver: put(QFile::decodeName(beside), documentBytes); break;
            case Swap::hardLink: EXPECT_EQ(::link(QFile::encodeName(document).constData(), beside.constData()), 0); break;
            case Swap::symbolicLink:
                EXPECT_EQ(::symlink(QFile::encodeName(document).constData(), beside.constData()), 0);
                break;
            case Swap::pipe: EXPECT_EQ(::mkfifo(beside.constData(), 0600), 0); break;
            // Handled above, before the switch. They are named here so that the switch covers each
            // value of Swap.
            case Swap::remadeAsFile:
            case Swap::remadeAsPipe: break;
            }
            // rename replaces the name in one step, so there is no moment with nothing at the
            // path. It acts on a link itself and doesn't follow it.
            EXPECT_EQ(::rename(beside.constData(), native.constData()), 0);
            return StartupStore::CommandResult{};
        };
        h.store.open();
        h.store.toggle(plist);
        h.replies = {true};
        h.store.requestTrash();

        EXPECT_EQ(h.firstWords(), QStringList{s("bootout gui/501/gone")});
        EXPECT_EQ(h.store.notice(), s("Moved 0 startup files to the Trash. Space is freed when you empty the Trash."));
        // Checks the end of the text only. The reason the move failed comes first and isn't tested
        // here. The sentence about the agent being off must follow it in each of the cases.
        EXPECT_TRUE(h.store.noticeDetail().endsWith(s(" gone is no longer loaded: the file at its place isn\u2019t the "
                                                      "one it was loaded from, so it wasn\u2019t loaded again.")))
            << h.store.noticeDetail().toStdString();
        EXPECT_TRUE(h.store.changes().isEmpty());
        // QDir::System makes the look include pipes and broken links, which would otherwise go
        // uncounted and let the folder pass as empty.
        EXPECT_TRUE(QDir(h.home() + s("/.Trash")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
        EXPECT_EQ(contents(document), documentBytes);
        struct stat st {};
        // lstat looks at the entry itself. stat would follow the symbolic link and describe the
        // document instead.
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        switch (each.swap) {
        case Swap::renamedOver: EXPECT_EQ(contents(plist), documentBytes); break;
        // Two names for one file: the document's own and the agent's path. Neither was taken away
        // or replaced by a copy.
        case Swap::hardLink: EXPECT_EQ(st.st_nlink, 2u); break;
        case Swap::symbolicLink: EXPECT_TRUE(S_ISLNK(st.st_mode)); break;
        case Swap::pipe: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
        case Swap::remadeAsFile: EXPECT_EQ(contents(plist), "newcomer"); break;
        case Swap::remadeAsPipe: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
        }
    }
}

// The same once the move itself has failed: the file is swapped after the
// Trash refused it and before the load.
TEST_F(StartupChangesTest, AFileSwappedAfterARefusedMoveIsNotLoaded)
{
    ChangeHome h;
    const QString plist = h.agent("gone.plist");
    put(plist, changePlist(s("gone"), s("/nonexistent/program")));
    const QString document = h.home() + s("/Documents/notes.plist");
    put(document, changePlist(s("gone"), s("/usr/bin/true")));
    // Swaps the file and then refuses, so the agent is unloaded, not moved, and a link stands at
    // its path. The document behind the link has the agent's label too, so following it would load
    // that document under the agent's name.
    h.store.dependencies().trasher = [&](const QString& path, const FileIdentity&) -> Expected<QString, QString> {
        QFile::remove(path);
        QFile::link(document, path);
        return unexpected(s("The disk refused."));
    };
    h.store.open();
    h.store.toggle(plist);
    h.replies = {true};
    h.store.requestTrash();
    EXPECT_EQ(h.firstWords(), QStringList{s("bootout gui/501/gone")});
    EXPECT_EQ(h.store.noticeDetail(), s("gone wasn\u2019t moved: The disk refused. gone is no longer loaded: the file at "
                                        "its place isn\u2019t the one it was loaded from, so it wasn\u2019t loaded again."));
    EXPECT_TRUE(QFileInfo(plist).isSymLink());
}

// The re-check just before the move reads the agent file off the GUI
// thread, and reads what stands at its path: a link planted there since the
// listing is not followed to a broken agent elsewhere, and nothing moves.
TEST_F(StartupChangesTest, TheTrashRecheckReadsOffTheGuiThreadAndFollowsNoLink)
{
    ChangeHome h;
    const QString plist = h.agent("gone.plist");
    put(plist, changePlist(s("gone"), s("/nonexistent/program")));
    h.store.open();
    h.store.toggle(plist);
    QMutex seen;
    QList<bool> onGuiThread; // per look at the agent file from here on
    // Installed after the listing and the choice, which ran inline on this thread. Only looks made
    // for the move are counted.
    h.store.dependencies().exists = [&](const QString& path) {
        if (path == plist) {
            QMutexLocker locker(&seen);
            onGuiThread << GuiThread::isCurrent();
        }
        return QFileInfo::exists(path);
    };
    h.store.dependencies().runsInline = [] { return false; };
    h.replies = {true};
    h.store.requestTrash();
    // Waits for the end of the action as well as for the notice, so the checks and the change of
    // runsInline below don't meet work still going on.
    ASSERT_TRUE(waitUntil([&] { return h.store.notice() && !h.store.actionInFlight(); }));
    EXPECT_EQ(h.store.notice(), s("Moved 1 startup file to the Trash. Space is freed when you empty the Trash."));
    EXPECT_FALSE(QFileInfo::exists(plist));
    {
        QMutexLocker locker(&seen);
        // Without at least one recorded look, the check that none was on the GUI thread would hold
        // for an empty list.
        EXPECT_FALSE(onGuiThread.isEmpty());
        EXPECT_FALSE(onGuiThread.contains(true));
    }

    // Listed as a regular file; a link to another broken agent put in its
    // place before the move.
    h.store.dependencies().runsInline = [] { return true; };
    const QString second = h.agent("second.plist");
    put(second, changePlist(s("second"), s("/nonexistent/program")));
    const QString elsewhere = h.home() + s("/Documents/broken.plist");
    // Broken in the same way and under the same label as the agent, so if the link were followed,
    // the re-check would find all it expects and the move would go ahead.
    put(elsewhere, changePlist(s("second"), s("/nonexistent/program")));
    h.store.refresh();
    h.store.toggle(second);
    ASSERT_EQ(h.store.review().size(), 1);
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_TRUE(QFile::link(elsewhere, second));
    h.replies = {true};
    h.runs.clear();
    h.store.requestTrash();
    EXPECT_EQ(h.store.notice(), s("Moved 0 startup files to the Trash. Space is freed when you empty the Trash."));
    EXPECT_EQ(h.store.noticeDetail(), s("second wasn\u2019t moved: its file was replaced since the list was made."));
    EXPECT_TRUE(h.firstWords().isEmpty()); // not even booted out
    EXPECT_TRUE(QFileInfo(second).isSymLink());
    EXPECT_EQ(contents(elsewhere), changePlist(s("second"), s("/nonexistent/program")));
    // The one entry is from the first half, so the second move added none.
    EXPECT_EQ(h.store.changes().size(), 1);
}

// A broken agent linked in from elsewhere is listed without the Trash
// choice (a move would take only the link, and its re-check keeps what is
// no regular file): it cannot be chosen, and nothing is asked or moved.
TEST_F(StartupChangesTest, ABrokenAgentLinkedInIsNotOfferedForTheTrash)
{
    ChangeHome h;
    const QString kept = h.home() + s("/dotfiles/gone.plist");
    put(kept, changePlist(s("gone"), s("/nonexistent/program")));
    const QString linked = h.agent("gone.plist");
    QDir().mkpath(QFileInfo(linked).path());
    // The link is there before the store opens, unlike in the test above, where it is planted
    // after the listing. Here the listing itself decides what is offered.
    ASSERT_TRUE(QFile::link(kept, linked));
    const QString own = h.agent("own.plist");
    put(own, changePlist(s("own"), s("/nonexistent/program")));
    h.store.open();
    EXPECT_FALSE(rowOf(h.store, linked).actions.contains(Action::trash));
    // Turning off stays possible, so only the choice that would move the file is held back. The
    // agent in a regular file, listed beside it with the same kind of missing program, does offer
    // the Trash.
    EXPECT_TRUE(rowOf(h.store, linked).actions.contains(Action::disable));
    EXPECT_TRUE(rowOf(h.store, own).actions.contains(Action::trash));

    h.store.toggle(linked);
    EXPECT_TRUE(h.store.review().isEmpty());
    h.replies = {true};
    // With nothing chosen this ends before the question, though a yes is waiting.
    h.store.requestTrash();
    EXPECT_TRUE(h.titles.isEmpty());
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(contents(kept), changePlist(s("gone"), s("/nonexistent/program")));
}

TEST_F(StartupChangesTest, AJournalEntryPointingOutsideTheTrashMovesNothing)
{
    ChangeHome h;
    const QString elsewhere = h.home() + s("/Documents/keep.plist");
    put(elsewhere, "mine");
    const QString plist = h.agent("x.plist");
    // The last value is where the entry claims the moved file lies: in Documents and not in the
    // Trash folder. The entry has the shape the store writes, so it decodes well and is turned
    // down only when the undo looks at the path.
    const QList<Change> planted{
        Change{s("2026-01-01T00:00:00Z"), s("x"), s("Broken"), s("trash"), plist, false, {}, {}, {}, elsewhere},
    };
    put(h.journalURL(), StartupJournal::encode(planted));
    h.store.open();
    h.store.undo();
    EXPECT_EQ(h.store.notice(), s("Couldn\u2019t put the file back. The file is still in the Trash."));
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_FALSE(QFile::exists(plist));
    // The refused entry is kept as it was, so the refusal loses nothing.
    EXPECT_EQ(h.store.changes(), planted);

    // Nor into a place that is not the home's own agent file.
    EXPECT_FALSE(StartupStore::mayPutBack(h.home() + s("/.Trash/a.plist"), s("/etc/x.plist"), h.home() + s("/.Trash"),
                                          h.home()));
    // This path begins with the Trash folder but leaves it through "..", so comparing the
    // beginning of the text isn't enough. The last call passes although no file was made there, so
    // the paths alone decide.
    EXPECT_FALSE(StartupStore::mayPutBack(h.home() + s("/.Trash/../x"), plist, h.home() + s("/.Trash"), h.home()));
    EXPECT_TRUE(StartupStore::mayPutBack(h.home() + s("/.Trash/a.plist"), plist, h.home() + s("/.Trash"), h.home()));
}

TEST_F(StartupChangesTest, RestoreAllKeepsWhatFailsAndNamesEachReasonOnce)
{
    ChangeHome h;
    // Makes an entry for an agent that was loaded before. No agent files are written, so only the
    // journal and the command answers decide what happens here.
    const auto change = [&](const char* label, const char* action) {
        return Change{s("2026-01-01T00:00:00Z"), s(label), s("Loaded"), s(action), h.agent(label) + s(".plist"), true};
    };
    put(h.journalURL(), StartupJournal::encode({change("a", "disable"), change("b", "enable"), change("c", "disable")}));
    // Undoing an "enable" means running "disable", and this one fails with status 1. The entries
    // for a and c are undone and dropped, while b stays in memory and in the file. The notice
    // therefore counts one, the failure, and not the three tried.
    h.answers.insert(s("disable gui/501/b"), {1, {}, {}});
    h.store.open();
    h.store.restoreAll();
    EXPECT_EQ(h.store.notice(), s("Couldn\u2019t undo 1 startup change. The helper is still on."));
    EXPECT_EQ(h.store.changes(), QList<Change>{change("b", "enable")});
    EXPECT_EQ(StartupJournal::decode(contents(h.journalURL())), QList<Change>{change("b", "enable")});

    ChangeHome twice;
    // Two entries with actions that the undo doesn't know. Both fail for the same reason, so the
    // notice gives the count of 2 and the reason a single time.
    const QList<Change> odd{Change{s("2026-01-01T00:00:00Z"), s("p"), s("x"), s("loginAdd")},
                            Change{s("2026-01-01T00:00:01Z"), s("q"), s("x"), s("rename")}};
    put(twice.journalURL(), StartupJournal::encode(odd));
    twice.store.open();
    twice.store.restoreAll();
    EXPECT_EQ(twice.store.notice(),
              s("Couldn\u2019t undo 2 startup changes. Larkspan can\u2019t undo this change."));
    EXPECT_EQ(twice.store.changes(), odd);
}

TEST_F(StartupChangesTest, AnOpenAtLoginItemIsRemovedAndAddedBack)
{
    ChangeHome h;
    h.loginItems = {{s("Notes"), s("/Applications/Notes.app"), true}};
    h.store.open();
    h.store.loadLoginItems();
    h.replies = {true};
    // A login item's row id is "login:" followed by its path.
    h.store.removeLogin(s("login:/Applications/Notes.app"));
    EXPECT_EQ(h.titles, QStringList{s("Remove Notes from login?")});
    EXPECT_EQ(h.store.notice(), s("Removed Notes from login."));
    // The fixture's own list still holds Notes, so the store dropped the item itself and didn't
    // learn it from a new read.
    EXPECT_TRUE(h.store.loginItems().isEmpty());
    ASSERT_EQ(h.store.changes().size(), 1);
    // The hidden setting is kept in the entry, because the item is gone from the list by the time
    // of the undo. It is what lets the item be added back with the same value, as compared below.
    EXPECT_EQ(h.store.changes().first().loginHidden, true);

    h.store.undo();
    EXPECT_EQ(h.added, (QList<LoginItem>{{s("Notes"), s("/Applications/Notes.app"), true}}));
    EXPECT_EQ(h.store.notice(), s("Undid the last startup change."));

    h.store.dependencies().loginRemoveItem = [](const LoginItem&) {
        return StartupStore::LoginOutcome(unexpected(LoginItemsScripting::ScriptError{-1728}));
    };
    // Reads the fixture's list again, which brings Notes back to be removed a second time. This
    // time the removal fails, and nothing may be journalled for it.
    h.store.loadLoginItems();
    h.replies = {true};
    h.store.removeLogin(s("login:/Applications/Notes.app"));
    EXPECT_EQ(h.store.notice(), s("Couldn\u2019t remove Notes from login."));
    EXPECT_TRUE(h.store.changes().isEmpty());
}

TEST_F(StartupChangesTest, ASecondChangeWhileOneRunsIsTurnedAwayAndACorruptJournalIsReplaced)
{
    ChangeHome h;
    put(h.journalURL(), "{corrupt");
    put(h.agent("a.plist"), changePlist(s("a")));
    put(h.agent("b.plist"), changePlist(s("b")));
    h.store.open();
    h.store.dependencies().runsInline = [] { return false; };
    QSemaphore entered;
    QSemaphore release;
    // Holds every command until the test gives a permit, so the first change can be kept
    // unfinished for as long as the second one is tried.
    h.store.dependencies().runner = [&](const QStringList&) {
        entered.release();
        release.acquire();
        return StartupStore::CommandResult{};
    };
    // One yes for each turn-off. The second is agreed to and then turned away, so it is the
    // running change that stops it and not the answer.
    h.replies = {true, true};
    h.store.disable(h.agent("a.plist"));
    // Once this holds, a command of the first change is inside the runner, so that change is
    // surely under way before b is tried.
    ASSERT_TRUE(waitUntil([&] { return entered.tryAcquire(); }));
    h.store.disable(h.agent("b.plist"));
    // Told once the look at whether b's owner runs comes back.
    EXPECT_TRUE(waitUntil([&] { return h.store.notice() == s("Larkspan is still finishing a startup change."); }));
    h.store.undo(); // nothing journalled yet: nothing to undo
    // One permit per command, with more than the few that turning off a single agent takes, so
    // that the change can run to its end.
    release.release(10);
    ASSERT_TRUE(waitUntil([&] { return h.store.notice() == s("Turned off a."); }));
    EXPECT_EQ(h.store.changes().size(), 1);
    // The file began as text that doesn't decode, so a successful decode shows that it was
    // replaced. The single entry is the change to a, and b left none.
    ASSERT_TRUE(waitUntil([&] { return StartupJournal::decode(contents(h.journalURL())).has_value(); }));
    EXPECT_EQ(StartupJournal::decode(contents(h.journalURL()))->size(), 1);
    h.store.stopLoading();
    // Permits for any command still waiting in the runner, so that no worker stays blocked on a
    // semaphore that goes away with the test.
    release.release(100);
}

TEST_F(StartupChangesTest, RevealShowsThePlistElseTheProgram)
{
    ChangeHome h;
    QStringList shown;
    h.store.dependencies().reveal = [&](const QStringList& paths) { shown += paths; };
    put(h.agent("a.plist"), changePlist(s("a")));
    h.loginItems = {{s("Notes"), s("/Applications/Notes.app"), false}};
    h.store.open();
    h.store.loadLoginItems();
    h.store.reveal(h.agent("a.plist"));
    h.store.reveal(s("login:/Applications/Notes.app"));
    // Neither this row nor an id without a row has a file to show, so both calls pass without
    // reaching the reveal callback. The expected list has just the two paths from above.
    h.store.reveal(s("cron"));
    h.store.reveal(s("no such row"));
    EXPECT_EQ(shown, (QStringList{h.agent("a.plist"), s("/Applications/Notes.app")}));
}
