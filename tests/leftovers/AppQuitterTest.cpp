#include "LeftoverTestSupport.h"

#include "leftovers/AppQuitter.h"
#include "platform/ProcessSignal.h"
#include "support/ProgramInBundle.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>

using namespace LeftoverTestSupport;
using Record = AppQuitter::RunningApplicationRecord;

namespace {

// What a fake application sleeps: longer than any run of a test, so one the
// code must leave alone is still running at the end on a loaded machine (its
// destructor ends it).
const QString kLongSleep = QStringLiteral("3600");

using FakeApp = ProgramInBundle;

// Reaps the fake application in the background while a quit waits for it.
bool quitAndReap(FakeApp& app, QFuture<bool> future)
{
    while (!future.isFinished()) {
        app.alive();
        QThread::msleep(5);
    }
    return future.result();
}

// Long enough for a loaded machine to see a quitting program gone.
const AppQuitter::Timing kShort{TestEnvironment::patience(), std::chrono::milliseconds(20)};

} // namespace

class QuitterTest : public LeftoverTest {
protected:
    TempHome home;
};

TEST_F(QuitterTest, ProtectedTargets)
{
    makeBundle(home("Applications/Safari.app"), s("com.apple.Safari"));
    makeBundle(home("Applications/Plain.app"), s("com.vendor.plain"));
    const struct { QString id; QString path; bool isProtected; } cases[] = {
        {AppQuitter::larkSpanBundleID().toUpper(), {}, true},
        {s(" com.apple.mail\n"), {}, true},
        {s("group.com.apple.notes"), {}, true},
        {s("com.vendor.plain"), {}, false},
        {{}, s("/System/Applications/Foo.app"), true},
        {{}, s("/Applications/../System/Foo.app"), true},
        {{}, home("Applications/Safari.app"), true},
        {{}, home("Applications/Plain.app"), false},
        {{}, home("Applications/Missing.app"), false},
        {{}, {}, false},
        // Programs and helpers inside bundles, as running records name them here.
        {{}, home("Applications/Safari.app/Contents/MacOS/Safari"), true},
        {{}, home("Applications/Plain.app/Contents/MacOS/plain"), false},
        {{}, home("Applications/Plain.app/Contents/Library/Mail.app/Contents/MacOS/Mail"), true},
        {{}, home("Applications/Plain.app/Contents/Library/Mail.app"), true},
        {{}, home("Applications/Safari.app/Contents/Helpers/Plain.app/Contents/MacOS/x"), true},
    };
    makeBundle(home("Applications/Plain.app/Contents/Library/Mail.app"), s("com.apple.mail"));
    makeBundle(home("Applications/Safari.app/Contents/Helpers/Plain.app"), s("com.vendor.helper"));
    for (const auto& c : cases)
        EXPECT_EQ(AppQuitter::isProtected(c.id, c.path), c.isProtected) << c.id.toStdString() << c.path.toStdString();
}

TEST_F(QuitterTest, ChoosingRecordsToQuit)
{
    const QList<Record> records = {
        {10, s("com.vendor.app"), s("/Applications/App.app")},
        {11, s("COM.VENDOR.APP"), std::nullopt},
        {12, std::nullopt, s("/Applications/Tools/Tool.app/Contents/MacOS/Tool")},
        {13, s("com.apple.finder"), s("/Applications/Tools/Finder.app")},
        {14, std::nullopt, s("/System/Applications/Tools/X.app")},
        {15, std::nullopt, s("/Applications")},
        {99, s("com.vendor.app"), s("/Applications/App.app")},
    };
    const auto chosen = AppQuitter::matchingApplications(records, 99, {s("com.vendor.app")},
                                                         {s("/Applications/Tools/"), s("")});
    QList<qint32> pids;
    for (const auto& record : chosen)
        pids.append(record.processIdentifier);
    EXPECT_EQ(pids, (QList<qint32>{10, 12}));
    // A target inside an application does not choose it.
    EXPECT_TRUE(AppQuitter::matchingApplications(records, 99, {}, {s("/Applications/App.app/Contents")}).isEmpty());
}

TEST_F(QuitterTest, GracefulQuitOfARealProcess)
{
    FakeApp app(home("Applications/Foo.app"), s("/bin/sleep"), {kLongSleep});
    ASSERT_TRUE(app.waitUntilListed());
    EXPECT_TRUE(AppQuitter::isRunning(QString(), app.bundle()));
    EXPECT_TRUE(AppQuitter::isRunning(QString(), app.bundle() + s("/Contents/MacOS/Foo/extra")));
    EXPECT_FALSE(AppQuitter::isRunning(QString(), home("Applications/Fo.app")));

    // Without force, true means the polite request ended it within the limit.
    EXPECT_TRUE(quitAndReap(app, AppQuitter::quit(QString(), app.bundle(), false, kShort)));
    EXPECT_FALSE(app.alive());
}

