/*
 * Tests moving files to the Trash: the texts, single moves, batches and the reveal in the file
 * manager. Moves run either under a fixture home named by LARKSPAN_FIXTURE_HOME, where items land
 * in that home's .Trash, or on the real route, where XDG_DATA_HOME decides the Trash folder.
 * Runtime chooses between the two and resets LarkspanRuntime around the test, because the moved
 * flag and the set of forced failures are shared by the whole process. Batches hand back a future,
 * which await drives by running the event loop.
 */
#include "platform/FileManagerReveal.h"
#include "platform/GuiThread.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/trash/TrashLeaveReason.h"
#include "system/trash/TrashService.h"

#include "system/PathFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using TestEnvironment::ScopedEnv;

using PathFixtures::touchOrFail;

// Polls instead of blocking, so that work queued to this thread can still run while the future is
// pending. There is no time limit: a future that never finishes hangs the test.
template <typename T>
T await(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

// A fresh switchboard, and a fixture home when one is asked for.
struct Runtime {
    // Has to stay above root, which is initialised from it.
    TestEnvironment::ThrowawayFolder dir{PathFixtures::unitTestFolderTemplate("trash-service")};
    // Links in the folder's path are resolved here, so expected paths built from root can be
    // compared as text with the resolved landing paths.
    QString root = QDir(dir.path()).canonicalPath();
    // Null on the real route. Being declared last it is destroyed first, while the folder still
    // exists.
    std::unique_ptr<ScopedEnv> fixture;

    explicit Runtime(bool fixtureMode)
    {
        LarkspanRuntime::resetForTesting();
        if (fixtureMode)
            fixture = std::make_unique<ScopedEnv>("LARKSPAN_FIXTURE_HOME", (root + "/home").toUtf8());
    }
    // The destructor body runs before the members go, so this reset happens while the fixture
    // variable is still set.
    ~Runtime() { LarkspanRuntime::resetForTesting(); }
    QString home() const { return root + "/home"; }
};

// The text has two forms. With no failures it gives the count and the size in decimal units, so
// 1234 bytes read 1.2 KB; with a failure it gives moved out of moved plus failed and drops the
// size.
TEST(TrashOutcome, SummaryTexts)
{
    EXPECT_EQ(TrashOutcome{}.summary(), QStringLiteral("Moved 0 items to the Trash \u2014 0\u00a0B reclaimed."));
    EXPECT_EQ((TrashOutcome{{"/a", "/b"}, {}, 1234}.summary()),
              QStringLiteral("Moved 2 items to the Trash \u2014 1.2\u00a0KB reclaimed."));
    EXPECT_TRUE((TrashOutcome{{"/a"}, {}, 5e6}.summary()).startsWith(QStringLiteral("Moved 1 item to the Trash \u2014 ")));
    EXPECT_TRUE((TrashOutcome{{"/a"}, {}, 5e6}.summary()).endsWith(QStringLiteral(" reclaimed.")));
    // One moved and one failed make "1 of 2"; the 10 bytes are not mentioned.
    EXPECT_EQ((TrashOutcome{{"/a"}, {{"/b", "no"}}, 10}.summary()),
              QStringLiteral("Moved 1 of 2 items to the Trash. 1 couldn\u2019t be moved."));
    // The noun follows the "of" form and stays plural even for a total of one.
    EXPECT_EQ((TrashOutcome{{}, {{"/b", "no"}}, 0}.summary()),
              QStringLiteral("Moved 0 of 1 items to the Trash. 1 couldn\u2019t be moved."));
}

TEST(TrashLeaveReason, TextsAndParsing)
{
    EXPECT_EQ(toString(TrashLeaveReason::couldntDelete), QStringLiteral("couldn't be deleted"));
    EXPECT_EQ(toString(TrashLeaveReason::notReached), QStringLiteral("not reached because the app quit"));
    EXPECT_EQ(trashLeaveReasonFromString("couldn't be deleted"), TrashLeaveReason::couldntDelete);
    EXPECT_EQ(trashLeaveReasonFromString("refused by guard"), TrashLeaveReason::refusedByGuard);
    // Parsing wants the exact text: a capital letter, a curly apostrophe or the enumerator's own
    // name gives no reason at all.
    EXPECT_EQ(trashLeaveReasonFromString("Couldn't be deleted"), std::nullopt);
    EXPECT_EQ(trashLeaveReasonFromString("couldn\u2019t be deleted"), std::nullopt);
    EXPECT_EQ(trashLeaveReasonFromString("inUse"), std::nullopt);
    const TrashLeft left{"x", TrashLeaveReason::inUse, "/t/x", 12};
    EXPECT_EQ(left, (TrashLeft{"x", TrashLeaveReason::inUse, "/t/x", 12}));
    // Equality covers the last number too: 12 against 13 is enough to differ.
    EXPECT_NE(left, (TrashLeft{"x", TrashLeaveReason::inUse, "/t/x", 13}));
}

TEST(TrashService, FixtureModeMovesIntoTheFixtureTrashAndSetsTheFlag)
{
    Runtime rt(true);
    touchOrFail(rt.home() + "/Library/Caches/app/a.bin");
    EXPECT_FALSE(LarkspanRuntime::movedToTrash());
    const auto landing = TrashService::move(rt.home() + "/Library/Caches/app/a.bin");
    ASSERT_TRUE(landing) << qPrintable(landing.error().description());
    EXPECT_EQ(QFileInfo(*landing).absolutePath(), rt.home() + "/.Trash");
    EXPECT_TRUE(LarkspanRuntime::movedToTrash());

    // Nothing was created at this path, yet the answer is protectedItem and not fileSystem, so
    // protection is judged before the file's absence shows.
    const auto refused = TrashService::move(rt.home() + "/Documents/x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, TrashMoveError::Kind::protectedItem);
}

// Files the user picked in a personal folder move on the user-chosen route
// only; what no route may take stays on both.
TEST(TrashService, TheUserChosenRouteTakesPersonalFilesAndNothingElse)
{
    Runtime rt(true);
    const QByteArray base = QFile::encodeName(rt.home());
    for (const QString& relative : {QString("Documents/report.pdf"), QString("Movies/cut.mov"),
                                    QString("Downloads/notes.txt"), QString("Desktop/site.zip"),
                                    QString(".Trash/earlier.bin"), QString("Elsewhere/x.bin")})
        touchOrFail(rt.home() + "/" + relative);
    // Gives Elsewhere/x.bin a second name inside Documents, used by a refusal row below.
    ASSERT_TRUE(QFile::link(rt.home() + "/Elsewhere", rt.home() + "/Documents/linked"));
    TestEnvironment::ThrowawayFolder outside(PathFixtures::unitTestFolderTemplate("trash-outside"));
    touchOrFail(outside.path() + "/stranger.bin");

    for (const QByteArray relative : {"Documents/report.pdf", "Movies/cut.mov", "Downloads/notes.txt"}) {
        const QByteArray path = base + "/" + relative;
        // The default route goes first and has to leave the file in place, or the user-chosen move
        // after it would have nothing to take.
        const auto cleaning = TrashService::moveNative(path);
        ASSERT_FALSE(cleaning) << relative.constData();
        EXPECT_EQ(cleaning.error().kind, TrashMoveError::Kind::protectedItem);
        const auto chosen = TrashService::moveNative(path, std::nullopt, TrashRoute::userChosen);
        ASSERT_TRUE(chosen) << relative.constData() << qPrintable(chosen.error().description());
        // Just the folder is checked, not the name the item gets there.
        EXPECT_TRUE(chosen->startsWith(QByteArray(base + "/.Trash/"))) << chosen->constData();
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(path)));
    }
    // What the user-chosen route still turns down, with the kind it reports: the Trash and its
    // contents and a path that runs through a link are protected, the home itself and a file
    // beyond it count as outside the fixture, and a path with ".." is a file system error.
    const struct {
        QByteArray path;
        TrashMoveError::Kind kind;
    } refusals[] = {
        {base + "/.Trash/earlier.bin", TrashMoveError::Kind::protectedItem},
        {base + "/.Trash", TrashMoveError::Kind::protectedItem},
        {base + "/Documents/linked/x.bin", TrashMoveError::Kind::protectedItem},
        {base, TrashMoveError::Kind::outsideFixture},
        {QFile::encodeName(outside.path()) + "/stranger.bin", TrashMoveError::Kind::outsideFixture},
        {base + "/Documents/../Elsewhere/x.bin", TrashMoveError::Kind::fileSystem},
    };
    for (const auto& refused : refusals) {
        const auto moved = TrashService::moveNative(refused.path, std::nullopt, TrashRoute::userChosen);
        ASSERT_FALSE(moved) << refused.path.constData();
        EXPECT_EQ(moved.error().kind, refused.kind) << refused.path.constData();
    }
    EXPECT_TRUE(QFileInfo::exists(rt.home() + "/.Trash/earlier.bin"));
    // Two rows aimed at this file, one through the link and one through "..", so its survival
    // covers both.
    EXPECT_TRUE(QFileInfo::exists(rt.home() + "/Elsewhere/x.bin"));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/stranger.bin"));
    // The desktop file went nowhere: only the files asked for moved.
    EXPECT_TRUE(QFileInfo::exists(rt.home() + "/Desktop/site.zip"));
}

