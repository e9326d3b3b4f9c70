// Times the shared protection rules as the walks ask them, against find.
//
// usage: bench_protection_rules [folder]
//   folder  where the tree lives (default: bench-trees/protection-rules in
//           the build folder): 40,000 one-byte files in 20 × 5–15 × 5–15
//           folders plus chains 10–20 deep; built once, reused afterwards;
//           its parent folder is taken as the user's home
//
// After one warm-up each, five alternating rounds time: the rules of every
// entry as the duplicate walk asks them (prepared once, each entry's
// resolved path its folder's plus its name, the mount known, under a path
// memo); Big & Forgotten's guard over 3,000 files as its scan runs it (one
// prepared checker, reading each entry once, and the same given each entry's
// stat from the walk, as the scan hands it in) and one call per row (the
// context worked out for each path); and `find <folder> -xdev -printf '%s %b %T@ %p\n'`. Medians, each
// as a multiple of find's time per entry.

#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include "bigforgotten/rules/Guard.h"
#include "platform/ChildProcess.h"
#include "system/protection/SpaceMapProtection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

namespace SMP = SpaceMapProtection;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Entry {
    QString path;
    QString resolved;
    bool folder = false;
    SMP::EntryStat stat; // what the walk's lstat told
};

// Every entry below `root` in walk order (a folder before what it holds),
// links not followed.
std::vector<Entry> walk(const QString& root)
{
    std::vector<Entry> entries;
    std::vector<Entry> stack{{root, SMP::resolve(root), true}};
    while (!stack.empty()) {
        Entry at = std::move(stack.back());
        stack.pop_back();
        entries.push_back(at);
        if (!at.folder)
            continue;
        const QDir dir(at.path);
        for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            Entry entry{at.path + QLatin1Char('/') + info.fileName(), at.resolved + QLatin1Char('/') + info.fileName(),
                        info.isDir() && !info.isSymLink(), {}};
            struct stat st {};
            if (::lstat(QFile::encodeName(entry.path).constData(), &st) == 0)
                entry.stat = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint32_t(st.st_mode)};
            stack.push_back(std::move(entry));
        }
    }
    return entries;
}

