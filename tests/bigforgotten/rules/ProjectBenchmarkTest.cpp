/*
 * Checks the timing harness for the release projection by feeding it the real projection, then
 * faulty ones, then hand-made figures. The harness calls the given function for twenty timed runs
 * that each ask for one kind, and once for both kinds together; it records times, row counts and
 * errors. A separate pass-or-fail check and a text report are then derived from that record.
 */
#include "bigforgotten/rules/ProjectBenchmark.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

using namespace BigForgotten;
using namespace BigForgotten::Rules;

TEST(ProjectBenchmarkTest, CorrectProjectionPasses)
{
    // The input is 20'000 rows, half of each kind, so a timed run must return 10'000 and the query
    // for both kinds must return them all.
    const ProjectTiming timing = timeReleaseProject(&project);
    EXPECT_EQ(timing.seconds.size(), 20);
    EXPECT_EQ(timing.counts, QList<int>(20, 10'000));
    EXPECT_EQ(timing.errors, 0);
    EXPECT_EQ(timing.allCount, 20'000);
    EXPECT_EQ(timing.inputCount, 20'000);
    EXPECT_EQ(timing.bytesPerCandidate, int(sizeof(Candidate)));
    EXPECT_FALSE(releaseProjectFailed(timing));
}

// Stand-ins for a faulty projection, cheap enough to run twenty times: the
// rows of the asked kind by their name, then spoiled. Wrong kinds count once a
// run however many there are; a short run counts once more.
QList<Candidate> byName(const QList<Candidate>& rows, const Query& query)
{
    // Any other kind gives an empty suffix, which endsWith accepts for each row, so the query for
    // both kinds passes through unfiltered.
    const QString suffix = query.kind == Kind::image ? ".jpg" : query.kind == Kind::video ? ".mov" : "";
    QList<Candidate> shown;
    for (const Candidate& row : rows)
        if (row.primaryPath.endsWith(suffix))
            shown.append(row);
    return shown;
}

TEST(ProjectBenchmarkTest, FaultyProjectionsCountTheirErrors)
{
    const ProjectTiming wrong = timeReleaseProject(
        [](const QList<Candidate>& rows, const Query&, double, const QTimeZone&, const QString&) {
            return rows.mid(0, 10'000); // both kinds, the right count
        });
    // One error for each of the twenty runs: the counts are right and the mixed kinds count once a
    // run.
    EXPECT_EQ(wrong.errors, 20);
    EXPECT_TRUE(releaseProjectFailed(wrong));

    // Lives outside the lambda and is captured by reference, since it must keep its value from one
    // call to the next.
    int run = 0;
    const ProjectTiming shortRuns = timeReleaseProject(
        [&run](const QList<Candidate>& rows, const Query& query, double, const QTimeZone&, const QString&) {
            QList<Candidate> shown = byName(rows, query);
            if (run == 3)
                shown.removeLast(); // short
            if (run == 5) {
                shown.removeLast(); // short, and a row of the wrong kind among them
                // Changes something only when the run asks for videos. Run 3 adds one error and
                // run 5 adds two, which makes the three expected below.
                shown.last().primaryPath.replace(".mov", ".jpg");
            }
            ++run;
            return shown;
        });
    EXPECT_EQ(shortRuns.errors, 3);
    EXPECT_EQ(shortRuns.counts.at(3), 9'999);

    const ProjectTiming partial = timeReleaseProject(
        [](const QList<Candidate>& rows, const Query& query, double, const QTimeZone&, const QString&) {
            QList<Candidate> shown = byName(rows, query);
            if (query.kind == Kind::any)
                shown.removeLast();
            return shown;
        });
    // The timed runs are complete, so errors stays 0; the single row missing from the combined
    // query is enough to fail the result.
    EXPECT_EQ(partial.errors, 0);
    EXPECT_EQ(partial.allCount, 19'999);
    EXPECT_TRUE(releaseProjectFailed(partial));
}

TEST(ProjectBenchmarkTest, ReportLines)
{
    ProjectTiming timing;
    // Times run downwards from 0.020 to 0.001, so the report has to order them for the median,
    // (0.010 + 0.011) / 2 = 0.0105, while its iteration lines keep the order of the runs.
    for (int i = 20; i >= 1; --i) {
        timing.seconds << i * 0.001;
        timing.counts << 10'000;
    }
    timing.allCount = 20'000;
    timing.bytesPerCandidate = 216;
    timing.inputCount = 20'000;
    const QList<QByteArray> lines = releaseProjectReport(timing).split('\n');
    ASSERT_EQ(lines.size(), 22); // 21 lines, each ended
    EXPECT_EQ(lines.first(), "bp4 median=0.010500 min=0.001000 max=0.020000 iterations=20 errors=0 all=20000 "
                             "stride=216 input=20000");
    EXPECT_EQ(lines.at(1), "bp4-iteration 1 seconds=0.020000 rows=10000");
    EXPECT_EQ(lines.at(20), "bp4-iteration 20 seconds=0.001000 rows=10000");
    EXPECT_EQ(lines.last(), "");
    EXPECT_FALSE(releaseProjectFailed(timing));
    // Leaves 19 times beside 20 counts; an incomplete series must fail.
    timing.seconds.removeLast();
    EXPECT_TRUE(releaseProjectFailed(timing));
    // With no times at all the report still prints zeros.
    EXPECT_TRUE(releaseProjectReport(ProjectTiming{}).startsWith("bp4 median=0.000000 min=0.000000 max=0.000000 "
                                                                 "iterations=0"));
}

} // namespace