TEST_F(QuitterTest, IgnoredTerminateThenForce)
{
    const QString ready = home("ready");
    FakeApp app(home("Applications/Stubborn.app"), s("/bin/bash"),
                {s("-c"), s("trap '' TERM; : > '%1'; while :; do sleep 0.05; done").arg(ready)});
    ASSERT_TRUE(app.waitUntilListed());
    ASSERT_TRUE(TestEnvironment::pollUntil([&] { return QFile::exists(ready); }));

    const AppQuitter::Timing brief{std::chrono::milliseconds(300), std::chrono::milliseconds(20)};
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(quitAndReap(app, AppQuitter::quit(QString(), app.bundle(), false, brief)));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(app.alive());
    EXPECT_TRUE(quitAndReap(app, AppQuitter::quit(QString(), app.bundle(), true, kShort)));
    EXPECT_FALSE(app.alive());
}

// A quit is answered done only once nothing of its target runs: not while
// the program asked is still on its way out when the wait ends, nor when it
// has gone but left another program of the bundle running.
TEST_F(QuitterTest, AQuitIsDoneOnlyWhenNothingOfTheTargetRuns)
{
    {
        SCOPED_TRACE("slower to quit than the wait");
        const AppQuitter::Timing brief{std::chrono::milliseconds(300), std::chrono::milliseconds(20)};
        const QString ready = home("slow-ready");
        const QString go = home("slow-go");
        FakeApp app(home("Applications/Slow.app"), s("/bin/bash"),
                    {s("-c"), s("trap 'until [ -e \"%1\" ]; do sleep 0.05; done; exit 0' TERM; : > '%2'; "
                                "while :; do sleep 0.05; done")
                                  .arg(go, ready)});
        ASSERT_TRUE(app.waitUntilListed());
        ASSERT_TRUE(TestEnvironment::pollUntil([&] { return QFile::exists(ready); }));
        EXPECT_FALSE(quitAndReap(app, AppQuitter::quit(QString(), app.bundle(), false, brief)));
        EXPECT_TRUE(app.alive());
        // Once let go, it ends by itself.
        QFile(go).open(QIODevice::WriteOnly);
        EXPECT_TRUE(TestEnvironment::pollUntil([&] { return !app.alive(); }));
    }
    {
        SCOPED_TRACE("gone, with another program of the bundle started");
        const QString ready = home("parent-ready");
        const QString child = home("Applications/Parent.app/Contents/MacOS/Child");
        // The parent leaves only once its child runs the bundle's program.
        FakeApp app(home("Applications/Parent.app"), s("/bin/bash"),
                    {s("-c"), s("trap '\"%1\" %2 & c=$!; until [ \"$(readlink /proc/$c/exe)\" = \"%1\" ]; "
                                "do sleep 0.01; done; exit 0' TERM; : > '%3'; while :; do sleep 0.05; done")
                                  .arg(child, kLongSleep, ready)});
        ASSERT_TRUE(QFile::copy(s("/bin/sleep"), child));
        QFile(child).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(app.waitUntilListed());
        ASSERT_TRUE(TestEnvironment::pollUntil([&] { return QFile::exists(ready); }));
        // Asked only while something of the target runs: once the parent has
        // ended, that is the child, and the wait ends there, however slow
        // the machine is.
        const pid_t parent = app.pid();
        const AppQuitter::Timing untilTheParentHasGone{
            TestEnvironment::patience(), std::chrono::milliseconds(20),
            [parent](const QStringList&, const QStringList&) { return ProcessSignal::executableOf(parent).isEmpty(); }};
        EXPECT_FALSE(quitAndReap(app, AppQuitter::quit(QString(), app.bundle(), false, untilTheParentHasGone)));
        EXPECT_FALSE(app.alive());
        EXPECT_TRUE(AppQuitter::isRunning(QString(), app.bundle()));
        // Forced, the program left behind goes too.
        EXPECT_TRUE(AppQuitter::quit(QString(), app.bundle(), true, kShort).result());
    }
}

TEST_F(QuitterTest, RefusedTargetsAreNeverSignalled)
{
    FakeApp folderApp(home("Apps/Kept.app"), s("/bin/sleep"), {kLongSleep});
    makeBundle(home("Apps2/Mail.app"), s("com.apple.mail"));
    FakeApp apple(home("Apps2/Mail.app"), s("/bin/sleep"), {kLongSleep});
    ASSERT_TRUE(folderApp.waitUntilListed());
    ASSERT_TRUE(apple.waitUntilListed());

    // A folder is no application: with force it would kill everything in it.
    EXPECT_FALSE(AppQuitter::quit(QString(), home("Apps"), true, kShort).result());
    EXPECT_FALSE(AppQuitter::quit(QString(), apple.bundle(), true, kShort).result());
    EXPECT_FALSE(AppQuitter::quit(s("com.apple.mail"), QString(), true, kShort).result());
    // Mixed with an unprotected target that is not running: only that one counts.
    EXPECT_TRUE(AppQuitter::quit({s("com.apple.mail")}, {home("Apps/Other.app")}, true, kShort).result());
    // Nothing named, nothing running.
    EXPECT_TRUE(AppQuitter::quit(QString(), QString(), true, kShort).result());
    QThread::msleep(50);
    EXPECT_TRUE(folderApp.alive());
    EXPECT_TRUE(apple.alive());
}

