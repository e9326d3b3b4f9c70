// Times a Big & Forgotten scan of a generated tree against find.
//
// usage: bench_bigforgotten_scan [folder] [files]
//   folder  where the tree lives (default: bench-trees/bigforgotten-scan in
//           the build folder): "tree" (the disk-map benchmark's shape,
//           300,000 entries, about 13 GB) and "big" (20 files of 10-20 MB of
//           allocated blocks); built once, reused afterwards
//   files   the tree's file entries (default 300000, at least 10000), its
//           folders and links in proportion, for a disk with less room
//
//        bench_bigforgotten_scan --scan folder
//           one store scan(refresh: true) of the folder to its published
//           rows, its counts printed (the whole process the comparison times)
//
// After one warm-up each, five alternating rounds time as whole processes:
// our scan (`--scan`) and `find <folder> -xdev -printf '%s %b %T@ %p\n'`;
// then, in this process, the per-row stage (the guard's verdict, the dates
// and the download hosts) over 3,000 files of the tree. Medians with their
// spread and the load. The files our scan counted, its rows (the 20 big
// files) and find's lines are checked against the tree before any ratio; a
// mismatch stops the benchmark with status 2.
//
// The guard is timed as the store runs it (its context prepared once for all
// rows, each row's stat the walk's) and as one call per row would (the
// context worked out again for each path), with the ratio of the two.

#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include "bigforgotten/BigForgottenStore.h"
#include "bigforgotten/rules/Guard.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/probes/DownloadSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double median(std::vector<double> values)
{
    return BenchRounds::figuresOf(std::move(values)).median;
}

BigForgottenStore::Environment environmentFor(const QString& root)
{
    BigForgottenStore::Environment env = BigForgottenStore::Environment::live(root);
    env.volumeSource = [] { return QList<SpaceMapMountedVolume>{}; };
    env.destinationReader = [] { return QList<TimeMachineDestinations::Place>{}; };
    return env;
}

