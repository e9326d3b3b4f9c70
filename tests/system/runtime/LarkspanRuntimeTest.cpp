/*
 * Checks the process-wide runtime that decides which home folder the program works in and, in
 * fixture mode, replaces real side effects with recorded ones. The fixture home comes from the
 * arguments or else the environment; adopting it fills a set of doubles and redirects the history
 * and whitelist homes. The record functions then change those doubles, which the tests read back
 * through currentDoubles(). Decisions that take their input as parameters are tested with tables
 * of cases, while the rest depends on shared state, so the fixture class resets it around the
 * tests.
 */
#include "system/runtime/LarkspanRuntime.h"

#include "junk/rules/JunkWhitelistHome.h"
#include "junk/rules/RunningAppProbe.h"
#include "junk/rules/SystemJunkHistoryHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using Environment = LarkspanRuntime::Environment;
using TestEnvironment::ScopedEnv;

class LarkspanRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    TestEnvironment::ThrowawayFolder fixture;
    // Resolves symbolic links, so expected paths still match where the temporary folder is reached
    // through a link. canonicalPath() returns an empty string for a folder that does not exist, so
    // the throwaway folder must still be there.
    QString fixturePath() const { return QDir(fixture.path()).canonicalPath(); }
    // The extra variables are passed as the whole environment of the adoption. They shape the
    // doubles only when none exist yet, so a test that wants other values must reset first.
    void adoptFixture(const Environment& extra = {})
    {
        LarkspanRuntime::adopt({QStringLiteral("larkspan"), QStringLiteral("--fixture-home"), fixturePath()},
                               extra);
    }
};

// Relative homes are resolved against the current directory, so the expectation is computed at run
// time: started in /work, "rel/home" becomes /work/rel/home.
QString cwdPlus(const QString& relative)
{
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + relative);
}

