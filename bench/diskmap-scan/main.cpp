// Measures the disk scanner on one generated tree against du, gdu and ncdu,
// and the resident memory a finished scan holds per entry.
//
// usage: bench_diskmap_scan [tree-folder]
//   tree-folder  where the tree lives (default: bench-trees/diskmap-scan in
//                the build folder); built there once, reused afterwards
//        bench_diskmap_scan --ours N tree-folder
//                only our full scan, N times, each time printed (for profiling)
//        bench_diskmap_scan --reference N tree-folder
//                only the reference walk (below), N times
//
// After one warm-up each, five alternating rounds time our full scan (the
// whole-disk map's kind, from the call to the final ordered snapshot; the
// time until the call returns, after it has given its heap back, is printed
// beside it), `du -s -x`, `gdu -n -p -s -x` and `ncdu -0 -x -o /dev/null`;
// the figures are medians. The same rounds time a reference walk that makes
// only the system calls every scan makes, so the figures show how much of our
// time is left above the calls themselves on this machine. The memory figure
// comes from a fresh process of this program (VmRSS growth with the final
// snapshot held; peak printed too).

#include "ReferenceWalk.h"
#include "trees/BenchTree.h"

#include "diskmap/scanner/SpaceMapScanner.h"
#include "platform/ChildProcess.h"
#include "platform/DirectoryLister.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

struct Peer {
    QString name;
    QString program;
    QStringList arguments;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 statusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return int(::sysconf(_SC_NPROCESSORS_ONLN));
}

struct Tally {
    qint64 nodes = 0;
    qint64 files = 0;
    qint64 folders = 0;
    qint64 duplicates = 0;
    qint64 partial = 0;
};

void tally(const SpaceMapNode& node, Tally& into)
{
    ++into.nodes;
    if (node.isDirectory())
        ++into.folders;
    else if (!node.isSymlink() && (node.fileCount() == 1 || node.isDuplicateHardLink()))
        ++into.files;
    if (node.isDuplicateHardLink())
        ++into.duplicates;
    if (node.isPartial())
        ++into.partial;
    const qsizetype count = node.childCount();
    for (qsizetype i = 0; i < count; ++i)
        tally(node.child(i), into);
}

struct TimedScan {
    SpaceMapSnapshot last;
    double toFinal = 0;  // ms from the call to the final ordered snapshot
    double toReturn = 0; // ms from the call to its return (the scan's heap given back by then)
};

TimedScan fullScan(const QString& root)
{
    TimedScan scan;
    QElapsedTimer timer;
    timer.start();
    SpaceMapScanner::scan(root, SpaceMapScanner::ProgressDetail::fullTree, [&](const SpaceMapSnapshot& snapshot) {
        if (snapshot.finished)
            scan.toFinal = double(timer.nsecsElapsed()) / 1e6;
        // The whole-disk map hands every snapshot on; the last one is kept.
        scan.last = snapshot;
    });
    scan.toReturn = double(timer.nsecsElapsed()) / 1e6;
    return scan;
}

