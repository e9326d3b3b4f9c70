/*
 * Runs SimulatorRuntimeProbe against two substitutes for the system tool: a shell script that
 * keeps its runtimes as files, and the fixture mode of LarkspanRuntime, which answers from a JSON
 * file and records deletions. With the script, a deletion is preceded by a fresh list, so an
 * identifier is judged by the present state. Probe calls go through offGuiThread because the probe
 * refuses to work on the GUI thread, which one test shows by calling it directly. LarkspanRuntime
 * keeps its mode between calls, so both fixtures reset it before and after each test.
 */
#include "junk/SimulatorRuntimeProbe.h"

#include "JunkTestSupport.h"
#include "platform/GuiThread.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>

using JunkTestSupport::fileBytes;
using JunkTestSupport::s;
using JunkTestSupport::writeBytes;
using SimulatorRuntimeProbe::DeleteOutcome;
using SimulatorRuntimeProbe::Failure;

namespace {

// Reported when an identifier is turned down before any delete is tried; kCouldNotDelete means
// that the delete was tried and failed.
const QString kUnrecognized = QStringLiteral("Unrecognized runtime identifier.");
const QString kCouldNotDelete = QStringLiteral("Couldn\u2019t delete that runtime.");

// Has no identifier field, so the key it is stored under supplies one and the same row can serve
// for several runtimes.
const QByteArray kUnusable = R"({"deletable": true, "state": "Unusable", "name": "iOS 16.4", "sizeBytes": 4096})";

// The tool stand-in: each file in rows/ is one row of its list (the file name
// is the key); "delete" removes the row, so the next list no longer offers
// it. Every call's arguments are logged one line per call, each in <>.
const char kStandInTool[] = R"sh(#!/bin/sh
dir=$(dirname "$0")
for argument in "$@"; do printf '<%s>' "$argument"; done >> "$dir/calls.log"
echo >> "$dir/calls.log"
case "$3" in
list)
    [ -e "$dir/list-fails" ] && exit 3
    printf '{'
    separator=''
    for row in "$dir"/rows/*; do
        [ -e "$row" ] || continue
        printf '%s"%s": ' "$separator" "$(basename "$row")"
        cat "$row"
        separator=','
    done
    printf '}'
    ;;
delete)
    echo $$ > "$dir/delete.pid"
    [ -e "$dir/delete-hangs" ] && sleep 30
    rm "$dir/rows/$4"
    ;;
esac
)sh";

// Gives each test its own copy of the script. The script looks for its rows, marker files and log
// beside itself, so a test steers it by creating files: "list-fails" makes listing exit with 3,
// and "delete-hangs" makes a deletion sleep before it removes the row.
class SimulatorRuntimeToolTest : public ::testing::Test {
protected:
    TestEnvironment::ThrowawayFolder dir;

    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        writeBytes(path("tool"), kStandInTool);
        // The file is written without an execute bit, and the script could not be started without
        // one.
        QFile::setPermissions(path("tool"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(path("rows"));
    }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The last field is the limit for a deletion in seconds; tests shorten it to force a timeout.
    SimulatorRuntimeProbe::Tool tool(double deleteTimeout = 10) const { return {path("tool"), 10, deleteTimeout}; }
    void addRow(const char* key, const QByteArray& row) { writeBytes(path("rows/") + s(key), row); }
    // If the tool never ran there is no log, and this returns the single entry "<missing>", not an
    // empty list. To show that nothing ran, check that the file does not exist.
    QStringList calls() const
    {
        return QString::fromUtf8(fileBytes(path("calls.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(SimulatorRuntimeToolTest, ListsTheOfferedRuntimesThroughTheTool)
{
    addRow("ABC-1", kUnusable);
    addRow("DEF-2", R"({"deletable": true, "state": "Ready"})");
    addRow("GHI-3", "{\"deletable\": true, \"state\": \"unusable\", \"name\": \"bad \xff byte\"}");

    const QList<SystemJunkCandidate> candidates = TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::unavailable(tool()); });
    // DEF-2 is "Ready" and drops out, which leaves ABC-1 and GHI-3 in key order.
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates.at(0).simulatorIdentifier, s("ABC-1"));
    EXPECT_EQ(candidates.at(0).name, s("iOS 16.4"));
    EXPECT_EQ(candidates.at(0).path, s("runtime:ABC-1"));
    EXPECT_EQ(candidates.at(0).bytes, 4096);
    EXPECT_EQ(candidates.at(1).name, s("bad \uFFFD byte")); // invalid bytes repaired
    EXPECT_EQ(calls(), QStringList{s("<simctl><runtime><list><-j>")});

    // A failing tool, a missing tool: nothing offered.
    writeBytes(path("list-fails"), "");
    EXPECT_TRUE(TestEnvironment::offGuiThread([&] { return SimulatorRuntimeProbe::unavailable(tool()); }).isEmpty());
    EXPECT_TRUE(TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::unavailable({path("missing-tool"), 10, 10}); }).isEmpty());
}

TEST_F(SimulatorRuntimeToolTest, DeletesEachRuntimeAfterAFreshListAndPassesTheTrimmedIdentifier)
{
    addRow("ABC-1", kUnusable);
    addRow("XYZ-9", kUnusable);
    // Stored as an unusable runtime, so that only the check on the identifier can be what refuses
    // it.
    addRow("all", kUnusable);
    addRow("USE-4", R"({"deletable": true, "state": "Ready"})");

    const DeleteOutcome outcome = TestEnvironment::offGuiThread([&] { return SimulatorRuntimeProbe::deleteRuntimes(
        {s(" ABC-1 "), s("ABC-1"), s("all"), s("-h"), s(""), s("USE-4"), s("XYZ-9")}, tool()); });

    // Results carry the identifiers as the caller passed them, blanks included, although the tool
    // received the trimmed "ABC-1".
    EXPECT_EQ(outcome.removed, (QStringList{s(" ABC-1 "), s("XYZ-9")}));
    const QList<Failure> failed{{s("ABC-1"), kUnrecognized}, // gone since the first deletion
                                {s("all"), kUnrecognized},
                                {s("-h"), kUnrecognized},
                                {s(""), kUnrecognized},
                                {s("USE-4"), kUnrecognized}};
    EXPECT_EQ(outcome.failed, failed);
    // One fresh list before every identifier; the delete verb only for the two
    // accepted ones, never for "all", an option or an empty identifier.
    QStringList expected;
    const QString list = s("<simctl><runtime><list><-j>");
    // Seven identifiers give seven lists, even for the empty one and "-h". A delete follows the
    // first and the seventh.
    expected << list << s("<simctl><runtime><delete><ABC-1>") << list << list << list << list << list << list
             << s("<simctl><runtime><delete><XYZ-9>");
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::deleteRuntimes({}, tool()); }), DeleteOutcome{});
}

TEST_F(SimulatorRuntimeToolTest, ADeletionPastItsTimeLimitIsKilledAndReportedNotDeleted)
{
    addRow("ABC-1", kUnusable);
    writeBytes(path("delete-hangs"), "");

    QElapsedTimer timer;
    timer.start();
    // Long enough for a loaded machine to start the tool and let it write its pid.
    const DeleteOutcome outcome = TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::deleteRuntimes({s("ABC-1")}, tool(1.5)); });
    // The script would sleep for 30 seconds, so returning within 10 shows that the limit of 1.5
    // ended it; the gap leaves room for a slow machine.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(outcome.removed.isEmpty());
    EXPECT_EQ(outcome.failed, (QList<Failure>{{s("ABC-1"), kCouldNotDelete}}));

    // The tool did not outlive the call.
    const pid_t pid = fileBytes(path("delete.pid")).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means that it is
    // gone and has been waited for, since a zombie would still be found. The pid is that of the
    // script's shell.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // The script was stopped before its rm, so the row is still there and "not deleted" is true.
    EXPECT_TRUE(QFile::exists(path("rows/ABC-1")));
}

TEST_F(SimulatorRuntimeToolTest, RefusedOnTheGuiThread)
{
    addRow("ABC-1", kUnusable);
    {
        // With the assertion off, the refusal shows in the return values: nullopt from run and an
        // empty list from unavailable. It is back on after this block, as the death check below
        // needs.
        GuiThread::ScopedAssertionOff release;
        EXPECT_EQ(SimulatorRuntimeProbe::run(path("tool"), {s("simctl")}, 10), std::nullopt);
        EXPECT_TRUE(SimulatorRuntimeProbe::unavailable(tool()).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path("calls.log"))) << "the tool never started";
    // The "threadsafe" style starts the test program again for the death check, so the steps above
    // run in that child too. Where NDEBUG is defined, EXPECT_DEBUG_DEATH merely runs the
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH((void)SimulatorRuntimeProbe::unavailable(tool()), "GUI thread");
}

TEST_F(SimulatorRuntimeToolTest, UnderUnitTestsTheSystemToolNeverRuns)
{
    // Without a Tool argument the probe would use the system's own. Here it gets no list, so
    // "ABC-1" is unrecognized below and no delete is tried.
    EXPECT_TRUE(TestEnvironment::offGuiThread([&] { return SimulatorRuntimeProbe::unavailable(); }).isEmpty());
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::run(s("/usr/bin/xcrun"), {s("simctl")}, 1); }), std::nullopt);
    const DeleteOutcome outcome = TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::deleteRuntimes({s("ABC-1")}); });
    EXPECT_EQ(outcome.failed, (QList<Failure>{{s("ABC-1"), kUnrecognized}}));
}

class SimulatorRuntimeFixtureTest : public ::testing::Test {
protected:
    TestEnvironment::ThrowawayFolder fixture;
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    // Writes the list before adopting, so the path handed over in LARKSPAN_SIMCTL_JSON already
    // names a file. The throwaway folder doubles as the fixture home.
    void adopt(const QByteArray& list)
    {
        const QString listPath = fixture.filePath(QStringLiteral("simctl.json"));
        writeBytes(listPath, list);
        LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), fixture.path()},
                               {{s("LARKSPAN_SIMCTL_JSON"), listPath}});
    }
};

TEST_F(SimulatorRuntimeFixtureTest, AnswersFromTheSimulatedListAndRecordsDeletions)
{
    adopt("{\"ABC-1\": " + kUnusable + ", \"XYZ-9\": " + kUnusable
          + ", \"USE-4\": {\"deletable\": true, \"state\": \"Ready\"}}");
    // simulatorDeletes holds the identifiers whose simulated deletion succeeds. XYZ-9 is left out,
    // so it is listed as deletable but its deletion fails.
    LarkspanRuntime::changeDoublesForTesting(
        [](LarkspanRuntime::Doubles& doubles) { doubles.simulatorDeletes.insert(s("ABC-1")); });

    // The system tool is never asked in fixture mode.
    const QList<SystemJunkCandidate> candidates = TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::unavailable(); });
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates.at(0).simulatorIdentifier, s("ABC-1"));
    EXPECT_EQ(candidates.at(0).sectionName, s("Unavailable Simulator Runtimes"));
    EXPECT_EQ(candidates.at(0).source, SystemJunkSource::simulator);
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::currentDeletableIdentifiers(); }), (QSet<QString>{s("ABC-1"), s("XYZ-9")}));

    const DeleteOutcome outcome = TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::deleteRuntimes({s(" ABC-1"), s("XYZ-9"), s("USE-4")}); });
    EXPECT_EQ(outcome.removed, QStringList{s(" ABC-1")});
    EXPECT_EQ(outcome.failed, (QList<Failure>{{s("XYZ-9"), kCouldNotDelete}, {s("USE-4"), kUnrecognized}}));
    // Holds the trimmed identifiers of the deletions that were tried, so the failed XYZ-9 is in it
    // too. USE-4 is not, as it was refused before that step.
    EXPECT_EQ(LarkspanRuntime::currentDoubles()->removedSimulators, (QStringList{s("ABC-1"), s("XYZ-9")}));
}

TEST_F(SimulatorRuntimeFixtureTest, WithoutASimulatedListNothingIsOfferedOrDeleted)
{
    // A fixture home without a list still turns the doubles on, but every identifier is then
    // unrecognized and no deletion is recorded.
    LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), fixture.path()}, {});
    EXPECT_TRUE(TestEnvironment::offGuiThread([&] { return SimulatorRuntimeProbe::unavailable(); }).isEmpty());
    const DeleteOutcome outcome = TestEnvironment::offGuiThread(
        [&] { return SimulatorRuntimeProbe::deleteRuntimes({s("ABC-1")}); });
    EXPECT_EQ(outcome.failed, (QList<Failure>{{s("ABC-1"), kUnrecognized}}));
    EXPECT_TRUE(LarkspanRuntime::currentDoubles()->removedSimulators.isEmpty());
}

} // namespace