TEST_F(LarkspanRuntimeTest, DecidesTheFixtureHomeFromArgumentsThenEnvironment)
{
    const QString flag = QStringLiteral("--fixture-home");
    const Environment larkspanEnv{{QStringLiteral("LARKSPAN_FIXTURE_HOME"), QStringLiteral("/env/a")}};
    const Environment bothEnv{{QStringLiteral("LARKSPAN_FIXTURE_HOME"), QStringLiteral("/env/a")},
                              {QStringLiteral("VESK_FIXTURE_HOME"), QStringLiteral("/env/b")}};
    // The first variable is present but empty, which must count as not set, so /env/b is expected.
    const Environment emptyFirst{{QStringLiteral("LARKSPAN_FIXTURE_HOME"), QString()},
                                 {QStringLiteral("VESK_FIXTURE_HOME"), QStringLiteral("/env/b")}};
    struct Case {
        const char* name;
        QStringList arguments;
        Environment environment;
        std::optional<QString> expected;
    };
    // Only the first flag is looked at, and its value must be non-empty and not start with a dash:
    // for "-x" the lookup moves on to the environment and never takes /not/this, and a later flag
    // with /second stays unused. Accepted paths are normalised, so "/a/./b/../c//" loses the dot,
    // cancels b against the double dot and ends as /a/c.
    const QList<Case> cases{
        {"argument wins", {QStringLiteral("app"), flag, QStringLiteral("/arg/home")}, bothEnv,
         QStringLiteral("/arg/home")},
        {"flag last", {QStringLiteral("app"), flag}, larkspanEnv, QStringLiteral("/env/a")},
        {"value is an option", {flag, QStringLiteral("-x"), QStringLiteral("/not/this")}, bothEnv,
         QStringLiteral("/env/a")},
        {"empty value", {flag, QString()}, {}, std::nullopt},
        {"second flag ignored", {flag, QStringLiteral("--other"), flag, QStringLiteral("/second")}, {},
         std::nullopt},
        {"empty first variable", {}, emptyFirst, QStringLiteral("/env/b")},
        {"second prefix alone", {}, {{QStringLiteral("VESK_FIXTURE_HOME"), QStringLiteral("/env/b")}},
         QStringLiteral("/env/b")},
        {"dot segments", {flag, QStringLiteral("/a/./b/../c//")}, {}, QStringLiteral("/a/c")},
        {"relative", {flag, QStringLiteral("rel/./home")}, {}, cwdPlus(QStringLiteral("rel/home"))},
        {"nothing", {QStringLiteral("app")}, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LarkspanRuntime::fixtureHome(c.arguments, c.environment), c.expected) << c.name;
}

TEST_F(LarkspanRuntimeTest, UnitTestModeNeedsExactValues)
{
    const QString one = QStringLiteral("1");
    struct Case {
        const char* name;
        Environment environment;
        bool expected;
    };
    // Only the exact text "1" counts, so " 1" and "true" do not. The two prefixes are tested
    // independently: "true" under the first does not hide a "1" under the second. The test host
    // key works differently, since its mere presence is enough, even with an empty value.
    const QList<Case> cases{
        {"larkspan 1", {{QStringLiteral("LARKSPAN_UNIT_TESTS"), one}}, true},
        {"vesk 1", {{QStringLiteral("VESK_UNIT_TESTS"), one}}, true},
        {"word true", {{QStringLiteral("LARKSPAN_UNIT_TESTS"), QStringLiteral("true")}}, false},
        {"blank before 1", {{QStringLiteral("LARKSPAN_UNIT_TESTS"), QStringLiteral(" 1")}}, false},
        {"word true but vesk 1",
         {{QStringLiteral("LARKSPAN_UNIT_TESTS"), QStringLiteral("true")}, {QStringLiteral("VESK_UNIT_TESTS"), one}},
         true},
        {"test host key empty", {{QStringLiteral("XCTestConfigurationFilePath"), QString()}}, true},
        {"none", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LarkspanRuntime::isRunningUnitTests(c.environment), c.expected) << c.name;

    // The process form reads the live environment at every call.
    EXPECT_TRUE(LarkspanRuntime::isRunningUnitTests());
    {
        // Overriding this one variable with "true" must switch the mode off, which holds only
        // while neither the second prefix nor the test host key is set in the process. The braces
        // restore the old value for the check that follows.
        ScopedEnv off("LARKSPAN_UNIT_TESTS", "true");
        EXPECT_FALSE(LarkspanRuntime::isRunningUnitTests());
    }
    EXPECT_TRUE(LarkspanRuntime::isRunningUnitTests());
}

TEST_F(LarkspanRuntimeTest, FillsTheSimulatedAnswersFromTheEnvironment)
{
    TestEnvironment::ThrowawayFolder folder;
    const QString good = folder.filePath(QStringLiteral("runtimes.json"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"runtimes\":[]}");
    }
    const QString missing = folder.filePath(QStringLiteral("missing.json"));

    // An empty environment leaves the defaults: both kinds of access are allowed, admin rights are
    // not granted, and no application is running.
    LarkspanRuntime::Doubles defaults;
    LarkspanRuntime::apply({}, defaults);
    EXPECT_FALSE(defaults.adminGranted);
    EXPECT_TRUE(defaults.fullDiskAccess);
    EXPECT_TRUE(defaults.downloadsAccess);
    EXPECT_TRUE(defaults.runningApps.bundleIDs.isEmpty());
    EXPECT_FALSE(defaults.simulatorListJSON);

    LarkspanRuntime::Doubles set;
    // The prefixes may be mixed freely within one environment. The identifier list is split at
    // commas, blanks and tabs are trimmed and empty pieces dropped, while order and duplicates
    // stay: the seven-part style of input below shrinks to com.a.one, com.b.two, com.a.one.
    LarkspanRuntime::apply({{QStringLiteral("VESK_ADMIN_GRANTED"), QStringLiteral("1")},
                            {QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("0")},
                            {QStringLiteral("LARKSPAN_DOWNLOADS_ACCESS"), QStringLiteral("0")},
                            {QStringLiteral("LARKSPAN_RUNNING_BUNDLE_IDS"),
                             QStringLiteral(" com.a.one ,,  \t,\tcom.b.two,com.a.one,")},
                            {QStringLiteral("VESK_SIMCTL_JSON"), good}},
                           set);
    EXPECT_TRUE(set.adminGranted);
    EXPECT_FALSE(set.fullDiskAccess);
    EXPECT_FALSE(set.downloadsAccess);
    EXPECT_EQ(set.runningApps.bundleIDs,
              (QStringList{QStringLiteral("com.a.one"), QStringLiteral("com.b.two"), QStringLiteral("com.a.one")}));
    EXPECT_TRUE(set.runningApps.bundlePaths.isEmpty());
    EXPECT_EQ(set.simulatorListJSON, QByteArray("{\"runtimes\":[]}"));

    // Only the exact values named count, and an empty first key hides the
    // second; a first key naming an unreadable file is not passed over.
    LarkspanRuntime::Doubles kept;
    LarkspanRuntime::apply({{QStringLiteral("LARKSPAN_FULL_DISK_ACCESS"), QStringLiteral("1")},
                            {QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("yes")},
                            {QStringLiteral("LARKSPAN_RUNNING_BUNDLE_IDS"), QString()},
                            {QStringLiteral("VESK_RUNNING_BUNDLE_IDS"), QStringLiteral("com.c")},
                            {QStringLiteral("LARKSPAN_SIMCTL_JSON"), missing},
                            {QStringLiteral("VESK_SIMCTL_JSON"), good}},
                           kept);
    EXPECT_TRUE(kept.fullDiskAccess);
    EXPECT_FALSE(kept.adminGranted);
    // The second key's com.c is not picked up. This differs from the fixture home, where an empty
    // first variable lets the second one through.
    EXPECT_TRUE(kept.runningApps.bundleIDs.isEmpty());
    EXPECT_FALSE(kept.simulatorListJSON);
}

TEST_F(LarkspanRuntimeTest, AdoptionSwitchesHomeDoublesAndHistoryHomes)
{
    // Cleaned in advance so that it compares equal to the normalised path the runtime reports.
    const QString realHome = QDir::cleanPath(QDir::homePath());

    // Adoption without a fixture home keeps the real one, creates no doubles and leaves deletes
    // unconfined.
    LarkspanRuntime::adopt({QStringLiteral("larkspan")}, {});
    EXPECT_EQ(LarkspanRuntime::homeURL(), realHome);
    EXPECT_FALSE(LarkspanRuntime::confinesDeletes());
    EXPECT_FALSE(LarkspanRuntime::currentDoubles());
    EXPECT_EQ(SystemJunkHistory::resolvedHome(), realHome);
    EXPECT_EQ(JunkWhitelist::resolvedHome(), realHome);

    // The earlier adoption created no doubles, so this one still fills them from its environment.
    adoptFixture({{QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("1")}});
    EXPECT_EQ(LarkspanRuntime::homeURL(), fixturePath());
    EXPECT_EQ(LarkspanRuntime::fixtureHome(), fixturePath());
    EXPECT_TRUE(LarkspanRuntime::confinesDeletes());
    // Neither home was set directly; both follow the adoption, so history and whitelist files end
    // up inside the fixture.
    EXPECT_EQ(SystemJunkHistory::resolvedHome(), fixturePath());
    EXPECT_EQ(JunkWhitelist::resolvedHome(), fixturePath());
    ASSERT_TRUE(LarkspanRuntime::currentDoubles());
    EXPECT_TRUE(LarkspanRuntime::currentDoubles()->adminGranted);

    // A second adoption moves the home but keeps the doubles and recorders.
    LarkspanRuntime::recordUserCommand({QStringLiteral("first")});
    TestEnvironment::ThrowawayFolder other;
    // The environment is empty here, so refilled doubles would show the default of no admin
    // rights. Finding adminGranted still true below proves that the old ones were kept.
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), other.path()}, {});
    EXPECT_EQ(LarkspanRuntime::homeURL(), QDir::cleanPath(other.path()));
    EXPECT_EQ(SystemJunkHistory::resolvedHome(), QDir::cleanPath(other.path()));
    const auto doubles = LarkspanRuntime::currentDoubles();
    ASSERT_TRUE(doubles);
    EXPECT_TRUE(doubles->adminGranted);
    EXPECT_EQ(doubles->userCommands, QList<QStringList>{{QStringLiteral("first")}});

    // The reset must undo the redirected homes as well, or later code in the process would resolve
    // to a throwaway folder that is gone.
    LarkspanRuntime::resetForTesting();
    EXPECT_EQ(SystemJunkHistory::resolvedHome(), realHome);
}