TEST(TrashService, TheTestRefusalSetWinsEvenInFixtureMode)
{
    Runtime rt(true);
    const QString path = rt.home() + "/Library/Caches/app/a.bin";
    touchOrFail(path);
    // The same file would move without this entry, as the last line of the test shows with a
    // different spelling.
    LarkspanRuntime::setTrashFailures({path});
    const auto result = TrashService::move(path);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, TrashMoveError::Kind::refused);
    EXPECT_EQ(result.error().description(), QStringLiteral("Couldn\u2019t move this to the Trash."));
    EXPECT_TRUE(QFileInfo::exists(path));
    // A refused move must not raise the flag.
    EXPECT_FALSE(LarkspanRuntime::movedToTrash());
    // Compared as text: another spelling of the same path is not in the set.
    EXPECT_TRUE(TrashService::move(rt.home() + "//Library/Caches/app/a.bin"));
}

TEST(TrashService, TheRealRouteLandsInTheFreedesktopTrashOfATemporaryHome)
{
    Runtime rt(false);
    // Puts the home Trash at data/Trash under the test's own folder, so the user's Trash is not
    // involved.
    ScopedEnv data("XDG_DATA_HOME", (rt.root + "/data").toUtf8());
    const QString item = rt.root + "/work/report.txt";
    touchOrFail(item, "report");
    const auto landing = TrashService::move(item);
    ASSERT_TRUE(landing) << qPrintable(landing.error().description());
    EXPECT_EQ(QFileInfo(*landing).absolutePath(), rt.root + "/data/Trash/files");
    // The freedesktop layout pairs files/NAME with info/NAME.trashinfo. The name comes from the
    // landing path because an item may be renamed on arrival.
    EXPECT_TRUE(QFileInfo::exists(rt.root + "/data/Trash/info/" + QFileInfo(*landing).fileName() + ".trashinfo"));
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_TRUE(LarkspanRuntime::movedToTrash());

    // The first move took the file away, so the same path now fails as missing.
    const auto missing = TrashService::move(item);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, TrashMoveError::Kind::fileSystem);
}

