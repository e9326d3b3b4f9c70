#pragma once

#include "bigforgotten/rules/Rules.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The built-in release benchmark of the projection: a fixed synthetic list,
// 20 timed projections by the calling thread's CPU time, their results
// checked. Touches no file and no setting.
namespace BigForgotten::Rules {

struct ProjectTiming {
    QList<double> seconds; // CPU seconds of each timed run, in run order
    QList<int> counts;     // rows each timed run returned
    int errors = 0;        // failed checks
    int allCount = 0;      // rows of one untimed projection with the default query
    int bytesPerCandidate = 0;
    int inputCount = 0;
};

using Projection = std::function<QList<Candidate>(const QList<Candidate>&, const Query&, double now,
                                                  const QTimeZone&, const QString& home)>;

// The fixed inputs: now, the home, and `count` rows of 200,000,000 bytes
// untouched for 400 days, alternately "file-<i>.jpg" and "file-<i>.mov" in
// the home's Downloads.
inline constexpr double kBenchmarkNow = 1'800'000'000;
QString benchmarkHome();
QList<Candidate> benchmarkRows(int count);
// The query of run `run`: the default one with the kind image for even runs,
// video for odd ones.
Query benchmarkQuery(int run);

// Times 20 runs of `projection` over the 20,000 fixed rows.
ProjectTiming timeReleaseProject(const Projection& projection);
// The summary line and one line per run.
QByteArray releaseProjectReport(const ProjectTiming& timing);
// Whether any check failed, the runs were not 20 or the default query did not
// list every row.
bool releaseProjectFailed(const ProjectTiming& timing);

} // namespace BigForgotten::Rules
