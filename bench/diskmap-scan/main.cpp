// Measures the disk scanner on one generated tree against du, gdu and ncdu,
// as whole processes, and the whole-process memory peak per entry.
//
// usage: bench_diskmap_scan [tree-folder] [files]
//   tree-folder  where the tree lives (default: bench-trees/diskmap-scan in
//                the build folder); built there once, reused afterwards
//   files        file entries (default 300000, about 16 GB); a smaller tree
//                of the same make, with as many hard links and folders to
//                the entry, is its own tree (seeded by its size)
//        bench_diskmap_scan --one folder
//                one full scan of the folder, its counts printed (the whole
//                process the comparison times)
//        bench_diskmap_scan --ours N tree-folder
//                only our full scan, N times, each time printed (for profiling)
//        bench_diskmap_scan --reference N tree-folder
//                only the reference walk (below), N times
//
// After one warm-up round, five rounds alternate: our full scan in this
// process (the whole-disk map's kind, from the call to the final ordered
// snapshot), the same scan as a whole process of this program (`--one`),
// `du -s -x`, `gdu -n -p -s -x` and `ncdu -0 -x -o /dev/null`; the figures are
// medians with their spread. The same rounds time a reference walk that makes
// only the system calls every scan makes, in this process and as a whole
// process of its own (`--reference 1`, to set beside `--one`), so the figures
// show how much of our time is left above the calls themselves on this
// machine. Memory is the whole process's peak growth: the peak of a scan of a
// tree of the same make with 300,000 small files (built once beside the timed
// tree) less the peak of a scan of an empty folder, per entry. What the scan
// found is checked against the tree as generated and against du (which adds
// the folders' own blocks); a mismatch stops the benchmark before any ratio
// is printed.

#include "ReferenceWalk.h"
#include "rounds/Rounds.h"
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

// The shared disk-scan tree (300,000 file entries, 300 further hard links,
// 20 chains 10–20 deep; real bytes over three years), scaled to `files`
// entries when a smaller run is asked for.
BenchTree::Shape scanTree(qint64 files)
{
    BenchTree::Shape shape = BenchTree::diskScanShape();
    if (files == shape.files)
        return shape;
    shape.seed ^= quint64(files);
    shape.hardLinks = files / 1000;
    shape.tops = std::max<qint64>(1, files * shape.tops / shape.files);
    shape.files = files;
    return shape;
}

// The tree the memory goal is checked on: the same make with 300,000 file
// entries all small, since what a scan holds grows with its entries, not with
// their bytes (1.2 GB where the timed tree takes about 16 GB).
BenchTree::Shape memoryTree()
{
    BenchTree::Shape shape = scanTree(300000);
    shape.seed = 0x4C61726B4D656D6FULL;
    shape.smallShare = 1 - shape.emptyShare;
    shape.largeMost = 0;
    return shape;
}

struct Peer {
    QString name;
    QString program;
    QStringList arguments;
};

