#include "overview/HistoryStore.h"

#include "engine/StandInEngine.h"
#include "leftovers/PrivacyResetHistory.h"
#include "support/StuckPipe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTimeZone>

#include <atomic>
#include <limits>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Entry = SystemJunkHistoryEntry;
using Row = SystemJunkHistoryEntry::Row;
using Session = ZiveHistory::Session;
using Filter = HistoryStore::Filter;
using TestEnvironment::ScopedEnv;

using TestEnvironment::s;

using TestEnvironment::waitUntil;

// Polls with waitUntil instead of blocking on the future, so a load that never ends makes the test
// fail rather than hang. Callers assert the result, because checks on an unfinished load would
// read a store still in motion.
bool finish(const QFuture<void>& future)
{
    return waitUntil([&] { return future.isFinished(); });
}

// Keeps order and repeats, so one comparison covers both which sessions are there and how they are
// sorted.
QStringList commands(const QList<Session>& sessions)
{
    QStringList out;
    for (const Session& session : sessions)
        out << session.command;
    return out;
}

// Sets the common fields; groups, kind, left and deletions are set by the tests that need them.
// startedAt is taken as plain text and not checked, which lets a test pass "x" or "last week".
Entry record(const char* startedAt, double bytes = 0, qint64 trashed = 0, qint64 removed = 0, qint64 failed = 0)
{
    Entry entry;
    entry.startedAt = s(startedAt);
    entry.bytes = bytes;
    entry.trashed = trashed;
    entry.removed = removed;
    entry.failed = failed;
    return entry;
}

// A home with the program's history files.
struct Home {
    TestEnvironment::ThrowawayFolder dir;
    QString path() const { return dir.path(); }
    QString file(const char* name) const { return path() + "/Library/Application Support/Larkspan/" + name; }
    // Returns void because a fatal googletest assertion can only be used in such a function. A
    // failure ends this helper, not the calling test, which goes on with the failure recorded.
    void write(const char* name, const QList<Entry>& entries) const
    {
        QDir().mkpath(QFileInfo(file(name)).absolutePath());
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(*SystemJunkHistory::encode(entries));
    }
    // Takes the bytes as they are, for contents that encode would not produce.
    void writeRaw(const char* name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(file(name)).absolutePath());
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Goes through the real recorder, so the file has the format the store reads. The app "Mail"
    // comes back as the session "Reset permissions for Mail".
    void reset(const char* app, const QDateTime& at) const
    {
        ASSERT_TRUE(PrivacyResetHistory::record(s(app), at, PrivacyResetHistory::fileURL(path())));
    }
};

// The sessions stand oldest first, so a list merged newest first can be told from this one. Their
// times carry no zone, unlike the own records' times ending in Z, and both forms have to sort
// together.
ZiveHistory engineHistory()
{
    ZiveHistory history;
    history.logs.operations = s("~/.local/state/engine/operations.log");
    history.limit = 200;
    history.sessions = {{.command = "uninstall", .startedAt = "2026-12-10 17:45:21", .size = "812MB"},
                        {.command = "clean", .startedAt = "2026-12-14 09:12:03", .size = "2.4GB"}};
    return history;
}

struct Fake {
    Home home;
    // Atomic because a load may call the engine function on another thread while the test reads
    // the count.
    std::atomic_int engineRuns = 0;
    // Looked at on each engine call, so a test can let one load succeed and make the next one fail
    // on the same store.
    std::optional<ZiveCLIError> failure;
    bool fixture = false;
    QStringList revealed;

    // The lambdas capture this and read the fields when they are called, so changes made to the
    // Fake after the store is built still take effect.
    HistoryStore::System system()
    {
        HistoryStore::System sys;
        sys.engineHistory = [this]() -> Expected<ZiveHistory, ZiveCLIError> {
            // Counted before the failure is looked at, so failed runs count as well.
            ++engineRuns;
            if (failure)
                return unexpected(*failure);
            return engineHistory();
        };
        sys.fixtureHome = [this] { return fixture ? std::optional(home.path()) : std::nullopt; };
        sys.home = [this] { return home.path(); };
        sys.junkHistoryHome = [this] { return home.path(); };
        sys.reveal = [this](const QStringList& paths) { revealed += paths; };
        return sys;
    }
};

