// Sizes a warm tree of a few hundred thousand files with DirectorySize, in
// this process and as a whole process of this program (`--one folder`), and
// with `du -s`; rounds alternate the three and the figures are medians. The
// bytes each finds are checked against the tree before a ratio is printed.
//
// usage: bench_directory_size [files] [folder]
//   files   how many files to create (default 300000)
//   folder  where to build the tree (default: a new temporary folder, removed
//           afterwards); a folder that already exists is measured as it is

#include "system/files/DirectorySize.h"
#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace {

// 100 files a folder, 100 folders a group: 300,000 files make 3,000 folders
// in 30 groups. Each file holds 1 to 100 bytes; one in a thousand is a further
// hard link, and one file and folder in a thousand has a name that is not
// UTF-8 (the sizer enters and counts them by their bytes).
BenchTree::Shape sizedTree(int files)
{
    BenchTree::Shape shape;
    shape.seed = 0x53697A6554726565ULL;
    shape.files = files;
    shape.hardLinks = files / 1000;
    shape.notUtf8Every = 1000;
    shape.tops = (files + 9999) / 10000;
    shape.middles = {100, 100};
    shape.filesPerFolder = 100;
    shape.smallest = 1;
    shape.smallMost = 100;
    return shape;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // One sizing as a whole process: the bytes, for the comparison to check.
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0) {
        std::printf("%lld\n", static_cast<long long>(DirectorySize::allocatedBytes(QFile::decodeName(argv[2])).value_or(-1)));
        return 0;
    }
    BenchRounds::printLoad("start");
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300000;
    // The temporary folder exists as soon as it is made: it is always built.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/larkspan-bench-XXXXXX"));
    const bool given = argc > 2;
    const QString root = given ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    std::optional<BenchTree::Manifest> built;
    if (!given || !QFileInfo::exists(root)) {
        std::printf("building %d files under %s ...\n", files, qPrintable(root));
        std::fflush(stdout);
        QString error;
        built = BenchTree::build(root, sizedTree(files), error);
        if (!built) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            if (!given)
                BenchTree::remove(root);
            return 1;
        }
        std::printf("built: %lld file entries (%lld hard links, %lld names not UTF-8) in %lld folders, %lld bytes "
                    "allocated to them (lstat)\n",
                    static_cast<long long>(built->entries), static_cast<long long>(built->hardLinks),
                    static_cast<long long>(built->notUtf8Names), static_cast<long long>(built->folders),
                    static_cast<long long>(built->allocated));
    } else {
        std::printf("measuring the existing tree %s\n", qPrintable(root));
    }
    // Removing a temporary tree by its names' bytes, also when a check stops the run.
    const auto finish = qScopeGuard([&] {
        std::fflush(stdout);
        if (!given)
            BenchTree::remove(root);
    });
    BenchRounds::atFailure([&] {
        if (!given)
            BenchTree::remove(root);
    });
    const BenchRounds::TreeTotals totals = BenchRounds::totalsOf(root);
    if (built)
        BenchRounds::require(totals.entries == built->entries && totals.allocatedEach == built->allocated,
                             QStringLiteral("the tree holds %1 file entries of %2 bytes; built were %3 of %4")
                                 .arg(totals.entries).arg(totals.allocatedEach).arg(built->entries).arg(built->allocated));

    std::optional<qint64> bytes;
    qint64 oneBytes = -1;
    qint64 duBytes = -1;
    const QStringList duArguments{QStringLiteral("-s"), QStringLiteral("-B1"), root};
    // Rounds alternate the three, so a busy moment on the machine hits each;
    // the figures are medians.
    const int rounds = 7;
    std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(
        {{QStringLiteral("ours"),
          [&] {
              QElapsedTimer timer;
              timer.start();
              bytes = DirectorySize::allocatedBytes(root);
              return double(timer.nsecsElapsed()) / 1e6;
          }},
         {QStringLiteral("ours as a process"),
          [&] {
              const BenchRounds::ProcessRun run = BenchRounds::runProcess(BenchRounds::self(), {QStringLiteral("--one"), root});
              oneBytes = run.output.trimmed().toLongLong();
              return run.milliseconds;
          }},
         {QStringLiteral("du"), [&] {
              const BenchRounds::ProcessRun run = BenchRounds::runProcess(QStringLiteral("/usr/bin/du"), duArguments);
              BenchRounds::require(run.status == 0, QStringLiteral("du failed"));
              duBytes = run.output.trimmed().split('\t').value(0).toLongLong();
              return run.milliseconds;
          }}},
        rounds);

    // The sizer counts every file entry's blocks (each link); du counts a
    // file once and adds the folders' own blocks.
    BenchRounds::require(bytes == totals.allocatedEach && oneBytes == totals.allocatedEach,
                         QStringLiteral("DirectorySize found %1 bytes (%2 as a process); the file entries hold %3")
                             .arg(bytes.value_or(-1)).arg(oneBytes).arg(totals.allocatedEach));
    BenchRounds::require(duBytes == totals.duBytes(),
                         QStringLiteral("du -s found %1 bytes; the files once and the folders hold %2")
                             .arg(duBytes).arg(totals.duBytes()));

    const BenchRounds::Figures& ours = figures[QStringLiteral("ours")];
    const BenchRounds::Figures& whole = figures[QStringLiteral("ours as a process")];
    const BenchRounds::Figures& du = figures[QStringLiteral("du")];
    std::printf("tree: %s, %lld file entries, %lld folders\n", qPrintable(root), static_cast<long long>(totals.entries),
                static_cast<long long>(totals.folders));
    std::printf("DirectorySize in this process: %s (%lld bytes of file entries, checked)\n", BenchRounds::shown(ours).constData(),
                static_cast<long long>(*bytes));
    std::printf("DirectorySize, whole process:  %s\n", BenchRounds::shown(whole).constData());
    std::printf("du -s, whole process:          %s (%lld bytes, files once and folders, checked)\n",
                BenchRounds::shown(du).constData(), static_cast<long long>(duBytes));
    std::printf("ratio / du: whole processes %.2f, in-process %.2f\n", whole.median / du.median, ours.median / du.median);
    BenchRounds::printLoad("end");
    return 0;
}