double median(std::vector<double> values)
{
    return BenchRounds::figuresOf(std::move(values)).median;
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

// One scan as a whole process: its counts, for the comparison to check, and
// its own peak resident set.
int oneScan(const QString& root)
{
    const TimedScan scan = fullScan(root);
    Tally counted;
    tally(scan.last.root, counted);
    std::printf("nodes=%lld files=%lld folders=%lld duplicates=%lld bytes=%lld partial=%d finished=%d peak=%lld\n",
                static_cast<long long>(counted.nodes), static_cast<long long>(counted.files),
                static_cast<long long>(counted.folders), static_cast<long long>(counted.duplicates),
                static_cast<long long>(scan.last.root.allocatedBytes()), int(scan.last.partial),
                int(scan.last.finished), static_cast<long long>(BenchRounds::ownPeakBytes()));
    return 0;
}

// "key=value" words of a line.
std::map<QByteArray, qint64> fieldsOf(const QByteArray& line)
{
    std::map<QByteArray, qint64> fields;
    for (const QByteArray& field : line.trimmed().split(' ')) {
        const QList<QByteArray> pair = field.split('=');
        if (pair.size() == 2)
            fields[pair[0]] = pair[1].toLongLong();
    }
    return fields;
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

bool duPresent(const std::vector<Peer>& present)
{
    return std::any_of(present.begin(), present.end(), [](const Peer& peer) { return peer.name == QLatin1String("du"); });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--one"))
        return oneScan(QFileInfo(arguments[2]).absoluteFilePath());
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--reference"))
        return referenceOnly(QFileInfo(arguments[3]).absoluteFilePath(), arguments[2].toInt());
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--ours"))
        return oursOnly(QFileInfo(arguments[3]).absoluteFilePath(), arguments[2].toInt());

    BenchRounds::printLoad("start");
    // The scanner takes absolute roots only; a relative one would time a scan of nothing.
    const QString root = QDir::cleanPath(
        QFileInfo(arguments.size() > 1 ? arguments[1] : BenchRounds::binaryDir() + QStringLiteral("/bench-trees/diskmap-scan")).absoluteFilePath());
    ChildProcess::run({QStringLiteral("/bin/bash"), {BenchRounds::sourceDir() + QStringLiteral("/bench/diskmap-scan/setup.sh")}});

    QString error;
    const qint64 files = arguments.size() > 2 ? std::max<qint64>(1000, arguments[2].toLongLong()) : 300000;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::ensure(root, scanTree(files), error);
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
    // What is on disk must be the tree as generated, before anything is timed.
    const BenchRounds::TreeTotals totals = BenchRounds::totalsOf(root);
    BenchRounds::require(totals.entries == manifest->entries && totals.folders == manifest->folders,
                         QStringLiteral("the tree holds %1 file entries and %2 folders, generated were %3 and %4")
                             .arg(totals.entries).arg(totals.folders).arg(manifest->entries).arg(manifest->folders));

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

    std::vector<double> walkTimes;
    qint64 referenceEntries = 0;
    QByteArray duOutput;
    QByteArray oneOutput;
    SpaceMapSnapshot ours;
    std::vector<BenchRounds::Contender> contenders;
    contenders.push_back({QStringLiteral("ours"), [&] {
                              const TimedScan scan = fullScan(root);
                              ours = scan.last;
                              walkTimes.push_back(scan.last.elapsed * 1e3);
                              return scan.toFinal;
                          }});
    contenders.push_back({QStringLiteral("ours as a process"), [&] {
                              const BenchRounds::ProcessRun run =
                                  BenchRounds::runProcess(BenchRounds::self(), {QStringLiteral("--one"), root});
                              BenchRounds::require(run.status == 0, QStringLiteral("the --one process failed"));
                              oneOutput = run.output;
                              return run.milliseconds;
                          }});
    contenders.push_back({QStringLiteral("reference as a process"), [&] {
                              const BenchRounds::ProcessRun run = BenchRounds::runProcess(
                                  BenchRounds::self(), {QStringLiteral("--reference"), QStringLiteral("1"), root});
                              BenchRounds::require(run.status == 0, QStringLiteral("the --reference process failed"));
                              return run.milliseconds;
                          }});
    contenders.push_back({QStringLiteral("reference"), [&] {
                              const ReferenceWalk::Result walk = ReferenceWalk::run(root);
                              referenceEntries = walk.entries;
                              return walk.milliseconds;
                          }});
    for (const Peer& peer : present) {
        contenders.push_back({peer.name, [&, peer] {
                                  const BenchRounds::ProcessRun run = BenchRounds::runProcess(peer.program, peer.arguments);
                                  BenchRounds::require(run.status == 0, peer.name + QStringLiteral(" failed"));
                                  if (peer.name == QLatin1String("du"))
                                      duOutput = run.output;
                                  return run.milliseconds;
                              }});
    }
    std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(contenders, 5);
    walkTimes.erase(walkTimes.begin()); // the warm-up's

    // Memory: the peak of a whole process scanning the memory tree, less the
    // peak of the same process scanning an empty folder (what does not grow
    // with the tree); medians of three.
    const QString memoryRoot = root + QStringLiteral("-entries");
    const std::optional<BenchTree::Manifest> memoryManifest = BenchTree::ensure(memoryRoot, memoryTree(), error);
    if (!memoryManifest) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir empty;
    std::vector<double> emptyPeaks;
    std::vector<double> treePeaks;
    qint64 memoryNodes = 0;
    for (int run = 0; run < 3; ++run) {
        for (const QString& folder : {empty.path(), memoryRoot}) {
            const BenchRounds::ProcessRun one = BenchRounds::runProcess(BenchRounds::self(), {QStringLiteral("--one"), folder});
            BenchRounds::require(one.status == 0, QStringLiteral("the --one process failed on %1").arg(folder));
            const qint64 peak = fieldsOf(one.output)["peak"];
            BenchRounds::require(peak > 0, QStringLiteral("the --one process gave no peak"));
            (folder == memoryRoot ? treePeaks : emptyPeaks).push_back(double(peak));
            if (folder == memoryRoot)
                memoryNodes = fieldsOf(one.output)["nodes"];
        }
    }
    BenchRounds::require(memoryNodes == memoryManifest->entries + memoryManifest->folders + 1,
                         QStringLiteral("the memory tree's scan found %1 entries, generated were %2")
                             .arg(memoryNodes).arg(memoryManifest->entries + memoryManifest->folders + 1));

    // What the scans found, against the tree and du, before any ratio.
    Tally counted;
    tally(ours.root, counted);
    const qint64 duBytes = duOutput.trimmed().split('\t').value(0).toLongLong();
    std::map<QByteArray, qint64> one = fieldsOf(oneOutput);
    BenchRounds::require(ours.finished && !ours.partial, QStringLiteral("the scan did not finish or was partial"));
    BenchRounds::require(counted.files == manifest->entries && counted.duplicates == manifest->hardLinks
                             && counted.folders - 1 == manifest->folders,
                         QStringLiteral("the scan found %1 file entries (%2 further hard links) and %3 folders; "
                                        "generated were %4 (%5) and %6")
                             .arg(counted.files).arg(counted.duplicates).arg(counted.folders - 1)
                             .arg(manifest->entries).arg(manifest->hardLinks).arg(manifest->folders));
    BenchRounds::require(one["nodes"] == counted.nodes && one["bytes"] == ours.root.allocatedBytes(),
                         QStringLiteral("the --one process found %1 entries and %2 bytes, this process %3 and %4")
                             .arg(one["nodes"]).arg(one["bytes"]).arg(counted.nodes).arg(ours.root.allocatedBytes()));
    // The scan counts what lies below the root; du adds the root folder's own blocks.
    BenchRounds::require(ours.root.allocatedBytes() == totals.duBytes() - totals.rootAllocated,
                         QStringLiteral("the scan found %1 bytes; the files and folders below hold %2")
                             .arg(ours.root.allocatedBytes()).arg(totals.duBytes() - totals.rootAllocated));
    BenchRounds::require(duPresent(present) == false || duBytes == totals.duBytes(),
                         QStringLiteral("du -s -x found %1 bytes; the files and folders hold %2")
                             .arg(duBytes).arg(totals.duBytes()));
    BenchRounds::require(referenceEntries == manifest->entries + manifest->folders,
                         QStringLiteral("the reference walk listed %1 names, generated were %2")
                             .arg(referenceEntries).arg(manifest->entries + manifest->folders));

    std::printf("tree: %s on %s\n", qPrintable(root), fileSystem.c_str());
    std::printf("  generated and found: %lld file entries (%lld hard links), %lld folders, %lld bytes of content; "
                "%lld bytes allocated with the folders (du -s -x agrees)\n",
                static_cast<long long>(manifest->entries), static_cast<long long>(manifest->hardLinks),
                static_cast<long long>(manifest->folders), static_cast<long long>(manifest->bytes),
                static_cast<long long>(ours.root.allocatedBytes()));
    const BenchRounds::Figures& inProcess = figures[QStringLiteral("ours")];
    const BenchRounds::Figures& whole = figures[QStringLiteral("ours as a process")];
    const BenchRounds::Figures& reference = figures[QStringLiteral("reference")];
    std::printf("ours, in this process (4 readers, full tree, to the final ordered snapshot): %s; walk median %.1f ms\n",
                BenchRounds::shown(inProcess).constData(), BenchRounds::figuresOf(walkTimes).median);
    std::printf("ours, a whole process (--one):                                          %s\n",
                BenchRounds::shown(whole).constData());
    std::printf("reference walk (the calls alone, 4 threads, %lld names):                 %s; ours in-process / "
                "reference = %.3f\n",
                static_cast<long long>(referenceEntries), BenchRounds::shown(reference).constData(),
                inProcess.median / reference.median);
    const BenchRounds::Figures& referenceWhole = figures[QStringLiteral("reference as a process")];
    std::printf("reference walk, a whole process (--reference 1):                     %s; ours / reference as whole "
                "processes = %.3f (goal <= 1.1: %s)\n",
                BenchRounds::shown(referenceWhole).constData(), whole.median / referenceWhole.median,
                whole.median / referenceWhole.median <= 1.1 ? "met" : "MISSED");
    for (const Peer& peer : present) {
        const BenchRounds::Figures& theirs = figures[peer.name];
        std::printf("%-5s a whole process: %s   ours / %s: whole processes %.3f, in-process %.3f\n",
                    qPrintable(peer.name), BenchRounds::shown(theirs).constData(), qPrintable(peer.name),
                    whole.median / theirs.median, inProcess.median / theirs.median);
    }
    std::printf("goals: ours / du <= 0.25 (four readers); ours / gdu <= 0.6 (on 8 cores)\n");

    const double treePeak = BenchRounds::figuresOf(treePeaks).median;
    const double emptyPeak = BenchRounds::figuresOf(emptyPeaks).median;
    const double perEntry = (treePeak - emptyPeak) / double(memoryNodes);
    std::printf("memory: whole-process peak %.1f MiB scanning %lld entries (all files small), %.1f MiB scanning an "
                "empty folder (medians of 3): growth %.1f MiB = %.1f bytes/entry; goal <= 48: %s\n",
                treePeak / 1048576, static_cast<long long>(memoryNodes), emptyPeak / 1048576,
                (treePeak - emptyPeak) / 1048576, perEntry, perEntry <= 48 ? "met" : "MISSED");
    BenchRounds::printLoad("end");
    return 0;
}