// One scan to its published rows, as a whole process of its own.
int scanOnce(const QString& root)
{
    BigForgottenStore store(root, environmentFor(root));
    store.scan(true);
    while (store.phase().kind == BigForgotten::ScanPhase::Kind::scanning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("files=%lld rows=%lld\n", static_cast<long long>(store.scannedFiles()),
                static_cast<long long>(store.candidates().size()));
    return 0;
}

qint64 fieldOf(const QByteArray& output, const QByteArray& key)
{
    for (const QByteArray& word : output.trimmed().split(' ')) {
        if (word.startsWith(QByteArray(key + '=')))
            return word.mid(key.size() + 1).toLongLong();
    }
    return -1;
}

bool makeBigFiles(const QString& folder)
{
    QDir().mkpath(folder);
    for (int i = 0; i < 20; ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/big-%1.bin").arg(i));
        const qint64 bytes = 10'000'000 + qint64(i) * 500'000;
        struct stat info {};
        if (::stat(path.constData(), &info) == 0 && info.st_size == bytes)
            continue;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::posix_fallocate(fd, 0, bytes) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::close(fd);
    }
    return true;
}

// Regular files of the tree, in a fixed order, at most `count`, each with
// what the walk read of it.
QList<BigForgotten::ItemPath> someFiles(const SpaceMapNode& node, qsizetype count,
                                        std::vector<SpaceMapProtection::EntryStat>& stats)
{
    QList<BigForgotten::ItemPath> files;
    QList<SpaceMapNode> stack{node};
    while (!stack.isEmpty() && files.size() < count) {
        const SpaceMapNode at = stack.takeLast();
        if (at.isDirectory()) {
            for (qsizetype i = at.childCount(); i-- > 0;)
                stack.append(at.child(i));
        } else if (!at.isSymlink()) {
            files.append({at.path(), at.nativePath()});
            stats.push_back({at.device(), at.fileID(), S_IFREG});
        }
    }
    return files;
}

BenchTree::Shape treeShape(qint64 files)
{
    BenchTree::Shape shape = BenchTree::diskScanShape();
    if (files == shape.files)
        return shape;
    shape.seed ^= quint64(files);
    shape.hardLinks = std::max<qint64>(1, shape.hardLinks * files / shape.files);
    shape.tops = std::max<qint64>(1, shape.tops * files / shape.files);
    shape.chains = std::max<qint64>(1, shape.chains * files / shape.files);
    shape.files = files;
    return shape;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArrayView(argv[1]) == "--scan")
        return scanOnce(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
    BenchRounds::printLoad("start");
    const QString root = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : BenchRounds::binaryDir() + QStringLiteral("/bench-trees/bigforgotten-scan"))
                             .absoluteFilePath();
    QString error;
    const qint64 fileCount = argc > 2 ? std::max<qint64>(10000, QByteArray(argv[2]).toLongLong()) : 300000;
    const std::optional<BenchTree::Manifest> manifest =
        BenchTree::ensure(root + QStringLiteral("/tree"), treeShape(fileCount), error);
    if (!manifest || !makeBigFiles(root + QStringLiteral("/big"))) {
        std::printf("cannot build the tree: %s\n", qPrintable(error));
        return 1;
    }
    constexpr qint64 kBigFiles = 20;
    // The tree as generated; the folder holds it, the big files and the
    // tree's manifest beside it, all of which the scan and find count.
    const BenchRounds::TreeTotals treeTotals = BenchRounds::totalsOf(root + QStringLiteral("/tree"));
    BenchRounds::require(treeTotals.entries == manifest->entries && treeTotals.folders == manifest->folders,
                         QStringLiteral("the tree holds %1 file entries and %2 folders, generated were %3 and %4")
                             .arg(treeTotals.entries).arg(treeTotals.folders).arg(manifest->entries)
                             .arg(manifest->folders));
    const BenchRounds::TreeTotals totals = BenchRounds::totalsOf(root);
    BenchRounds::require(totals.entries >= manifest->entries + kBigFiles && totals.folders == manifest->folders + 2,
                         QStringLiteral("the folder holds %1 file entries and %2 folders, expected at least %3 and %4")
                             .arg(totals.entries).arg(totals.folders).arg(manifest->entries + kBigFiles)
                             .arg(manifest->folders + 2));

    BigForgottenStore::Environment env = environmentFor(root);
    BigForgottenStore store(root, env);
    const BigForgotten::GuardContext context = BigForgottenStore::completed(store.guardBasis(), env.runningBundles);

    QByteArray scanOutput;
    const auto runScan = [&] {
        const BenchRounds::ProcessRun run = BenchRounds::runProcess(BenchRounds::self(), {QStringLiteral("--scan"), root});
        BenchRounds::require(run.status == 0, QStringLiteral("the --scan process failed"));
        scanOutput = run.output;
        return run.milliseconds;
    };
    // The per-row stage over files of the tree, from one walk of it.
    SpaceMapSnapshot tree;
    SpaceMapScanner::scan(root, SpaceMapScanner::ProgressDetail::fullTree,
                          [&](const SpaceMapSnapshot& snapshot) { tree = snapshot; });
    std::vector<SpaceMapProtection::EntryStat> stats;
    const QList<BigForgotten::ItemPath> files = someFiles(tree.root, 3000, stats);
    BenchRounds::require(files.size() == 3000, QStringLiteral("the tree gave %1 files for the per-row stage").arg(files.size()));
    QStringList shown;
    for (const BigForgotten::ItemPath& file : files)
        shown.append(file.path);
    std::vector<double> guards, dating, hosting, singles;
    qint64 selectable = 0;
    qsizetype dated = 0;
    qsizetype hosted = 0;
    const auto runRows = [&] {
        QElapsedTimer timer;
        timer.start();
        selectable = 0;
        const SpaceMapProtection::ScopedPathMemo memo; // as the scan holds it
        const BigForgotten::Guard::Checker checker(context);
        for (qsizetype i = 0; i < shown.size(); ++i)
            selectable += checker.canSelect(shown[i], stats[size_t(i)]).isSelectable() ? 1 : 0;
        const qint64 guarded = timer.nsecsElapsed();
        const QList<BigForgotten::LastActivity> dates = BigForgottenStore::enrich(files, env.fileIndex);
        const qint64 datedAt = timer.nsecsElapsed();
        // As the store reads them: by each row's own bytes.
        for (const BigForgotten::ItemPath& file : files) {
            if (DownloadSource::nativeHost(file.bytes()))
                ++hosted;
        }
        const qint64 all = timer.nsecsElapsed();
        dated = dates.size();
        guards.push_back(double(guarded) / 1e6);
        dating.push_back(double(datedAt - guarded) / 1e6);
        hosting.push_back(double(all - datedAt) / 1e6);
        return double(all) / 1e6;
    };
    // The guard one call per row, the context worked out each time.
    const auto runSingles = [&] {
        QElapsedTimer timer;
        timer.start();
        qint64 allowed = 0;
        const SpaceMapProtection::ScopedPathMemo memo;
        for (const QString& path : shown)
            allowed += BigForgotten::Guard::canSelect(path, context).isSelectable() ? 1 : 0;
        singles.push_back(double(timer.nsecsElapsed()) / 1e6);
        return allowed;
    };
    qint64 findLines = 0;
    const auto runFind = [&] {
        const BenchRounds::ProcessRun run = BenchRounds::runProcess(
            QStringLiteral("/usr/bin/find"),
            {root, QStringLiteral("-xdev"), QStringLiteral("-printf"), QStringLiteral("%s %b %T@ %p\\n")});
        BenchRounds::require(run.status == 0, QStringLiteral("find failed"));
        findLines = run.output.count('\n');
        return run.milliseconds;
    };

    std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(
        {{QStringLiteral("ours"), runScan}, {QStringLiteral("find"), runFind}}, 5);
    runRows();
    runSingles();
    singles.clear();
    guards.clear();
    dating.clear();
    hosting.clear();
    std::vector<double> stages;
    for (int round = 0; round < 5; ++round) {
        stages.push_back(runRows());
        runSingles();
    }

    // What was counted, against the tree, before any ratio.
    const qint64 walked = fieldOf(scanOutput, "files");
    const qint64 rows = fieldOf(scanOutput, "rows");
    // The scan counts a file once however many links it has.
    BenchRounds::require(walked == totals.entries - manifest->hardLinks,
                         QStringLiteral("our scan counted %1 files; the folder holds %2 (%3 further links)")
                             .arg(walked).arg(totals.entries - manifest->hardLinks).arg(manifest->hardLinks));
    BenchRounds::require(rows == kBigFiles,
                         QStringLiteral("our scan listed %1 rows; the folder holds %2 big files").arg(rows).arg(kBigFiles));
    BenchRounds::require(findLines == totals.entries + totals.folders + 1,
                         QStringLiteral("find printed %1 lines; the folder holds %2 names")
                             .arg(findLines).arg(totals.entries + totals.folders + 1));
    BenchRounds::require(dated == files.size() && selectable > 0,
                         QStringLiteral("the per-row stage dated %1 of %2 files, %3 selectable")
                             .arg(dated).arg(files.size()).arg(selectable));

    const BenchRounds::Figures& scan = figures[QStringLiteral("ours")];
    const BenchRounds::Figures& find = figures[QStringLiteral("find")];
    const double stage = median(stages);
    const double findPerEntry = find.median * 1e3 / double(findLines);
    const double stagePerRow = stage * 1e3 / double(files.size());
    std::printf("tree: %lld file entries, %lld folders, 20 big files; find printed %lld lines\n",
                qint64(manifest->entries), qint64(manifest->folders), findLines);
    std::printf("scan(refresh: true), a whole process: %s  (%lld files, %lld rows; %.2f us per file)\n",
                BenchRounds::shown(scan).constData(), walked, rows, scan.median * 1e3 / double(walked));
    std::printf("find, a whole process:                %s  (%.2f us per entry)\n", BenchRounds::shown(find).constData(),
                findPerEntry);
    std::printf("per-row stage, in this process:       %.1f ms  (%lld rows; %.2f us per row; %lld selectable)\n",
                stage, qint64(files.size()), stagePerRow, selectable);
    std::printf("  guard %.1f ms, dates %.1f ms, hosts %.1f ms (%lld found)\n", median(guards), median(dating),
                median(hosting), qint64(hosted));
    std::printf("  guard one call per row: %.1f ms (%.2f us per row); prepared once: %.2f us per row; ratio %.1f\n",
                median(singles), median(singles) * 1e3 / double(files.size()), median(guards) * 1e3 / double(files.size()),
                median(singles) / std::max(median(guards), 1e-9));
    std::printf("scan / find: %.2f (goal <= 0.5): %s   per-row / find per entry: %.2f (goal <= 3): %s\n",
                scan.median / find.median, scan.median / find.median <= 0.5 ? "met" : "MISSED",
                stagePerRow / findPerEntry, stagePerRow / findPerEntry <= 3 ? "met" : "MISSED");
    BenchRounds::printLoad("end");
    return 0;
}