TEST_F(LarkspanRuntimeTest, InFixtureModeTheRunningApplicationsAreTheSimulatedOnes)
{
    adoptFixture({{QStringLiteral("LARKSPAN_RUNNING_BUNDLE_IDS"), QStringLiteral("com.a,com.b")}});
    RunningAppSnapshot expected;
    expected.bundleIDs = {QStringLiteral("com.a"), QStringLiteral("com.b")};
    EXPECT_EQ(RunningAppProbe::current(), expected);
    // A granted quit removes the identifier from the simulated set, so the next probe no longer
    // sees com.a. The empty path shows that the identifier alone is enough.
    EXPECT_TRUE(LarkspanRuntime::recordAppQuit(QStringLiteral("com.a"), QString(), false));
    expected.bundleIDs = {QStringLiteral("com.b")};
    EXPECT_EQ(RunningAppProbe::current(), expected);
}

TEST_F(LarkspanRuntimeTest, AFixtureHomeInTheEnvironmentSwitchesFixtureModeOnAtFirstUse)
{
    // There is no adopt() call in this test: the first question to the runtime makes it read the
    // process environment. Both variables therefore have to be set before homeURL() is called, and
    // SetUp() must have cleared any earlier decision.
    ScopedEnv home("LARKSPAN_FIXTURE_HOME", fixturePath().toUtf8());
    ScopedEnv downloads("VESK_DOWNLOADS_ACCESS", "0");
    EXPECT_EQ(LarkspanRuntime::homeURL(), fixturePath());
    const auto doubles = LarkspanRuntime::currentDoubles();
    ASSERT_TRUE(doubles);
    EXPECT_FALSE(doubles->downloadsAccess);
    // Recording works after this implicit adoption just as after an explicit one.
    LarkspanRuntime::recordSudoK();
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->sudoKCount, 1);
}