TEST(HistoryStoreTest, OwnRecordsBecomeSessionsByTheirRules)
{
    // The item count is trashed plus removed plus failed, here 4 + 2 + 1 = 7. The size text uses
    // decimal units, so 1,234,567 bytes become 1.2MB.
    Entry ordinary = record("2026-12-14T09:00:00Z", 1'234'567, 4, 2, 1);
    ordinary.groups = 7;
    // For an emptied Trash the count is removed plus left, 3 + 2 = 5, and left also becomes the
    // failed count. The 9 trashed and 8 failed are ignored, and would show in the result if they
    // were used.
    Entry emptied = record("2026-12-14T09:00:00Z", 5000, 9, 3, 8);
    emptied.kind = s("empty-trash");
    emptied.left = 2;
    emptied.bytesListed = 6000;
    // Without groups, a duplicates record's removed value is read as its number of groups: removed
    // 2 gives groups 2 and removed 0. The item count still includes it, 3 + 2 + 1 = 6. With groups
    // set, as in the next entry, removed keeps its meaning.
    Entry dupes = record("2026-12-14T09:00:00Z", 10, 3, 2, 1);
    Entry dupesWithGroups = dupes;
    dupesWithGroups.groups = 4;
    // A negative removed value gives 0 groups, while the item count stays plain arithmetic, 3 - 5
    // = -2. With failed at 0, failedTasks is left unset.
    Entry dupesNoRemoved = record("2026-12-14T09:00:00Z", 10, 3, -5, 0);
    // Adding these three numbers directly would overflow a signed 64-bit integer, which is
    // undefined behaviour, so the sum has to stop at the maximum.
    Entry huge = record("x", 0, std::numeric_limits<qint64>::max(), 5, std::numeric_limits<qint64>::max());
    // Only the freed bytes are held at zero: -2048 gives exactBytes 0, while the size text still
    // reads -2.0KB and the items come to -3 + 1 = -2.
    Entry negative = record("x", -2048, -3, 1, 0);

    struct Case {
        const char* name;
        Entry entry;
        // The command the caller passes for the file. A record of kind "empty-trash" overrides it,
        // so the expected session can carry another one.
        QString command;
        Session expected;
    };
    const QList<Case> cases = {
        {"ordinary", ordinary, "files",
         {.command = "files", .startedAt = "2026-12-14T09:00:00Z", .items = 7, .size = "1.2MB", .operationCount = 7,
          .failedTasks = 1, .actions = {.removed = 2, .trashed = 4, .failed = 1}, .groups = 7,
          .exactBytes = 1'234'567}},
        {"empty-trash from any file", emptied, "duplicates",
         {.command = "empty-trash", .startedAt = "2026-12-14T09:00:00Z", .items = 5, .size = "5.0KB",
          .operationCount = 5, .failedTasks = 2, .actions = {.removed = 3, .failed = 2}, .listedBytes = 6000,
          .exactBytes = 5000}},
        {"older duplicates record", dupes, "duplicates",
         {.command = "duplicates", .startedAt = "2026-12-14T09:00:00Z", .items = 6, .size = "10B",
          .operationCount = 6, .failedTasks = 1, .actions = {.removed = 0, .trashed = 3, .failed = 1}, .groups = 2,
          .exactBytes = 10}},
        {"duplicates with groups", dupesWithGroups, "duplicates",
         {.command = "duplicates", .startedAt = "2026-12-14T09:00:00Z", .items = 6, .size = "10B",
          .operationCount = 6, .failedTasks = 1, .actions = {.removed = 2, .trashed = 3, .failed = 1}, .groups = 4,
          .exactBytes = 10}},
        {"duplicates without removed", dupesNoRemoved, "duplicates",
         {.command = "duplicates", .startedAt = "2026-12-14T09:00:00Z", .items = -2, .size = "10B",
          .operationCount = -2, .actions = {.removed = 0, .trashed = 3}, .groups = 0, .exactBytes = 10}},
        {"sums stop at the largest value", huge, "clean",
         {.command = "clean", .startedAt = "x", .items = std::numeric_limits<qint64>::max(), .size = "0B",
          .operationCount = std::numeric_limits<qint64>::max(), .failedTasks = std::numeric_limits<qint64>::max(),
          .actions = {.removed = 5, .trashed = std::numeric_limits<qint64>::max(),
                      .failed = std::numeric_limits<qint64>::max()},
          .exactBytes = 0}},
        {"negative amounts free nothing", negative, "clean",
         {.command = "clean", .startedAt = "x", .items = -2, .size = "-2.0KB", .operationCount = -2,
          .actions = {.removed = 1, .trashed = -3}, .exactBytes = 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoryStore::session(c.entry, c.command), c.expected) << c.name;

    // The size text reads back in binary units as more; totals take the exact count.
    const Session exact = HistoryStore::session(ordinary, s("clean"));
    EXPECT_EQ(exact.bytes(), 1'234'567);
    ZiveHistory withExact;
    withExact.sessions = {exact};
    EXPECT_EQ(withExact.totalFreed(), 1'234'567);
    Session engine = exact;
    // Without the exact count, bytes() falls back on the size text and reads it in binary units:
    // 1.2MB gives 1,258,291.2, more than the 1,234,567 recorded.
    engine.exactBytes.reset();
    EXPECT_EQ(engine.bytes(), 1.2 * 1024 * 1024); // engine sessions keep the text's reading
}

TEST(HistoryStoreTest, MergingAddsDeletionsAndSortsNewestFirstStably)
{
    ZiveHistory engine;
    engine.logs.operations = s("/log");
    engine.limit = 200;
    // Older before newer, so the check without records can tell an untouched history from a sorted
    // one.
    engine.sessions = {{.command = "engine-b", .startedAt = "2026-12-13 10:00:00"},
                       {.command = "engine-a", .startedAt = "2026-12-14T10:00:00Z"}};
    engine.deletions = {{.timestamp = "2026-12-14T10:00:00Z", .path = "/engine"}};

    // No records: nothing changes, not even the order.
    EXPECT_EQ(HistoryStore::merging(engine, {}, s("clean")), engine);

    // Shares its instant with engine-a and sameAgain, so only a stable sort fixes their order. The
    // 1024 bytes tell it from sameAgain, which has the same command and time.
    Entry same = record("2026-12-14T10:00:00Z", 1024);
    same.deletions = {{"/a", 2048, "TRASH", "TRASHED"}, {"/landed", 1, "LANDED", "OK"}, {"/b", 512, "landed", "OK"}};
    // Not a date. Such a session sorts to the end, although this record is passed first.
    Entry undated = record("last week");
    Entry sameAgain = record("2026-12-14T10:00:00Z");
    const ZiveHistory merged = HistoryStore::merging(engine, {undated, same, sameAgain}, s("clean"));
    QStringList order;
    for (const Session& session : merged.sessions)
        order << session.command + ":" + session.startedAt;
    // Among equal times the engine's session comes before the own ones, and the own ones keep the
    // order they were passed in.
    EXPECT_EQ(order, (QStringList{"engine-a:2026-12-14T10:00:00Z", "clean:2026-12-14T10:00:00Z",
                                  "clean:2026-12-14T10:00:00Z", "engine-b:2026-12-13 10:00:00", "clean:last week"}));
    EXPECT_EQ(merged.sessions.at(1).exactBytes, 1024); // file order kept among equal dates
    ASSERT_EQ(merged.deletions.size(), 3);
    EXPECT_EQ(merged.deletions.at(0).path, s("/engine"));
    // The deletion takes its timestamp from the record's startedAt, and its size turns from bytes
    // into units of 1024: 2048 becomes 2.0.
    EXPECT_EQ(merged.deletions.at(1),
              (ZiveHistory::Deletion{"2026-12-14T10:00:00Z", "TRASH", "TRASHED", 2.0, "/a"}));
    EXPECT_EQ(merged.deletions.at(2).path, s("/b")); // only "LANDED" exactly is skipped
    EXPECT_EQ(merged.logs, engine.logs);
    EXPECT_EQ(merged.limit, 200);
}

TEST(HistoryStoreTest, FiltersKeepTheirCommands)
{
    // "Clean" and the bare "Reset permissions" are near misses. Commands are compared with their
    // case, and a reset needs the "for" and an app to count under uninstall.
    const QList<Session> sessions = {{.command = "clean"},           {.command = "empty-trash"},
                                     {.command = "uninstall"},       {.command = "Reset permissions for Mail"},
                                     {.command = "Clean"},           {.command = "Reset permissions"},
                                     {.command = "duplicates"}};
    struct Case {
        Filter filter;
        QStringList kept;
    };
    for (const Case& c : QList<Case>{
             {Filter::all, commands(sessions)},
             {Filter::clean, {"clean"}},
             {Filter::uninstall, {"uninstall", "Reset permissions for Mail"}}}) {
        QStringList kept;
        for (const Session& session : sessions)
            if (HistoryStore::keeps(c.filter, session))
                kept << session.command;
        EXPECT_EQ(kept, c.kept) << toString(c.filter).toStdString();
    }
    // The clean filter goes by the name "Junk", which is not its command. Names are matched with
    // their case, and an unknown one gives nullopt.
    EXPECT_EQ(historyFilterFromString(s("Junk")), Filter::clean);
    EXPECT_EQ(historyFilterFromString(s("junk")), std::nullopt);

    HistoryStore store(Fake().system());
    QSignalSpy changed(&store, &HistoryStore::filterChanged);
    store.setFilterName(s("Uninstall"));
    // An unknown name is ignored: the filter stays where it was and no signal goes out, which
    // leaves the count of changes at one.
    store.setFilterName(s("Everything"));
    EXPECT_EQ(store.filter(), Filter::uninstall);
    EXPECT_EQ(changed.size(), 1);
}

TEST(HistoryStoreTest, ALoadPublishesEveryStepThenReady)
{
    Fake fake;
    fake.home.write("system-junk-history.json", {record("2026-12-12T08:00:00Z", 100)});
    fake.home.write("duplicates-history.json", {record("2026-12-13T08:00:00Z", 10, 2, 0)});
    fake.home.reset("Mail", QDateTime(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC));
    HistoryStore store(fake.system());
    QList<int> sizes;
    QList<LoadPhase> phasesAtPublish;
    std::optional<ZiveHistory> first;
    // Copies what is needed at each signal, because the store's history and phase move on before
    // the test gets to look at them.
    QObject::connect(&store, &HistoryStore::historyChanged, [&] {
        sizes << int(store.history().sessions.size());
        phasesAtPublish << store.phase();
        if (!first)
            first = store.history();
    });
    const QFuture<void> load = store.load();
    // load sets this phase before it returns, so it can be checked without waiting.
    EXPECT_EQ(store.phase(), LoadPhase::scanning(s("Reading the operations log\u2026")));
    ASSERT_TRUE(finish(load));
    EXPECT_EQ(fake.engineRuns, 1);
    // The engine's history on its own first, then each own file in turn.
    EXPECT_EQ(sizes, (QList<int>{2, 3, 3, 3, 4, 5}));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, engineHistory());
    // A listener sees a busy phase at each publish; ready comes only after the last one.
    for (const LoadPhase& phase : phasesAtPublish)
        EXPECT_TRUE(phase.isBusy());
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_EQ(commands(store.history().sessions),
              (QStringList{"Reset permissions for Mail", "clean", "duplicates", "clean", "uninstall"}));
    EXPECT_EQ(store.history().logs.operations, s("~/.local/state/engine/operations.log"));

    store.revealLog();
    // The engine gives the path with a leading ~, which is expanded with the System's home and not
    // with the home of the user running the tests.
    EXPECT_EQ(fake.revealed, QStringList{fake.home.path() + "/.local/state/engine/operations.log"});

    store.setFilter(Filter::uninstall);
    // sessions() applies the filter to the history already loaded, so no new load is needed after
    // changing it.
    EXPECT_EQ(commands(store.sessions()), (QStringList{"Reset permissions for Mail", "uninstall"}));
    // A load never resets the filter.
    ASSERT_TRUE(finish(store.load()));
    EXPECT_EQ(store.filter(), Filter::uninstall);
}

TEST(HistoryStoreTest, EngineFailuresFallBackToOwnRecords)
{
    const ZiveCLIError failure = ZiveCLIError::notInstalled();

    // Nothing of our own: failed with the engine's text; the earlier history stays.
    {
        Fake fake;
        HistoryStore store(fake.system());
        ASSERT_TRUE(finish(store.load()));
        // A copy taken after a load that worked, to compare with the store once the next load has
        // failed.
        const ZiveHistory before = store.history();
        // If this were empty, the comparison at the end would also pass for a store that had been
        // cleared.
        ASSERT_FALSE(before.sessions.isEmpty());
        fake.failure = failure;
        QSignalSpy published(&store, &HistoryStore::historyChanged);
        ASSERT_TRUE(finish(store.load()));
        EXPECT_EQ(store.phase(), LoadPhase::failed(failure.description()));
        EXPECT_EQ(published.size(), 0);
        EXPECT_EQ(store.history(), before);
    }
    // One own record: ready, no log path to reveal.
    {
        Fake fake;
        fake.failure = failure;
        fake.home.write("startup-history.json", {record("2026-12-12T08:00:00Z")});
        // A number where startedAt should be text. The file contributes no session, and the load
        // still ends ready with the startup record.
        fake.home.writeRaw("big-forgotten-history.json", "[{\"startedAt\": 3}]");
        HistoryStore store(fake.system());
        QSignalSpy published(&store, &HistoryStore::historyChanged);
        ASSERT_TRUE(finish(store.load()));
        EXPECT_EQ(store.phase(), LoadPhase::ready());
        // One publish fewer than the six of a load whose engine answers.
        EXPECT_EQ(published.size(), 5);
        EXPECT_EQ(commands(store.history().sessions), QStringList{"startup"});
        store.revealLog();
        EXPECT_TRUE(fake.revealed.isEmpty());
    }
    // Only privacy resets: published once.
    {
        Fake fake;
        fake.failure = failure;
        fake.home.reset("Notes", QDateTime::currentDateTimeUtc());
        HistoryStore store(fake.system());
        QSignalSpy published(&store, &HistoryStore::historyChanged);
        ASSERT_TRUE(finish(store.load()));
        EXPECT_EQ(store.phase(), LoadPhase::ready());
        EXPECT_EQ(published.size(), 1);
        EXPECT_EQ(commands(store.history().sessions), QStringList{"Reset permissions for Notes"});
    }
}

TEST(HistoryStoreTest, FixtureModeRunsNoEngineAndNeverScans)
{
    Fake fake;
    fake.fixture = true;
    fake.home.write("system-junk-history.json", {record("2026-12-12T08:00:00Z", 100)});
    HistoryStore store(fake.system());
    QList<LoadPhase> phases;
    // Collects each phase change. The list has to hold ready alone, so a scanning phase on the way
    // would fail the comparison.
    QObject::connect(&store, &HistoryStore::phaseChanged, [&] { phases << store.phase(); });
    ASSERT_TRUE(finish(store.load()));
    EXPECT_EQ(fake.engineRuns, 0);
    EXPECT_EQ(phases, QList<LoadPhase>{LoadPhase::ready()});
    EXPECT_EQ(commands(store.history().sessions), QStringList{"clean"});
}

// History files are the program's, but anyone with the home can put
// something else in their place: a pipe would hold the load for ever, a link
// would have it read another file, a huge file would fill the memory. Only
// regular files within the cap are read; the others contribute nothing.
TEST(HistoryStoreTest, OnlyRegularHistoryFilesWithinTheCapAreRead)
{
    Fake fake;
    fake.fixture = true;
    // One pipe for each of the two readers, the junk history's and the reset history's. Opening a
    // pipe for reading waits until someone writes, so a reader that opens first and checks later
    // would be stuck.
    const QStringList pipes{fake.home.file("system-junk-history.json"),
                            PrivacyResetHistory::fileURL(fake.home.path())};
    for (const QString& pipe : pipes)
        StuckPipe::make(pipe);
    // A link to a history the program never wrote.
    const QString elsewhere = fake.home.path() + "/elsewhere.json";
    {
        QFile other(elsewhere);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(*SystemJunkHistory::encode({record("2026-12-11T08:00:00Z")}));
    }
    // The target is a valid history file, so a reader that followed the link would add a "startup"
    // session and fail the last comparison. Neither this call nor QFile::open creates folders, so
    // the support folder must already exist from making the pipes.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(fake.home.file("startup-history.json")).constData()),
              0);
    // Over the cap, as a sparse file: refused by its size, never read.
    {
        QFile huge(fake.home.file("big-forgotten-history.json"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte past the cap, the smallest size that has to be refused.
        ASSERT_TRUE(huge.resize(SystemJunkHistory::kReadLimit + 1));
    }
    // The one good file shows that the refused ones don't stop the rest of the load.
    fake.home.write("duplicates-history.json", {record("2026-12-12T08:00:00Z", 100, 2, 1)});

    HistoryStore::LoadResult result;
    const HistoryStore::System system = fake.system();
    // Calls compute directly instead of load, so that StuckPipe can watch it and report a reader
    // that doesn't return.
    ASSERT_TRUE(StuckPipe::readerReturns(pipes, [&] { result = HistoryStore::compute(system); }))
        << "the load waited on a pipe";
    EXPECT_EQ(result.phase, LoadPhase::ready());
    // last() needs a list that isn't empty, so this has to stop the test.
    ASSERT_FALSE(result.steps.isEmpty());
    EXPECT_EQ(commands(result.steps.last().sessions), QStringList{"duplicates"});

    const auto unreadable = SystemJunkHistoryError::Kind::unreadable;
    // compute doesn't tell why a file gave nothing, so the files are read again one by one to see
    // the kind of error.
    for (const QString& url : {pipes.first(), fake.home.file("startup-history.json"),
                               fake.home.file("big-forgotten-history.json")}) {
        const auto read = SystemJunkHistory::read(url);
        ASSERT_FALSE(read) << url.toStdString();
        EXPECT_EQ(read.error().kind, unreadable) << url.toStdString();
    }
}

// ---- Against the stand-in engine -------------------------------------------------

struct StandIn {
    // Has to stay above executable: members are initialised in the order they are declared, and
    // install needs this folder's path.
    TestEnvironment::ThrowawayFolder prefix;
    QString executable = StandInEngine::install(prefix.path());
    // With no well-known paths and a shell lookup of 1 ms, the override path is the way to an
    // engine, so one installed on the machine running the tests is not picked up.
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {}, .shellLookupLimit = 1ms, .killGrace = 200ms}};
    Home home;
    StandIn() { cli.setOverridePath(executable); }

    // Starts from the real system and replaces the engine and the homes. reveal stays the real
    // one, so tests on this system should not call revealLog. The limit is how long the engine may
    // take before it is stopped.
    HistoryStore::System system(std::chrono::milliseconds limit = 10s)
    {
        HistoryStore::System sys = HistoryStore::realSystem();
        sys.engineHistory = HistoryStore::engineHistoryFrom(cli, limit);
        sys.fixtureHome = [] { return std::nullopt; };
        sys.home = [this] { return home.path(); };
        sys.junkHistoryHome = [this] { return home.path(); };
        return sys;
    }
    // Each call makes a folder of its own, custom-1, then custom-2, so a new fixture can't change
    // one that a running engine still reads. It returns the folder, not the file, because that is
    // what STANDIN_FIXTURE expects.
    QString fixture(const QByteArray& history)
    {
        const QString folder = prefix.path() + "/custom-" + QString::number(++fixtures);
        StandInEngine::writeScript(folder + "/history.json", history);
        return folder;
    }
    int fixtures = 0;
};

