// Times the Big & Forgotten projection on the built-in benchmark's rows (all
// one size, so the path order decides) at 20,000, 200,000 and 1,000,000 rows,
// against two references over the same rows:
//   floor     one pass, the kind from a tag on each row, std::stable_sort on
//             keys made before the clock starts: what no projection can beat;
//   pipeline  grep '\.jpg$' | LC_ALL=C sort -s -t<TAB> -k1,1nr -k2,2 over the
//             rows as "bytes<TAB>path" lines (wall time of the two processes).
// "project" returns the rows (copies), "indices" their positions, as a list
// over a large scan uses them. Rounds alternate between all four; each figure is a median. The projection
// and the floor are timed by the thread's CPU time, the pipeline by the clock.
// Counts are checked: every run must list half of the rows.
//
// usage: bench_bigforgotten_project [rounds]   (default 20; the pipeline runs every fourth round)

#include "bigforgotten/rules/ProjectBenchmark.h"
#include "platform/ThreadCPU.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace BigForgotten;

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct FloorRow {
    qint64 bytes;
    Kind tag;
    double modified;
    double activity;
    QByteArray key; // the path's composed UTF-8 bytes
};

std::vector<FloorRow> floorRows(const QList<Candidate>& rows)
{
    std::vector<FloorRow> out;
    out.reserve(size_t(rows.size()));
    for (const Candidate& row : rows)
        out.push_back({row.storage.bytes(), row.primaryPath.endsWith(".jpg") ? Kind::image : Kind::video,
                       row.modified, row.activity ? row.activity->date : 0,
                       row.primaryPath.normalized(QString::NormalizationForm_C).toUtf8()});
    return out;
}

size_t floorProject(const std::vector<FloorRow>& rows, Kind kind, double now, double cutoff,
                    std::vector<const FloorRow*>& kept)
{
    kept.clear();
    for (const FloorRow& row : rows)
        if (row.tag == kind && row.bytes >= 100'000'000 && row.bytes >= 10'000'000
            && now >= row.modified + Rules::kForgottenGraceSeconds && row.activity < cutoff)
            kept.push_back(&row);
    std::stable_sort(kept.begin(), kept.end(), [](const FloorRow* a, const FloorRow* b) {
        return a->bytes != b->bytes ? a->bytes > b->bytes : a->key < b->key;
    });
    return kept.size();
}

struct PipelineRun {
    double seconds = 0;
    bool ok = false;
};

PipelineRun runPipeline(const QString& input, bool count, int* lines)
{
    const QString command = QStringLiteral("grep '\\.jpg$' \"$0\" | LC_ALL=C sort -s -t\"$(printf '\\t')\" -k1,1nr -k2,2")
        + (count ? QStringLiteral(" | wc -l") : QStringLiteral(" > /dev/null"));
    QProcess shell;
    QElapsedTimer clock;
    clock.start();
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, input});
    const bool finished = shell.waitForFinished(-1);
    PipelineRun run{double(clock.nsecsElapsed()) / 1e9, finished && shell.exitCode() == 0};
    if (count && lines)
        *lines = shell.readAllStandardOutput().trimmed().toInt();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QTimeZone zone = QTimeZone::utc();
    const double now = Rules::kBenchmarkNow;
    const double cutoff = double(QDateTime::fromSecsSinceEpoch(qint64(now), zone).addMonths(-12).toSecsSinceEpoch());
    QTemporaryDir dir;

    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1;
    std::printf("load average before: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("%9s %11s %9s %11s %9s %9s %9s %9s %8s %8s %9s %9s  %s\n", "rows", "project ms", "ns/row",
                "indices ms", "ns/row", "floor ms", "pipe ms", "ns/row", "p/floor", "i/floor", "p/pipe", "i/pipe",
                "counts");

    bool allRight = true;
    for (const int size : {20'000, 200'000, 1'000'000}) {
        const QList<Candidate> rows = Rules::benchmarkRows(size);
        const std::vector<FloorRow> floor = floorRows(rows);
        const QString input = dir.filePath(QStringLiteral("rows-%1.tsv").arg(size));
        {
            QFile text(input);
            if (!text.open(QIODevice::WriteOnly))
                return 2;
            for (const Candidate& row : rows)
                text.write(QByteArray::number(row.storage.bytes()) + '\t' + row.primaryPath.toUtf8() + '\n');
        }

        std::vector<double> ours, indices, floors, pipes;
        bool countsRight = true;
        std::vector<const FloorRow*> kept;
        for (int round = 0; round < rounds; ++round) {
            const Query query = Rules::benchmarkQuery(round);
            const double a = ThreadCPU::seconds();
            const QList<Candidate> shown = Rules::project(rows, query, now, zone, Rules::benchmarkHome());
            const double b = ThreadCPU::seconds();
            ours.push_back(b - a);
            countsRight = countsRight && shown.size() == size / 2;

            const double e = ThreadCPU::seconds();
            const QList<qsizetype> order = Rules::projectIndices(rows, query, now, zone, Rules::benchmarkHome());
            const double g = ThreadCPU::seconds();
            indices.push_back(g - e);
            countsRight = countsRight && order.size() == size / 2;

            const double c = ThreadCPU::seconds();
            const size_t floorCount = floorProject(floor, query.kind, now, cutoff, kept);
            const double d = ThreadCPU::seconds();
            floors.push_back(d - c);
            countsRight = countsRight && floorCount == size_t(size / 2);

            if (round % 4 == 0) {
                const PipelineRun run = runPipeline(input, false, nullptr);
                pipes.push_back(run.seconds);
                countsRight = countsRight && run.ok;
            }
        }
        int lines = 0;
        runPipeline(input, true, &lines);
        countsRight = countsRight && lines == size / 2;
        allRight = allRight && countsRight;

        const double o = median(ours), i = median(indices), f = median(floors), p = median(pipes);
        std::printf("%9d %11.3f %9.1f %11.3f %9.1f %9.3f %9.1f %9.1f %8.2f %8.2f %9.3f %9.3f  %s\n", size, o * 1e3,
                    o * 1e9 / size, i * 1e3, i * 1e9 / size, f * 1e3, p * 1e3, p * 1e9 / size, f > 0 ? o / f : 0,
                    f > 0 ? i / f : 0, p > 0 ? o / p : 0, p > 0 ? i / p : 0, countsRight ? "right" : "WRONG");
    }
    if (::getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1;
    std::printf("load average after: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("goals: <= 3x the floor at every size; <= 0.3x the pipeline at 1,000,000 rows\n");
    if (!allRight) {
        std::printf("CHECK FAILED: a projection, the floor or the pipeline did not list half of the rows\n");
        return 2;
    }
    return 0;
}
