#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// What every benchmark that compares with a peer shares: both sides timed as
// whole processes (our side is the benchmark itself in a mode that does the
// one job and exits), rounds that alternate the contenders, medians with
// their spread, the machine's load, and checks that stop the benchmark before
// a broken input can print a ratio.
namespace BenchRounds {

struct Figures {
    double median = 0;
    double min = 0;
    double max = 0;
    int count = 0;
};
Figures figuresOf(std::vector<double> values);
// "median 12.3 ms (min 11.9, max 14.0)".
QByteArray shown(const Figures& figures, const char* unit = "ms");

// Prints "load average at the start: 1.2 3.4 5.6 on 8 cores" (or "end").
void printLoad(const char* when);

// One whole process: wall time from spawn to its end, exit status and
// standard output.
struct ProcessRun {
    double milliseconds = 0;
    int status = -1; // the exit status; -1 when it did not start or was killed
    QByteArray output;
    qint64 peakBytes = -1; // with runMeasured: the process's own peak resident set
};
ProcessRun runProcess(const QString& program, const QStringList& arguments);
// The same, started from a small launcher that allocates nothing, so that the
// kernel's peak for the child is the child's own (see ownPeakBytes); the
// launcher's start is timed with it, for every contender alike.
ProcessRun runMeasured(const QString& program, const QStringList& arguments);
// This benchmark's own program, for its one-job modes.
QString self();

// Where the benchmarks' files lie: the checkout, the build folder, the built
// application and the launcher runMeasured starts peers from. Only
// Places.cpp knows these absolute paths, so the benchmarks' own sources
// compile alike in every checkout and the compiler cache serves them all.
QString sourceDir();
QString binaryDir();
QString program();
QString peakLauncher();
// This process's peak resident set so far (VmHWM), for a one-job mode to
// print at its end. The kernel's figure for a child (wait4's ru_maxrss) will
// not do: it keeps the high-water mark of the memory the child was spawned
// from, the parent's.
qint64 ownPeakBytes();

// Times each contender once a round, in turn, round after round (after one
// untimed warm-up round), and keeps every round's time under its name.
struct Contender {
    QString name;
    std::function<double()> run; // answers its time in milliseconds
};
std::map<QString, Figures> alternate(const std::vector<Contender>& contenders, int rounds);

// Stops the benchmark with status 2 when `holds` is false, saying what did
// not match: no ratio is printed over a broken input.
void require(bool holds, const QString& what);
// What a failed check does before the benchmark stops (a temporary tree removed).
void atFailure(std::function<void()> cleanUp);

// The totals a scan of the tree at `root` must find, by one walk that never
// follows links or leaves the file system: file entries (every name that is
// not a folder), their bytes each link counted and each file once, folders
// below the root and what folders occupy (the root's included), as `du` adds
// them. Names are taken as bytes.
struct TreeTotals {
    qint64 entries = 0;
    qint64 folders = 0;         // below the root
    qint64 allocatedEach = 0;   // st_blocks × 512, every link counted
    qint64 allocatedOnce = 0;   // every file counted once
    qint64 folderAllocated = 0; // the folders', the root's included
    qint64 rootAllocated = 0;   // the root folder's own
    qint64 duBytes() const { return allocatedOnce + folderAllocated; }
};
TreeTotals totalsOf(const QString& root);

} // namespace BenchRounds