TEST(HistoryStoreTest, StandInEngineAnswersAndEachFailureBranch)
{
    StandIn engine;
    const QString log = engine.prefix.path() + "/calls.log";
    ScopedEnv logging("STANDIN_LOG", log.toUtf8());
    {
        HistoryStore store(engine.system());
        ASSERT_TRUE(finish(store.load()));
        EXPECT_EQ(store.phase(), LoadPhase::ready());
        EXPECT_EQ(commands(store.history().sessions), (QStringList{"clean", "uninstall", "purge"}));
        EXPECT_EQ(store.history().deletions.size(), 3);
        // Pins the command line the store sends, including the limit of 200 sessions.
        EXPECT_TRUE(StandInEngine::readAll(log).startsWith("history --json --limit 200\t"));
    }
    struct Case {
        const char* name;
        QByteArray exitStatus;
        QByteArray stderrText;
        QByteArray history; // empty: the stand-in's own
        QString message;
    };
    // The engine's error text becomes the message unless it is empty or starts with the engine's
    // own name: "disk busy" is shown as it is, while "mo: disk busy" gives way to the text with
    // the exit code. With exit code 0, output that isn't a JSON object is reported as unreadable.
    const QList<Case> cases = {
        {"non-zero exit", "1", "", "", "The cleanup engine exited with code 1."},
        {"non-zero exit with its error", "2", "disk busy", "", "disk busy"},
        {"branded error", "2", "mo: disk busy", "", "The cleanup engine exited with code 2."},
        {"no JSON", "0", "", "nothing here", "Couldn\u2019t read the cleanup engine\u2019s output. It may have "
                                              "changed its format."},
        {"not an object", "0", "", "[1, 2]", "Couldn\u2019t read the cleanup engine\u2019s output. It may have "
                                             "changed its format."},
    };
    for (const Case& c : cases) {
        ScopedEnv exit("STANDIN_EXIT", c.exitStatus);
        ScopedEnv error("STANDIN_STDERR", c.stderrText);
        // Optional so that the variable is set only for cases with a history of their own, yet
        // lasts through the load. A ScopedEnv declared inside the if would end before the load
        // starts.
        std::optional<ScopedEnv> fixture;
        if (!c.history.isEmpty())
            fixture.emplace("STANDIN_FIXTURE", engine.fixture(c.history).toUtf8());
        // The home holds no own records in this test, so a failure of the engine shows as failed
        // instead of being covered by them.
        HistoryStore store(engine.system());
        ASSERT_TRUE(finish(store.load()));
        EXPECT_EQ(store.phase(), LoadPhase::failed(c.message)) << c.name;
    }
    {
        // The engine would sleep for 5 seconds, far beyond the 300 ms it is given, so the limit is
        // what ends this load.
        ScopedEnv sleep("STANDIN_SLEEP", "5");
        HistoryStore store(engine.system(300ms));
        ASSERT_TRUE(finish(store.load()));
        EXPECT_EQ(store.phase(), LoadPhase::failed(s("The cleanup engine took too long and was stopped.")));
    }
    {
        // An engine that cannot be started.
        engine.cli.setOverridePath(
            StandInEngine::writeScript(engine.prefix.path() + "/broken/mo", "#!/nonexistent/interpreter\n"));
        HistoryStore store(engine.system());
        ASSERT_TRUE(finish(store.load()));
        ASSERT_TRUE(store.phase().isFailed());
        // Only the beginning is compared, so the rest of the message is free to vary.
        EXPECT_TRUE(store.phase().message().startsWith(s("Couldn\u2019t start the cleanup engine")))
            << store.phase().message().toStdString();
    }
    {
        // Without an override, with no well-known paths in the setup and with a shell that doesn't
        // exist, each way of finding an engine is closed.
        engine.cli.setOverridePath(std::nullopt);
        ScopedEnv shell("SHELL", "/nonexistent/shell");
        HistoryStore store(engine.system());
        ASSERT_TRUE(finish(store.load()));
        EXPECT_EQ(store.phase(), LoadPhase::failed(s("The cleanup engine isn\u2019t installed.")));
        engine.cli.setOverridePath(engine.executable);
    }
}

