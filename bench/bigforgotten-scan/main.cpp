// Times a Big & Forgotten scan of a generated tree against find.
//
// usage: bench_bigforgotten_scan [folder]
//   folder  where the tree lives (default: bench-trees/bigforgotten-scan in
//           the build folder): "tree" (the disk-map benchmark's shape,
//           300,000 entries) and "big" (20 files of 10-20 MB of allocated
//           blocks); built once, reused afterwards
//
// After one warm-up each, five alternating rounds time: the store's
// scan(refresh: true) from the call to its published rows; the per-row stage
// (the guard's verdict, the dates and the download hosts) over 3,000 files of
// the tree; and `find <folder> -xdev -printf '%s %b %T@ %p\n'`. Medians.
// The guard is timed as the store runs it (its context prepared once for
// all rows) and as one call per row would (the context worked out again for
// each path), with the ratio of the two.

#include "trees/BenchTree.h"

#include "bigforgotten/BigForgottenStore.h"
#include "bigforgotten/rules/Guard.h"
#include "platform/ChildProcess.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/probes/DownloadSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

// Regular files of the tree, in a fixed order, at most `count`.
QList<BigForgotten::ItemPath> someFiles(const SpaceMapNode& node, qsizetype count)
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
        }
    }
    return files;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LARKSPAN_BENCH_TREE);
    QString error;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::ensure(root + QStringLiteral("/tree"), BenchTree::diskScanShape(), error);
    if (!manifest || !makeBigFiles(root + QStringLiteral("/big"))) {
        std::printf("cannot build the tree: %s\n", qPrintable(error));
        return 1;
    }

    BigForgottenStore::Environment env = BigForgottenStore::Environment::live(root);
    env.volumeSource = [] { return QList<SpaceMapMountedVolume>{}; };
    env.destinationReader = [] { return QList<TimeMachineDestinations::Place>{}; };
    BigForgottenStore store(root, env);
    const BigForgotten::GuardContext context = store.guardContext();

    qint64 rows = 0;
    qint64 walked = 0;
    const auto runScan = [&] {
        QElapsedTimer timer;
        timer.start();
        store.scan(true);
        while (store.phase().kind == BigForgotten::ScanPhase::Kind::scanning)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        rows = store.candidates().size();
        walked = store.scannedFiles();
        return ms;
    };
    // The per-row stage over files of the tree, from one walk of it.
    SpaceMapSnapshot tree;
    SpaceMapScanner::scan(root, SpaceMapScanner::ProgressDetail::fullTree,
                          [&](const SpaceMapSnapshot& snapshot) { tree = snapshot; });
    const QList<BigForgotten::ItemPath> files = someFiles(tree.root, 3000);
    QStringList shown;
    for (const BigForgotten::ItemPath& file : files)
        shown.append(file.path);
    std::vector<double> guards, dating, hosting, singles;
    const auto runRows = [&] {
        QElapsedTimer timer;
        timer.start();
        qint64 selectable = 0;
        const SpaceMapProtection::ScopedPathMemo memo; // as the scan holds it
        const BigForgotten::Guard::Checker checker(context);
        for (const QString& path : shown)
            selectable += checker.canSelect(path).isSelectable() ? 1 : 0;
        const qint64 guarded = timer.nsecsElapsed();
        const QList<BigForgotten::LastActivity> dates = BigForgottenStore::enrich(files, env.fileIndex);
        const qint64 dated = timer.nsecsElapsed();
        const QHash<QString, QString> hosts = DownloadSource::hosts(shown);
        const qint64 all = timer.nsecsElapsed();
        guards.push_back(double(guarded) / 1e6);
        dating.push_back(double(dated - guarded) / 1e6);
        hosting.push_back(double(all - dated) / 1e6);
        return selectable + dates.size() + hosts.size() >= 0 ? double(all) / 1e6 : -1.0;
    };
    // The guard one call per row, the context worked out each time.
    const auto runSingles = [&] {
        QElapsedTimer timer;
        timer.start();
        qint64 selectable = 0;
        const SpaceMapProtection::ScopedPathMemo memo;
        for (const QString& path : shown)
            selectable += BigForgotten::Guard::canSelect(path, context).isSelectable() ? 1 : 0;
        singles.push_back(double(timer.nsecsElapsed()) / 1e6);
        return selectable;
    };
    qint64 findLines = 0;
    const auto runFind = [&] {
        QElapsedTimer timer;
        timer.start();
        ChildProcess::Result result;
        std::thread([&] {
            result = ChildProcess::run({QStringLiteral("/usr/bin/find"),
                                        {root, QStringLiteral("-xdev"), QStringLiteral("-printf"),
                                         QStringLiteral("%s %b %T@ %p\\n")}});
        }).join();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        findLines = result.standardOutput.count('\n');
        return ms;
    };

    runScan();
    runRows();
    runSingles();
    runFind();
    singles.clear();
    guards.clear();
    dating.clear();
    hosting.clear();
    std::vector<double> scans, stages, finds;
    for (int round = 0; round < 5; ++round) {
        scans.push_back(runScan());
        stages.push_back(runRows());
        runSingles();
        finds.push_back(runFind());
    }
    const double scan = median(scans), stage = median(stages), find = median(finds);
    const double findPerEntry = find * 1e3 / double(std::max<qint64>(findLines, 1));
    const double stagePerRow = stage * 1e3 / double(std::max<qsizetype>(files.size(), 1));
    std::printf("tree: %lld file entries, %lld folders, 20 big files; find printed %lld lines\n",
                qint64(manifest->entries), qint64(manifest->folders), findLines);
    std::printf("scan(refresh: true): %9.1f ms  (%lld files walked, %lld rows; %.2f us per file)\n", scan, walked,
                rows, scan * 1e3 / double(std::max<qint64>(walked, 1)));
    std::printf("per-row stage:       %9.1f ms  (%lld rows; %.2f us per row)\n", stage, qint64(files.size()),
                stagePerRow);
    std::printf("  guard %.1f ms, dates %.1f ms, hosts %.1f ms\n", median(guards), median(dating), median(hosting));
    std::printf("  guard one call per row: %.1f ms (%.2f us per row); prepared once: %.2f us per row; ratio %.1f\n",
                median(singles), median(singles) * 1e3 / double(std::max<qsizetype>(files.size(), 1)),
                median(guards) * 1e3 / double(std::max<qsizetype>(files.size(), 1)),
                median(singles) / std::max(median(guards), 1e-9));
    std::printf("find:                %9.1f ms  (%.2f us per entry)\n", find, findPerEntry);
    std::printf("scan / find: %.2f (goal <= 0.5)   per-row / find per entry: %.2f (goal <= 3)\n", scan / find,
                stagePerRow / findPerEntry);
    return 0;
}
