/*
 * Checks how the output of crontab, profiles and systemextensionsctl is fetched and turned into
 * counts, flags and lists. The parsers are fed fixed text from tables, while the fetching
 * functions are mostly given a recorder in place of a tool, so that the command they ask for can
 * be compared too. Whether crontab is asked at all depends on the unit test variable and on an
 * adopted fixture home, which is why the fixture resets the runtime around each test.
 */
#include "startup/StartupCron.h"
#include "startup/StartupProbes.h"

#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>


using StartupProbes::SystemExtension;
using TestEnvironment::offGuiThread;
using TestEnvironment::s;
using TestEnvironment::ScopedEnv;

namespace {

// A tool runner that records what it was asked and answers one result.
struct RecordingRunner {
    // Equality compares all three fields, so a call with no timeout differs from one with 5.0.
    struct Call {
        QString executable;
        QStringList arguments;
        std::optional<double> timeout;
        bool operator==(const Call&) const = default;
    };
    QList<Call> calls;
    LaunchctlRunner::Result result;

    // The returned function points back at this recorder, which must outlive it and stay in place.
    // The result is read at each call, so a test may change it between calls.
    StartupTools::Runner runner()
    {
        return [this](const QString& executable, const QStringList& arguments, std::optional<double> timeout) {
            calls.append({executable, arguments, timeout});
            return result;
        };
    }
};

class StartupToolReaders : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

} // namespace

// A line counts when its first character that is not blank is something other than a hash;
// settings such as MAILTO therefore count as well.
TEST(StartupCronCount, CountsCommandsNotCommentsOrBlanks)
{
    // The line break row has eight commands and seven breaks. Reading its CRLF as two breaks would
    // only add an empty line, which is not counted. The literals are split after \x0B and \x0C
    // because a hex escape would otherwise swallow the digit that follows.
    const struct {
        const char* name;
        QString text;
        int commands;
    } table[] = {
        {"nothing", s(""), 0},
        {"comments and blanks", s("# m h dom mon dow command\n\n   \n\t# off\n"), 0},
        {"spaces before a hash", s("    # 0 * * * * /bin/old\n"), 0},
        {"a mail address counts", s("MAILTO=me@example.com\n0 * * * * /usr/bin/true\n"), 2},
        {"every line break",
         s("1 * * * * a\r\n2 * * * * b\r3 * * * * c\x0B" "4 * * * * d\x0C" "5 * * * * e\u0085" "6 * * * * f\u2028" "7 * * * * g\u2029" "8 * * * * h"),
         8},
        {"indented command", s("\t 0 0 * * * /bin/job\n"), 1},
    };
    for (const auto& row : table)
        EXPECT_EQ(StartupCron::count(row.text), row.commands) << row.name;
}

TEST_F(StartupToolReaders, CrontabAnswersOnlyWhatSucceeded)
{
    // With the unit test variable in force crontab would not be asked, so it is lifted for the
    // whole test.
    ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
    RecordingRunner tool;
    const RecordingRunner::Call expected{s("/usr/bin/crontab"), {s("-l")}, 5.0};
    const struct {
        int status;
        const char* output;
        const char* answer;
    } table[] = {
        {0, "0 * * * * /bin/job\n", "0 * * * * /bin/job\n"},
        {1, "crontab: no crontab for u\n", ""},
        {124, "", ""},
    };
    // The recorder is emptied for each row, so the comparison below proves exactly one call per
    // read. The row with status 1 shows that text printed by a failed run is thrown away.
    for (const auto& row : table) {
        tool.calls.clear();
        tool.result = {row.status, s(row.output), QString()};
        EXPECT_EQ(StartupCron::text(tool.runner()), s(row.answer)) << row.status;
        EXPECT_EQ(tool.calls, QList<RecordingRunner::Call>{expected});
    }
}

// Fixture homes and unit tests never start crontab, and the other readers'
// tools run through a runner that runs nothing in those modes.
TEST_F(StartupToolReaders, FixtureHomesAndTestsStartNothing)
{
    // The recorder holds a successful, filled answer, so an empty string can only mean that it was
    // not used.
    RecordingRunner tool;
    tool.result = {0, s("0 * * * * /bin/job"), QString()};
    EXPECT_EQ(StartupCron::text(tool.runner()), QString());
    TestEnvironment::ThrowawayFolder fixture;
    LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), fixture.path()}, {});
    {
        // With the variable lifted, the fixture home is the one remaining reason for not asking
        // crontab.
        ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
        EXPECT_EQ(StartupCron::text(tool.runner()), QString());
        // Nothing has emptied the recorder since the start, so this covers the read before the
        // block as well.
        EXPECT_TRUE(tool.calls.isEmpty());
        // The real runner: recorded only for launchctl, nothing else run.
        EXPECT_FALSE(offGuiThread([] { return StartupProbes::readEnrolled(); }));
        EXPECT_EQ(offGuiThread([] { return StartupProbes::readExtensionList(); }), QString());
        EXPECT_TRUE(LarkspanRuntime::currentDoubles()->userCommands.isEmpty());
    }
    // The variable is back in force and the fixture home is gone, so the two reads below test the
    // unit test mode by itself.
    LarkspanRuntime::resetForTesting();
    EXPECT_FALSE(offGuiThread([] { return StartupProbes::readEnrolled(); }));
    EXPECT_EQ(offGuiThread([] { return StartupProbes::readExtensionList(); }), QString());
}