TEST(TrashService, UnitTestsNeverTouchRealFilesOrTheRealTrash)
{
    Runtime rt(false);
    // The temporary folder is narrowed to one subfolder of a folder in the
    // test home, so the places below stand outside both folders a test may
    // use (the temporary one and the unit-test one) wherever TMPDIR, the
    // build tree and the system's /tmp lie.
    TestEnvironment::ThrowawayFolder place(TestEnvironment::home() + "/trash-service-XXXXXX");
    const QString root = QDir(place.path()).canonicalPath();
    const QString temporary = root + "/tmp";
    QDir().mkpath(temporary);
    // From here on, root itself lies outside the temporary folder, while root/tmp is the temporary
    // folder.
    ScopedEnv tmp("TMPDIR", temporary.toUtf8());

    // An item outside the temporary folder.
    const QString outside = root + "/trash-service-probe.txt";
    touchOrFail(outside);
    const auto refused = TrashService::move(outside);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, TrashMoveError::Kind::testRefused);
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A temporary item, but a Trash that is not temporary.
    ScopedEnv data("XDG_DATA_HOME", (root + "/data").toUtf8());
    touchOrFail(temporary + "/item");
    // The item alone would be acceptable; the Trash at root/data, outside the temporary folder, is
    // what causes the refusal.
    EXPECT_EQ(TrashService::move(temporary + "/item").error().kind, TrashMoveError::Kind::testRefused);
    EXPECT_TRUE(QFileInfo::exists(temporary + "/item"));
    // The refusal comes before the Trash folder is created.
    EXPECT_FALSE(QFileInfo::exists(root + "/data/Trash"));
    EXPECT_FALSE(LarkspanRuntime::movedToTrash());

    // The unit-test folder serves wherever the temporary folder is.
    ScopedEnv testData("XDG_DATA_HOME", (rt.root + "/data").toUtf8());
    touchOrFail(rt.root + "/work/item");
    const auto moved = TrashService::move(rt.root + "/work/item");
    ASSERT_TRUE(moved) << qPrintable(moved.error().description());
    EXPECT_EQ(QFileInfo(*moved).absolutePath(), rt.root + "/data/Trash/files");
}