// The recorders that report a result must return false here, so a caller cannot mistake a command
// that was not recorded for one that succeeded.
TEST_F(LarkspanRuntimeTest, WithoutAFixtureHomeTheRecordersDoNothing)
{
    LarkspanRuntime::recordUserCommand({QStringLiteral("/bin/launchctl")});
    LarkspanRuntime::recordSudoK();
    EXPECT_FALSE(LarkspanRuntime::recordAdminCommand({QStringLiteral("/usr/bin/true")}));
    EXPECT_FALSE(LarkspanRuntime::recordSimulatorDelete(QStringLiteral("runtime")));
    EXPECT_FALSE(LarkspanRuntime::recordAppQuit(QStringLiteral("com.a"), QString(), true));
    LarkspanRuntime::persistDoubledCommands();
    EXPECT_FALSE(LarkspanRuntime::currentDoubles());
    // Persisting must not leave a file in the ordinary home when there is nothing simulated.
    EXPECT_FALSE(QFile::exists(LarkspanRuntime::doubledCommandsPath(TestEnvironment::home())));
}

TEST_F(LarkspanRuntimeTest, RecordsCommandsInOrder)
{
    adoptFixture({{QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("1")}});
    // Names the one simulator whose deletion succeeds; a name outside this set is refused.
    LarkspanRuntime::changeDoublesForTesting(
        [](LarkspanRuntime::Doubles& d) { d.simulatorDeletes.insert(QStringLiteral("ok-runtime")); });

    LarkspanRuntime::recordUserCommand({QStringLiteral("bootout"), QStringLiteral("gui/501/x")});
    EXPECT_TRUE(LarkspanRuntime::recordAdminCommand({QStringLiteral("/usr/bin/dscacheutil"), QStringLiteral("-flushcache")}));
    LarkspanRuntime::recordSudoK();
    EXPECT_TRUE(LarkspanRuntime::recordSimulatorDelete(QStringLiteral("ok-runtime")));
    // A refused deletion is still recorded, which is why "other" appears in removedSimulators
    // below.
    EXPECT_FALSE(LarkspanRuntime::recordSimulatorDelete(QStringLiteral("other")));

    const auto d = LarkspanRuntime::currentDoubles();
    ASSERT_TRUE(d);
    // userCommands is the common log in call order: the admin command and the sudo call appear in
    // it next to the user command. The admin command is also kept in adminCommands, and the sudo
    // call also raises its own counter.
    const QList<QStringList> expected{{QStringLiteral("bootout"), QStringLiteral("gui/501/x")},
                                      {QStringLiteral("/usr/bin/dscacheutil"), QStringLiteral("-flushcache")},
                                      {QStringLiteral("/usr/bin/sudo"), QStringLiteral("-k")}};
    EXPECT_EQ(d->userCommands, expected);
    EXPECT_EQ(d->adminCommands, QList<QStringList>{expected.at(1)});
    EXPECT_EQ(d->sudoKCount, 1);
    EXPECT_EQ(d->removedSimulators, (QStringList{QStringLiteral("ok-runtime"), QStringLiteral("other")}));
}