// Unlike the crontab reader, these two use the output even when the tool reports failure: status 1
// with a warning still means enrolled, and status 70 still yields the list.
TEST_F(StartupToolReaders, ProfilesAndExtensionsAreReadWhateverTheStatus)
{
    RecordingRunner tool;
    tool.result = {1, s("Enrolled via DEP: No\nMDM enrollment: Yes (User Approved)\n"), s("warning")};
    EXPECT_TRUE(StartupProbes::readEnrolled(tool.runner()));
    tool.result = {70, s("1 extension(s)\n"), QString()};
    EXPECT_EQ(StartupProbes::readExtensionList(tool.runner()), s("1 extension(s)\n"));
    EXPECT_EQ(tool.calls, (QList<RecordingRunner::Call>{
                              {s("/usr/bin/profiles"), {s("status"), s("-type"), s("enrollment")}, 5.0},
                              {s("/usr/bin/systemextensionsctl"), {s("list")}, 5.0},
                          }));
    EXPECT_FALSE(StartupProbes::requiresApproval(s("/Users/u/Library/LaunchAgents/a.plist")));
    EXPECT_FALSE(StartupProbes::requiresApproval(QString()));
}

// One "Yes" is enough, in any case, but it must stand on the same line as its label. "Enrolled via
// DEP\r: Yes" is two lines and so says nothing.
TEST(StartupProbesParse, EnrollmentLinesSayYes)
{
    const struct {
        const char* name;
        const char* output;
        bool enrolled;
    } table[] = {
        {"user approved", "Enrolled via DEP: No\nMDM enrollment: Yes (User Approved)\n", true},
        {"any case", "ENROLLED VIA DEP: YES\n", true},
        {"both no", "Enrolled via DEP: No\nMDM enrollment: No\n", false},
        {"yes on another line", "Enrolled via DEP:\n: Yes\n", false},
        {"nothing", "", false},
        {"a carriage return splits too", "Enrolled via DEP\r: Yes", false},
    };
    for (const auto& row : table)
        EXPECT_EQ(StartupProbes::isEnrolled(s(row.output)), row.enrolled) << row.name;
}

TEST(StartupProbesParse, ExtensionRowsAndMatches)
{
    // Fields are parted by tabs, the third being the team and the fourth the identifier up to its
    // version: "com.example.app.filter (1.0/1)" gives com.example.app.filter. The heading row, a
    // blank identifier and a row of three fields are dropped, while a missing team is kept as an
    // empty string.
    const QString listing = s("2 extension(s)\n"
                              "--- com.apple.system_extension.network_extension\n"
                              "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
                              "*\t*\tTEAM1\tcom.example.app.filter (1.0/1)\tFilter\t[activated enabled]\n"
                              "*\t*\t TEAM2 \tcom.other.vpn\tVPN\t[activated enabled]\n"
                              "*\t*\tTEAM3\t   \tBlank\t[x]\n"
                              "*\tonly three\tfields\n"
                              "\t\t\tcom.teamless.ext\n");
    const QList<SystemExtension> expected{
        {s("TEAM1"), s("com.example.app.filter")},
        {s("TEAM2"), s("com.other.vpn")},
        {s(""), s("com.teamless.ext")},
    };
    EXPECT_EQ(StartupProbes::extensions(listing), expected);
    EXPECT_TRUE(StartupProbes::extensions(s("")).isEmpty());

    // Either the bundle or the team is enough for a match. An identifier matches itself or a
    // longer one that goes on with a dot, so com.example.app finds com.example.app.filter but
    // com.example.application does not. Blank values must not match, or an empty team would find
    // com.teamless.ext.
    const struct {
        const char* name;
        std::optional<QString> bundleID;
        std::optional<QString> teamID;
        bool listed;
    } table[] = {
        {"an extension of the bundle", s("com.example.app"), std::nullopt, true},
        {"the bundle itself", s("com.other.vpn"), std::nullopt, true},
        {"a longer word is no prefix", s("com.example.application"), std::nullopt, false},
        {"a shorter identifier is no match", s("com.example.app.filter.more"), std::nullopt, false},
        {"the team, trimmed", std::nullopt, s(" TEAM2\n"), true},
        {"an unknown team", s("com.nothing"), s("TEAM9"), false},
        {"blanks are nothing", s("  "), s(""), false},
        {"neither", std::nullopt, std::nullopt, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(StartupProbes::listsExtension(listing, row.bundleID, row.teamID), row.listed) << row.name;
}
