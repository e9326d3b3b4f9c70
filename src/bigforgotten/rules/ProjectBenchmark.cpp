/*
 * Measures a projection over a fixed list and checks its answers, so a fast but wrong result
 * counts as a failure. Rows and queries alternate between two kinds in step, which makes the
 * expected result of each run known in advance: half the rows, all of the kind asked for.
 * timeReleaseProject() collects the figures, releaseProjectReport() formats them, and the overload
 * without arguments runs both on the real projection, prints the text and returns the verdict.
 */
#include "bigforgotten/rules/ProjectBenchmark.h"

#include "platform/ThreadCPU.h"

#include <algorithm>
#include <cstdio>

namespace BigForgotten::Rules {

namespace {

// Both this and kInput must stay even: that gives each kind ten runs and makes exactly 10,000 rows
// match in each.
constexpr int kRuns = 20;
constexpr int kInput = 20'000;
constexpr double kOld = kBenchmarkNow - 34'560'000; // 400 days before now

// Takes a copy because sorting would otherwise disturb the run order. With 20 values it averages
// those at indexes 9 and 10.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

} // namespace

QString benchmarkHome()
{
    return QStringLiteral("/Users/someone");
}

QList<Candidate> benchmarkRows(int count)
{
    QList<Candidate> rows;
    rows.reserve(count);
    const QString folder = benchmarkHome() + QStringLiteral("/Downloads/file-");
    for (int i = 0; i < count; ++i) {
        Candidate row;
        // File numbers start at 1 and do not repeat, so no two rows share an identity.
        row.id = {1, std::uint64_t(i) + 1};
        row.primaryPath = folder + QString::number(i) + (i % 2 == 0 ? QStringLiteral(".jpg") : QStringLiteral(".mov"));
        row.storage = Storage::allocated(200'000'000);
        row.modified = kOld;
        row.activity = LastActivity{kOld, ActivitySource::opened, true};
        row.verdict = Selectability::selectable();
        rows.append(std::move(row));
    }
    return rows;
}

Query benchmarkQuery(int run)
{
    Query query;
    query.kind = run % 2 == 0 ? Kind::image : Kind::video;
    return query;
}

ProjectTiming timeReleaseProject(const Projection& projection)
{
    // A zone of its own, never the machine's: the figures and the cutoff do
    // not depend on where the benchmark runs.
    const QTimeZone zone = QTimeZone::utc().isValid() ? QTimeZone::utc() : QTimeZone::systemTimeZone();
    // Built once outside the timed span, so the cost of making the rows is not measured.
    const QList<Candidate> rows = benchmarkRows(kInput);
    ProjectTiming timing;
    for (int run = 0; run < kRuns; ++run) {
        const Query query = benchmarkQuery(run);
        const double before = ThreadCPU::seconds();
        const QList<Candidate> shown = projection(rows, query, kBenchmarkNow, zone, benchmarkHome());
        // Read before the checks below, and while the result is still alive, so neither checking
        // nor freeing the list counts towards the time.
        const double after = ThreadCPU::seconds();
        timing.seconds.append(after - before);
        timing.counts.append(int(shown.size()));
        // A run can add at most two errors: one for a wrong count and one for the first row of the
        // wrong kind, where the loop stops.
        if (shown.size() != kInput / 2)
            ++timing.errors;
        for (const Candidate& row : shown) {
            if (kind(row) != query.kind) {
                ++timing.errors;
                break;
            }
        }
    }
    timing.allCount = int(projection(rows, Query{}, kBenchmarkNow, zone, benchmarkHome()).size());
    timing.bytesPerCandidate = int(sizeof(Candidate));
    timing.inputCount = int(rows.size());
    return timing;
}

QByteArray releaseProjectReport(const ProjectTiming& timing)
{
    // With no runs both iterators equal cend() and must not be dereferenced, hence the empty tests
    // that report 0 instead.
    const auto [low, high] = std::minmax_element(timing.seconds.cbegin(), timing.seconds.cend());
    const double min = timing.seconds.isEmpty() ? 0 : *low;
    const double max = timing.seconds.isEmpty() ? 0 : *high;
    QByteArray text = QString::asprintf(
        "bp4 median=%.6f min=%.6f max=%.6f iterations=%d errors=%d all=%d stride=%d input=%d\n",
        median(timing.seconds), min, max, int(timing.seconds.size()), timing.errors, timing.allCount,
        timing.bytesPerCandidate, timing.inputCount).toLatin1();
    // Runs are numbered from 1, and a run without a stored count prints 0 rows.
    for (qsizetype i = 0; i < timing.seconds.size(); ++i)
        text += QString::asprintf("bp4-iteration %d seconds=%.6f rows=%d\n", int(i + 1), timing.seconds.at(i),
                                  i < timing.counts.size() ? timing.counts.at(i) : 0)
                    .toLatin1();
    return text;
}

bool releaseProjectFailed(const ProjectTiming& timing)
{
    return timing.errors != 0 || timing.seconds.size() != kRuns || timing.allCount != kInput;
}

bool releaseProjectFailed()
{
    const ProjectTiming timing = timeReleaseProject(&project);
    const QByteArray text = releaseProjectReport(timing);
    // The report is written and flushed before the verdict is returned, so a failed benchmark
    // still leaves its figures.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return releaseProjectFailed(timing);
}

} // namespace BigForgotten::Rules