// A protected helper running inside an application that is quit by its
// bundle path keeps running: its record names its program, and the bundles
// holding that program say it is protected.
TEST_F(QuitterTest, AProtectedHelperInsideATargetIsNeverSignalled)
{
    makeBundle(home("Apps/Suite.app"), s("com.vendor.suite"));
    makeBundle(home("Apps/Suite.app/Contents/Library/Mail.app"), s("com.apple.mail"));
    FakeApp helper(home("Apps/Suite.app/Contents/Library/Mail.app"), s("/bin/sleep"), {kLongSleep});
    FakeApp main(home("Apps/Suite.app/Contents/Tools/Main.app"), s("/bin/sleep"), {kLongSleep});
    ASSERT_TRUE(helper.waitUntilListed());
    ASSERT_TRUE(main.waitUntilListed());

    const QList<Record> records = {{qint32(helper.pid()), std::nullopt, helper.executable()},
                                   {qint32(main.pid()), std::nullopt, main.executable()}};
    QList<qint32> chosen;
    for (const Record& record : AppQuitter::matchingApplications(records, 1, {}, {home("Apps/Suite.app")}))
        chosen.append(record.processIdentifier);
    EXPECT_EQ(chosen, QList<qint32>{qint32(main.pid())});

    // The helper still runs inside the target, so the quit answers false.
    const AppQuitter::Timing brief{std::chrono::milliseconds(300), std::chrono::milliseconds(20)};
    EXPECT_FALSE(AppQuitter::quit(QString(), home("Apps/Suite.app"), true, brief).result());
    EXPECT_TRUE(TestEnvironment::pollUntil([&] { return !main.alive(); }));
    EXPECT_TRUE(helper.alive());
}

TEST_F(QuitterTest, PinnedSignalChecksTheProgram)
{
    FakeApp app(home("Applications/Pin.app"), s("/bin/sleep"), {kLongSleep});
    ASSERT_TRUE(app.waitUntilListed());
    EXPECT_EQ(ProcessSignal::send(app.pid(), s("/usr/bin/other"), SIGKILL), ProcessSignal::Outcome::replaced);
    EXPECT_TRUE(app.alive());
    EXPECT_EQ(ProcessSignal::send(app.pid(), app.executable(), SIGKILL), ProcessSignal::Outcome::sent);
    EXPECT_TRUE(TestEnvironment::pollUntil([&] { return !app.alive(); }));
}

TEST_F(QuitterTest, FixtureProcedureThroughTheDoubles)
{
    enterFixture(home.path());
    auto running = [](const QStringList& ids, const QStringList& paths) {
        LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& doubles) {
            doubles.runningApps.bundleIDs = ids;
            doubles.runningApps.bundlePaths = paths;
            doubles.quitRefusesGraceful = false;
            doubles.quitRefusesForce = false;
        });
    };
    const AppQuitter::Timing brief{std::chrono::milliseconds(200), std::chrono::milliseconds(20)};

    running({s("com.vendor.a")}, {home("Applications/A.app")});
    EXPECT_TRUE(AppQuitter::quit(s("com.vendor.a"), home("Applications/A.app"), false, brief).result());
    EXPECT_FALSE(AppQuitter::isRunning(s("com.vendor.a"), QString()));
    EXPECT_FALSE(AppQuitter::isRunning(QString(), home("Applications/A.app")));

    running({s("com.vendor.a")}, {});
    EXPECT_FALSE(AppQuitter::isRunning(s("COM.VENDOR.A"), QString()));
    LarkspanRuntime::changeDoublesForTesting([](auto& d) { d.quitRefusesGraceful = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(AppQuitter::quit(s("com.vendor.a"), QString(), false, brief).result());
    EXPECT_GE(clock.elapsed(), 200);

    LarkspanRuntime::changeDoublesForTesting([](auto& d) { d.quitRefusesForce = true; });
    clock.restart();
    EXPECT_FALSE(AppQuitter::quit(s("com.vendor.a"), QString(), true, AppQuitter::Timing{}).result());
    // A refused force answers at once, never after the whole deadline.
    EXPECT_LT(clock.elapsed(), AppQuitter::Timing{}.deadline.count());

    running({}, {home("Applications/B.app")});
    EXPECT_FALSE(AppQuitter::quit(QString(), home("Applications/B.app"), true, brief).result());
    EXPECT_TRUE(AppQuitter::isRunning(QString(), home("Applications/B.app")));
}