TEST_F(LarkspanRuntimeTest, QuitRequestsFollowTheRefusalRules)
{
    const QString id = QStringLiteral("com.maker.app");
    const QString path = QStringLiteral("/Applications/App.app");
    struct Case {
        const char* name;
        bool refusesGraceful;
        bool refusedID;
        bool refusesForce;
        bool force;
        bool expected;
    };
    // An ordinary quit is refused by the general flag or by the identifier being listed; a forced
    // quit is refused only by refusesForce. The fourth case sets both ordinary refusals and still
    // succeeds because it is forced.
    const QList<Case> cases{
        {"ordinary quit", false, false, false, false, true},
        {"ordinary quit refused", true, false, false, false, false},
        {"ordinary quit of a refused identifier", false, true, false, false, false},
        {"forced quit passes an ordinary refusal", true, true, false, true, true},
        {"forced quit refused", false, false, true, true, false},
        {"ordinary quit unaffected by force refusal", false, false, true, false, true},
    };
    for (const Case& c : cases) {
        // A further adoption keeps existing doubles, so without this reset the refusals of one
        // case would carry over into the next.
        LarkspanRuntime::resetForTesting();
        adoptFixture();
        LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) {
            // The application is entered twice, so a quit that removed only the first match would
            // leave one behind and fail the checks below.
            d.runningApps.bundleIDs = {id, QStringLiteral("com.other"), id};
            d.runningApps.bundlePaths = {path, QStringLiteral("/Applications/Other.app"), path};
            d.runningApps.namesByBundleID.insert(id, QStringLiteral("App"));
            d.runningApps.namesByPath.insert(path, QStringLiteral("App"));
            d.quitRefusesGraceful = c.refusesGraceful;
            if (c.refusedID)
                d.gracefulQuitRefusedIDs.insert(id);
            d.quitRefusesForce = c.refusesForce;
        });
        // Held as a value of its own, so the quit that follows cannot change it.
        const RunningAppSnapshot before = LarkspanRuntime::currentDoubles()->runningApps;
        EXPECT_EQ(LarkspanRuntime::recordAppQuit(id, path, c.force), c.expected) << c.name;
        const RunningAppSnapshot after = LarkspanRuntime::currentDoubles()->runningApps;
        // A refused quit must leave the whole snapshot untouched, names included.
        if (!c.expected) {
            EXPECT_EQ(after, before) << c.name;
            continue;
        }
        EXPECT_EQ(after.bundleIDs, QStringList{QStringLiteral("com.other")}) << c.name;
        EXPECT_EQ(after.bundlePaths, QStringList{QStringLiteral("/Applications/Other.app")}) << c.name;
        // Only the quitting application was given names, so empty maps mean that its entries were
        // removed together with the identifier and path.
        EXPECT_TRUE(after.namesByBundleID.isEmpty()) << c.name;
        EXPECT_TRUE(after.namesByPath.isEmpty()) << c.name;
        // A second quit of the same application succeeds and changes nothing.
        EXPECT_EQ(LarkspanRuntime::recordAppQuit(id, path, c.force), true) << c.name;
        EXPECT_EQ(LarkspanRuntime::currentDoubles()->runningApps, after) << c.name;
    }
}