TEST(TrashService, BatchMovesInOrderWithProgress)
{
    Runtime rt(true);
    const QString a = rt.home() + "/Library/Caches/app/a";
    // Never created, so it stands for a path that vanished before the batch reached it.
    const QString gone = rt.home() + "/Library/Caches/app/gone";
    const QString b = rt.home() + "/Library/Caches/app/b";
    touchOrFail(a);
    touchOrFail(b);
    QObject context;
    QList<double> seen;
    // The missing path counts neither as moved nor as failed, and its 99 bytes are left out: 1000
    // + 234 = 1234.
    const TrashOutcome outcome = await(TrashService::trash({a, gone, b}, {{a, 1000}, {b, 234}, {gone, 99}},
                                                          [&](double f) { seen << f; }, &context));
    EXPECT_EQ(outcome.moved, (QStringList{a, b}));
    EXPECT_TRUE(outcome.failed.isEmpty());
    EXPECT_EQ(outcome.bytes, 1234);
    // Progress is reported once per path, the missing one included, as paths done over paths
    // given. The doubles are compared exactly.
    EXPECT_EQ(seen, (QList<double>{1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_EQ(outcome.summary(), QStringLiteral("Moved 2 items to the Trash \u2014 1.2\u00a0KB reclaimed."));

    seen.clear();
    // An empty batch finishes with a default outcome and no progress call, so nothing is divided
    // by zero paths.
    const TrashOutcome empty = await(TrashService::trash({}, {}, [&](double f) { seen << f; }, &context));
    EXPECT_EQ(empty, TrashOutcome{});
    EXPECT_TRUE(seen.isEmpty());

    const QString c = rt.home() + "/Library/Caches/app/c";
    const QString refused = rt.home() + "/Documents/kept";
    touchOrFail(c);
    touchOrFail(refused);
    // A refusal does not stop or fail the batch; it is listed with its path, and the bytes count
    // what moved. The progress callback may be empty.
    const TrashOutcome mixed = await(TrashService::trash({c, refused}, {{c, 5}}, {}, &context));
    EXPECT_EQ(mixed.moved, QStringList{c});
    ASSERT_EQ(mixed.failed.size(), 1);
    EXPECT_EQ(mixed.failed.first().first, refused);
    EXPECT_EQ(mixed.bytes, 5);
    EXPECT_EQ(mixed.summary(), QStringLiteral("Moved 1 of 2 items to the Trash. 1 couldn\u2019t be moved."));
    EXPECT_TRUE(QFileInfo::exists(refused));

    // The caller's last word, asked on the moving thread just before each
    // path that is still there: what it turns down stays.
    const QString d = rt.home() + "/Library/Caches/app/d";
    const QString e = rt.home() + "/Library/Caches/app/e";
    touchOrFail(d);
    touchOrFail(e);
    // The callback writes these from another thread; they are read after await has returned, when
    // the batch is over.
    QStringList asked;
    bool onGuiThread = false;
    const TrashOutcome judged = await(TrashService::trash(
        {d, gone, e}, {{d, 7}, {e, 8}}, {}, &context, {}, [&](const QString& path) {
            asked << path;
            // Latches, so one call on the GUI thread is enough to fail the check below.
            onGuiThread = onGuiThread || GuiThread::isCurrent();
            return path != d;
        }));
    // The missing path is skipped without being asked about.
    EXPECT_EQ(asked, (QStringList{d, e}));
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(judged.moved, QStringList{e});
    // An item the callback turns down is reported as failed, not dropped silently.
    ASSERT_EQ(judged.failed.size(), 1);
    EXPECT_EQ(judged.failed.first().first, d);
    EXPECT_EQ(judged.bytes, 8);
    EXPECT_TRUE(QFileInfo::exists(d));
}

TEST(TrashService, RevealDoesNothingUnderUnitTests)
{
    // Neither call may reach the file manager here; both return at once.
    QStringList reached;
    // The hook holds a reference to a local list, so it has to be cleared before the test returns.
    FileManagerReveal::setRevealHook([&](const QStringList& paths) { reached += paths; });
    TrashService::reveal({"", ""});
    // An existing folder, so the silence cannot be put down to empty paths.
    TrashService::reveal({QDir::tempPath()});
    EXPECT_TRUE(reached.isEmpty()) << reached.join(' ').toStdString();
    // The hook itself sees a reveal that is let through.
    FileManagerReveal::reveal({QDir::tempPath()});
    FileManagerReveal::setRevealHook({});
    EXPECT_EQ(reached, QStringList{QDir::tempPath()});
}

} // namespace