TEST(HistoryStoreTest, ASlowEarlierLoadNeverOverwritesALaterOne)
{
    StandIn engine;
    const QString log = engine.prefix.path() + "/calls.log";
    ScopedEnv logging("STANDIN_LOG", log.toUtf8());
    HistoryStore store(engine.system());
    QList<QStringList> published;
    // Records each publish and not just the end state, so a stale step that a later one replaced
    // would still be found.
    QObject::connect(&store, &HistoryStore::historyChanged,
                     [&] { published << commands(store.history().sessions); });

    // Declared outside the block because the load has to outlive the two variables that slow it
    // down.
    QFuture<void> slow;
    {
        // These variables must reach the slow engine and not the fast one. The wait at the end of
        // the block keeps them set until the slow engine has started, and the fast load begins
        // after they are gone.
        ScopedEnv sleep("STANDIN_SLEEP", "1");
        ScopedEnv fixture("STANDIN_FIXTURE",
                          engine.fixture("{\"sessions\": [{\"command\": \"stale\", \"started_at\": "
                                         "\"2026-12-01 10:00:00\"}]}")
                              .toUtf8());
        slow = store.load();
        // The slow engine has started (it logs before it sleeps).
        ASSERT_TRUE(waitUntil([&] { return !StandInEngine::readAll(log).isEmpty(); }));
    }
    const QFuture<void> fast = store.load();
    ASSERT_TRUE(finish(fast));
    // Confirms that the loads really overlapped. If the slow one had ended first, the checks below
    // would prove nothing.
    EXPECT_FALSE(slow.isFinished());
    // Lets the slow result arrive before the checks, since that is the moment when it could
    // replace the newer history.
    ASSERT_TRUE(finish(slow));
    // Both loads are counted, the one whose result is dropped included.
    EXPECT_EQ(store.loadCount(), 2);
    EXPECT_EQ(commands(store.history().sessions), (QStringList{"clean", "uninstall", "purge"}));
    for (const QStringList& step : published)
        EXPECT_FALSE(step.contains("stale"));
    EXPECT_EQ(store.phase(), LoadPhase::ready());
}

} // namespace

namespace {

// The demo home's own records read back as History shows them.
TEST(HistoryStoreTest, TheDemoHomesRecordsLoadInFixtureMode)
{
    Fake fake;
    fake.fixture = true;
    // execute waits for the script to end, so the records are in place before the load. Anything
    // but exit code 0 stops the test here.
    ASSERT_EQ(QProcess::execute(s("/bin/bash"), {TestEnvironment::sourceDir() + "/tools/demo-home/history-records.sh",
                                                 fake.home.path()}),
              0);
    HistoryStore store(fake.system());
    ASSERT_TRUE(finish(store.load()));
    EXPECT_EQ(store.phase(), LoadPhase::ready());
    EXPECT_EQ(fake.engineRuns, 0);
    EXPECT_EQ(commands(store.history().sessions),
              (QStringList{"empty-trash", "clean", "Reset permissions for Example", "duplicates"}));
    // The sessions are sorted newest first, which puts the duplicates record last, at index 3.
    const Session& moved = store.history().sessions.at(3);
    EXPECT_EQ(moved.actions.trashed, 2);
    EXPECT_EQ(moved.groups, 1);
    // No engine ran, so all ten deletions come from the records the script wrote.
    EXPECT_EQ(store.history().deletions.size(), 10);
}

} // namespace