// The fresh process that measures memory.
int measureMemory(const QString& root)
{
    // Fixed costs that do not grow with the tree (the collation tables for
    // names like the tree's, the ordering threads' stacks) are paid before
    // the baseline, by a scan of a small tree of the same make with as many
    // threads (each thread keeps a heap of its own).
    QTemporaryDir warm;
    for (int folder = 0; folder < 460; ++folder) {
        const QString path = warm.path() + QStringLiteral("/Folder %1").arg(folder);
        QDir().mkpath(path);
        for (const char* name : {"IMG_12.jpg", "notes-3.txt", "report 45.pdf", "data_6.dat", "backup-78.log"})
            QFile(path + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    }
    (void)fullScan(warm.path());
    const qint64 before = statusField("VmRSS:");
    const qint64 anonymousBefore = statusField("RssAnon:");
    SpaceMapSnapshot final;
    SpaceMapScanner::scan(root, SpaceMapScanner::ProgressDetail::fullTree, [&](const SpaceMapSnapshot& snapshot) {
        if (snapshot.finished)
            final = snapshot;
    });
    const qint64 after = statusField("VmRSS:");
    const qint64 peak = statusField("VmHWM:");
    const qint64 anonymousAfter = statusField("RssAnon:");
    Tally counted;
    tally(final.root, counted);
    std::printf("memory before=%lld after=%lld peak=%lld anonymous=%lld entries=%lld total=%lld partial=%d\n",
                static_cast<long long>(before), static_cast<long long>(after), static_cast<long long>(peak),
                static_cast<long long>(anonymousAfter - anonymousBefore), static_cast<long long>(counted.nodes),
                static_cast<long long>(final.root.allocatedBytes()), int(final.partial));
    return 0;
}

// Our scan alone, for a profiler: no peers, no memory process.
int oursOnly(const QString& root, int runs)
{
    std::vector<double> totals;
    std::vector<double> returns;
    std::vector<double> walks;
    for (int run = 0; run < std::max(runs, 1); ++run) {
        const TimedScan scan = fullScan(root);
        totals.push_back(scan.toFinal);
        returns.push_back(scan.toReturn);
        walks.push_back(scan.last.elapsed * 1e3);
        std::printf("run %d: %.1f ms to the final snapshot (walk %.1f ms, returned at %.1f ms), %lld files\n",
                    run + 1, scan.toFinal, scan.last.elapsed * 1e3, scan.toReturn,
                    static_cast<long long>(scan.last.root.fileCount()));
    }
    std::printf("median of %d: %.1f ms to the final snapshot (walk %.1f ms, returned at %.1f ms) on %d cores\n",
                int(totals.size()), median(totals), median(walks), median(returns), cores());
    return 0;
}

// The reference walk alone, for comparing it with `--ours` run by run.
int referenceOnly(const QString& root, int runs)
{
    std::vector<double> totals;
    for (int run = 0; run < std::max(runs, 1); ++run) {
        const ReferenceWalk::Result walk = ReferenceWalk::run(root);
        totals.push_back(walk.milliseconds);
        std::printf("run %d: %.1f ms, %lld entries\n", run + 1, walk.milliseconds, static_cast<long long>(walk.entries));
    }
    std::printf("median of %d: %.1f ms on %d cores\n", int(totals.size()), median(totals), cores());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--memory"))
        return measureMemory(QFileInfo(arguments[2]).absoluteFilePath());
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--reference"))
        return referenceOnly(QFileInfo(arguments[3]).absoluteFilePath(), arguments[2].toInt());
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--ours"))
        return oursOnly(QFileInfo(arguments[3]).absoluteFilePath(), arguments[2].toInt());

    // The scanner takes absolute roots only; a relative one would time a scan of nothing.
    const QString root = QDir::cleanPath(
        QFileInfo(arguments.size() > 1 ? arguments[1] : QStringLiteral(LARKSPAN_BENCH_TREE)).absoluteFilePath());
    ChildProcess::run({QStringLiteral("/bin/bash"), {QStringLiteral(LARKSPAN_BENCH_SETUP)}});

    QString error;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::ensure(root, BenchTree::diskScanShape(), error);
    if (!manifest) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::string fileSystem = "unknown";
    const int rootFd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
        if (const auto volume = DirectoryLister::volumeOf(rootFd))
            fileSystem = volume->typeName;
        ::close(rootFd);
    }

    std::vector<Peer> peers = {
        {QStringLiteral("du"), QStringLiteral("/usr/bin/du"), {QStringLiteral("-s"), QStringLiteral("-x"), QStringLiteral("-B1"), root}},
        {QStringLiteral("gdu"), QStringLiteral("/usr/bin/gdu"),
         {QStringLiteral("-n"), QStringLiteral("-p"), QStringLiteral("-s"), QStringLiteral("-x"), root}},
        {QStringLiteral("ncdu"), QStringLiteral("/usr/bin/ncdu"),
         {QStringLiteral("-0"), QStringLiteral("-x"), QStringLiteral("-o"), QStringLiteral("/dev/null"), root}},
    };
    std::vector<Peer> present;
    for (const Peer& peer : peers) {
        if (ChildProcess::isExecutableFile(peer.program))
            present.push_back(peer);
        else
            std::printf("%s: not installed, skipped\n", qPrintable(peer.name));
    }

    std::map<QString, std::vector<double>> times;
    std::vector<double> walkTimes;
    std::vector<double> returnTimes;
    std::vector<double> referenceTimes;
    qint64 referenceEntries = 0;
    QByteArray duOutput;
    SpaceMapSnapshot ours;
    const auto runOurs = [&] {
        const TimedScan scan = fullScan(root);
        ours = scan.last;
        returnTimes.push_back(scan.toReturn);
        return scan.toFinal;
    };
    const auto runPeer = [&](const Peer& peer) {
        QElapsedTimer timer;
        timer.start();
        const ChildProcess::Result result = ChildProcess::run({peer.program, peer.arguments});
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (peer.name == QLatin1String("du"))
            duOutput = result.standardOutput;
        if (!result.launched || result.exitStatus != 0)
            std::printf("%s failed (status %d)\n", qPrintable(peer.name), result.exitStatus);
        return ms;
    };
    const auto runReference = [&] {
        const ReferenceWalk::Result walk = ReferenceWalk::run(root);
        referenceEntries = walk.entries;
        return walk.milliseconds;
    };
    // Warm-up: every contender once, caches filled.
    runOurs();
    returnTimes.clear();
    runReference();
    for (const Peer& peer : present)
        runPeer(peer);
    for (int round = 0; round < 5; ++round) {
        times[QStringLiteral("ours")].push_back(runOurs());
        walkTimes.push_back(ours.elapsed * 1e3);
        referenceTimes.push_back(runReference());
        for (const Peer& peer : present)
            times[peer.name].push_back(runPeer(peer));
    }

    const ChildProcess::Result memoryRun = ChildProcess::run(
        {QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), root}});

    Tally counted;
    tally(ours.root, counted);
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("machine: %d cores, load average %.1f %.1f %.1f (shared machine: figures are noisy)\n", cores(),
                load[0], load[1], load[2]);
    std::printf("tree: %s on %s\n", qPrintable(root), fileSystem.c_str());
    std::printf("  generated: %lld file entries (%lld hard links), %lld folders, %lld bytes of content\n",
                static_cast<long long>(manifest->entries), static_cast<long long>(manifest->hardLinks),
                static_cast<long long>(manifest->folders), static_cast<long long>(manifest->bytes));
    std::printf("  scanned:   %lld file entries (%lld further hard links), %lld folders below the root, "
                "%lld files counted, finished %s, partial %s\n",
                static_cast<long long>(counted.files), static_cast<long long>(counted.duplicates),
                static_cast<long long>(counted.folders - 1), static_cast<long long>(ours.root.fileCount()),
                ours.finished ? "yes" : "no", ours.partial ? "yes" : "no");
    const double oursMs = median(times[QStringLiteral("ours")]);
    const double returnMs = median(returnTimes);
    std::printf("medians of 5 runs:\n  ours (4 readers, full tree): %8.1f ms to the final ordered snapshot (walk %.1f "
                "ms, then ordering; the call returned at %.1f ms, its heap given back)\n",
                oursMs, median(walkTimes), returnMs);
    const double referenceMs = median(referenceTimes);
    std::printf("  reference walk (the calls alone, 4 threads): %.1f ms for %lld entries   ours / reference = %.3f\n",
                referenceMs, static_cast<long long>(referenceEntries), oursMs / referenceMs);
    for (const Peer& peer : present) {
        const double peerMs = median(times[peer.name]);
        std::printf("  %-27s %8.1f ms   ours / %s = %.3f (to the return: %.3f); reference / %s = %.3f\n",
                    qPrintable(peer.name + QLatin1Char(':')), peerMs, qPrintable(peer.name), oursMs / peerMs,
                    returnMs / peerMs, qPrintable(peer.name), referenceMs / peerMs);
    }
    std::printf("goals: ours / du <= 0.25 (four readers); ours / gdu <= 0.6 (on 8 cores)\n");
    std::printf("root total: ours %lld bytes, du -s -x %s bytes (du also counts the root folder itself)\n",
                static_cast<long long>(ours.root.allocatedBytes()),
                duOutput.trimmed().split('\t').value(0).constData());

    const QList<QByteArray> fields = memoryRun.standardOutput.trimmed().split(' ');
    std::map<QByteArray, qint64> memory;
    for (const QByteArray& field : fields) {
        const QList<QByteArray> pair = field.split('=');
        if (pair.size() == 2)
            memory[pair[0]] = pair[1].toLongLong();
    }
    if (memory.count("entries") && memory["entries"] > 0) {
        const double entries = double(memory["entries"]);
        std::printf("memory (fresh process, final snapshot held): %lld entries, VmRSS growth %.1f MiB = %.1f "
                    "bytes/entry (anonymous memory %.1f bytes/entry), peak growth %.1f MiB = %.1f bytes/entry "
                    "(goal <= 48)\n",
                    static_cast<long long>(memory["entries"]), double(memory["after"] - memory["before"]) / 1048576,
                    double(memory["after"] - memory["before"]) / entries, double(memory["anonymous"]) / entries,
                    double(memory["peak"] - memory["before"]) / 1048576,
                    double(memory["peak"] - memory["before"]) / entries);
    } else {
        std::printf("memory: the measuring process gave no figures (%s)\n", memoryRun.standardError.constData());
    }
    return 0;
}