TEST_F(LarkspanRuntimeTest, EncodesRecordedCommandsCompactlyWithEscapedSlashes)
{
    // No commands and one command without words must stay distinguishable.
    EXPECT_EQ(LarkspanRuntime::encodeCommands({}), QByteArray("[]"));
    EXPECT_EQ(LarkspanRuntime::encodeCommands({{}}), QByteArray("[[]]"));
    // The third command collects the characters that need care: quote, backslash, control
    // characters with and without a short escape, the delete character, and text outside ASCII.
    const QList<QStringList> commands{
        {QStringLiteral("bootout"), QStringLiteral("gui/501/com.maker.agent")},
        {QStringLiteral("/usr/bin/sudo"), QStringLiteral("-k")},
        {QStringLiteral("quote\" back\\slash"), QStringLiteral("tab\tline\nreturn\r"),
         QString(QChar(0x01)) + QStringLiteral("\x7f"), QStringLiteral("Caf\u00e9 \U0001F600")},
    };
    const QByteArray expected =
        "[[\"bootout\",\"gui\\/501\\/com.maker.agent\"],[\"\\/usr\\/bin\\/sudo\",\"-k\"],"
        "[\"quote\\\" back\\\\slash\",\"tab\\tline\\nreturn\\r\",\"\\u0001\x7f\","
        "\"Caf\xc3\xa9 \xf0\x9f\x98\x80\"]]";
    EXPECT_EQ(LarkspanRuntime::encodeCommands(commands), expected);
}

TEST_F(LarkspanRuntimeTest, PersistsTheRecordedCommandsWholeEachTime)
{
    // Only the home is adopted here and no subfolder is created, so persisting has to make the
    // folders leading to the file.
    adoptFixture();
    const QString path = LarkspanRuntime::doubledCommandsPath(fixturePath());
    EXPECT_EQ(path, fixturePath() + QStringLiteral("/Library/Application Support/Larkspan/doubled-commands.json"));

    LarkspanRuntime::recordUserCommand({QStringLiteral("print"), QStringLiteral("gui/501")});
    LarkspanRuntime::persistDoubledCommands();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[[\"print\",\"gui\\/501\"]]"));
    // The same QFile object is opened again below, and open() fails on one that is still open.
    file.close();

    LarkspanRuntime::recordSudoK();
    LarkspanRuntime::persistDoubledCommands();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both commands appear once within a single array, so the second save replaced the file;
    // appending would have left two arrays in a row.
    EXPECT_EQ(file.readAll(), QByteArray("[[\"print\",\"gui\\/501\"],[\"\\/usr\\/bin\\/sudo\",\"-k\"]]"));
}

// No fixture home is adopted, so these facts are kept independently of the doubles. The first
// check relies on the reset in SetUp() having cleared the flag.
TEST_F(LarkspanRuntimeTest, KeepsTheTrashFacts)
{
    EXPECT_FALSE(LarkspanRuntime::movedToTrash());
    LarkspanRuntime::markMovedToTrash();
    EXPECT_TRUE(LarkspanRuntime::movedToTrash());
    LarkspanRuntime::setTrashFailures({QStringLiteral("/a")});
    EXPECT_EQ(LarkspanRuntime::trashFailures(), QSet<QString>{QStringLiteral("/a")});
}

TEST_F(LarkspanRuntimeTest, ConfinesUnitTestTrashWorkToOneFolder)
{
    const QString folder = LarkspanRuntime::unitTestFixturesFolder();
    EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/larkspan-")));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("-fixtures")));
    struct Case {
        QString path;
        bool inside;
    };
    // The folder itself counts as inside, and so does the same path below /private, which is where
    // /tmp really lies on macOS. A plain prefix comparison would wrongly accept two cases:
    // "-other" continues the folder's name instead of starting a new component, and "/../escape"
    // climbs out again, ending at /tmp/escape.
    const QList<Case> cases{
        {folder, true},
        {folder + QStringLiteral("/a/b"), true},
        {QStringLiteral("/private") + folder + QStringLiteral("/a"), true},
        {folder + QStringLiteral("-other/a"), false},
        {folder + QStringLiteral("/../escape"), false},
        {QStringLiteral("/tmp"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LarkspanRuntime::isInsideUnitTestFixtures(c.path), c.inside) << qPrintable(c.path);
}

} // namespace