BenchTree::Shape shape()
{
    BenchTree::Shape shape;
    shape.seed = 0x50726F7465637431ULL;
    shape.files = 40000;
    shape.tops = 20;
    shape.middles = {5, 15};
    shape.leaves = {5, 15};
    shape.chains = 20;
    shape.chainDepth = {10, 20};
    shape.smallShare = 1;
    shape.smallest = 1;
    shape.smallMost = 1;
    return shape;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The rules judge absolute paths; a relative folder would be judged as if it lay under "/".
    const QString root = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : BenchRounds::binaryDir() + QStringLiteral("/bench-trees/protection-rules"))
                             .absoluteFilePath();
    QString error;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::ensure(root, shape(), error);
    if (!manifest) {
        std::printf("cannot build the tree: %s\n", qPrintable(error));
        return 1;
    }
    // The tree lies in the user's home, as the files those walks judge do.
    const QString home = QFileInfo(root).absolutePath();
    const std::vector<Entry> entries = walk(root);
    QStringList files;
    std::vector<SMP::EntryStat> fileStats;
    for (const Entry& entry : entries)
        if (!entry.folder && files.size() < 3000) {
            files << entry.path;
            fileStats.push_back(entry.stat);
        }

    BigForgotten::GuardContext context;
    context.scopeRoot = root;
    context.home = home;
    struct stat info {};
    if (::lstat(QFile::encodeName(root).constData(), &info) == 0)
        context.rootDevice = std::int32_t(info.st_dev);

    const auto timed = [](const auto& work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    // What each form answered in its last run: the walk's refusals, and the
    // rows each form of the guard lets be ticked (the two forms must agree).
    qint64 refused = 0, singleSelectable = 0, checkerSelectable = -1, walkedSelectable = -1;
    // Where the two forms of the checker part, row by row.
    std::vector<bool> checkerVerdicts(files.size()), walkedVerdicts(files.size());
    const auto runWalk = [&] {
        return timed([&] {
            qint64 kept = 0;
            const SMP::ScopedPathMemo memo;
            const SMP::PreparedRefusal rules(root, home, std::nullopt, {}, false);
            const std::optional<QString> mount = SMP::mountContaining(root);
            for (const Entry& entry : entries)
                kept += rules.refusal(entry.path, entry.resolved, mount).has_value() ? 1 : 0;
            refused = kept;
        });
    };
    const auto runSingles = [&] {
        return timed([&] {
            qint64 kept = 0;
            const SMP::ScopedPathMemo memo;
            for (const QString& path : files)
                kept += BigForgotten::Guard::canSelect(path, context).isSelectable() ? 1 : 0;
            singleSelectable = kept;
        });
    };
#ifndef LARKSPAN_BENCH_WITHOUT_CHECKER
    const auto runChecker = [&] {
        return timed([&] {
            qint64 kept = 0;
            const SMP::ScopedPathMemo memo;
            const BigForgotten::Guard::Checker checker(context);
            for (qsizetype i = 0; i < files.size(); ++i) {
                const BigForgotten::Selectability verdict = checker.canSelect(files[i]);
                checkerVerdicts[size_t(i)] = verdict.isSelectable();
                kept += verdict.isSelectable() ? 1 : 0;
            }
            checkerSelectable = kept;
        });
    };
    // As the scan runs it: each row's stat is the walk's.
    const auto runWalked = [&] {
        return timed([&] {
            qint64 kept = 0;
            const SMP::ScopedPathMemo memo;
            const BigForgotten::Guard::Checker checker(context);
            for (qsizetype i = 0; i < files.size(); ++i) {
                const BigForgotten::Selectability verdict = checker.canSelect(files[i], fileStats[size_t(i)]);
                walkedVerdicts[size_t(i)] = verdict.isSelectable();
                kept += verdict.isSelectable() ? 1 : 0;
            }
            walkedSelectable = kept;
        });
    };
#else
    const auto runChecker = [] { return 0.0; };
    const auto runWalked = [] { return 0.0; };
#endif
    qint64 findLines = 0;
    const auto runFind = [&] {
        return timed([&] {
            ChildProcess::Result result;
            std::thread([&] {
                result = ChildProcess::run({QStringLiteral("/usr/bin/find"),
                                            {root, QStringLiteral("-xdev"), QStringLiteral("-printf"),
                                             QStringLiteral("%s %b %T@ %p\\n")}});
            }).join();
            findLines = result.standardOutput.count('\n');
        });
    };

    runWalk();
    runSingles();
    runChecker();
    runWalked();
    runFind();
    std::vector<double> walks, singles, checkers, walkeds, finds;
    for (int round = 0; round < 5; ++round) {
        walks.push_back(runWalk());
        singles.push_back(runSingles());
        checkers.push_back(runChecker());
        walkeds.push_back(runWalked());
        finds.push_back(runFind());
    }
    const double findPerEntry = median(finds) * 1e3 / double(std::max<qint64>(findLines, 1));
    const double walkPerEntry = median(walks) * 1e3 / double(std::max<size_t>(entries.size(), 1));
    const double singlePerRow = median(singles) * 1e3 / double(std::max<qsizetype>(files.size(), 1));
    const double checkerPerRow = median(checkers) * 1e3 / double(std::max<qsizetype>(files.size(), 1));
    const double walkedPerRow = median(walkeds) * 1e3 / double(std::max<qsizetype>(files.size(), 1));
    std::printf("tree: %zu entries (%lld files, %lld folders); find printed %lld lines; %lld refused by the walk "
                "rules; %lld of %lld rows selectable\n",
                entries.size(), qint64(manifest->entries), qint64(manifest->folders), findLines, refused,
                singleSelectable, qint64(files.size()));
    // What was judged, against the tree and find, before any ratio.
    const auto fail = [](const char* why) {
        std::printf("MISMATCH: %s\n", why);
        return 2;
    };
    if (findLines != qint64(entries.size()))
        return fail("our walk and find list different numbers of entries");
    if (qint64(files.size()) != std::min<qint64>(3000, manifest->entries))
        return fail("fewer rows than the tree holds files");
    if (refused <= 0 || refused >= qint64(entries.size()))
        return fail("the walk rules refused nothing or everything");
    if (singleSelectable <= 0)
        return fail("the guard let no row be selected");
#ifndef LARKSPAN_BENCH_WITHOUT_CHECKER
    if (checkerSelectable != singleSelectable)
        return fail("the guard prepared once and the guard per call disagree");
    if (walkedSelectable != checkerSelectable || walkedVerdicts != checkerVerdicts)
        return fail("the checker given the walk's stat and the checker reading it disagree");
#endif
    std::printf("find:                         %8.1f ms  (%.2f us per entry)\n", median(finds), findPerEntry);
    std::printf("walk rules, every entry:      %8.1f ms  (%.2f us per entry; %.2f x find)\n", median(walks),
                walkPerEntry, walkPerEntry / findPerEntry);
    std::printf("guard, one call per row:      %8.1f ms  (%.2f us per row; %.2f x find)\n", median(singles),
                singlePerRow, singlePerRow / findPerEntry);
    if (checkerPerRow > 0)
        std::printf("guard, one checker, per row:  %8.1f ms  (%.2f us per row; %.2f x find)\n",
                    median(checkers), checkerPerRow, checkerPerRow / findPerEntry);
    if (walkedPerRow > 0)
        std::printf("guard, one checker, walk's stat: %5.1f ms  (%.2f us per row; %.2f x find; goal <= 3)\n",
                    median(walkeds), walkedPerRow, walkedPerRow / findPerEntry);
    return 0;
}
