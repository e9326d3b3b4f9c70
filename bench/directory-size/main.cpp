// Sizes a warm tree of a few hundred thousand files with DirectorySize and
// with `du -s`, and prints both times and their ratio.
//
// usage: bench_directory_size [files] [folder]
//   files   how many files to create (default 300000)
//   folder  where to build the tree (default: a new temporary folder, removed
//           afterwards); a folder that already exists is measured as it is

#include "system/files/DirectorySize.h"
#include "trees/BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <sys/resource.h>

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

double cpuMs(const timeval& t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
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

    const QString du = QStringLiteral("/usr/bin/du");
    const QStringList duArguments{QStringLiteral("-s"), QStringLiteral("-B1"), root};
    QByteArray duOutput;
    const auto runDu = [&] {
        QProcess process;
        process.start(du, duArguments);
        process.waitForFinished(-1);
        duOutput = process.readAllStandardOutput();
    };

    // Warm the caches for both contenders.
    runDu();
    std::optional<qint64> bytes = DirectorySize::allocatedBytes(root, true);

    // Rounds alternate the two, so a busy moment on the machine hits both;
    // each keeps its best round.
    const int rounds = 7;
    double walkMs = 1e300;
    double duMs = 1e300;
    double walkCpu = 0;
    for (int round = 0; round < rounds; ++round) {
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        walkMs = std::min(walkMs, elapsedMs([&] { bytes = DirectorySize::allocatedBytes(root, true); }));
        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        walkCpu += cpuMs(after.ru_utime) - cpuMs(before.ru_utime) + cpuMs(after.ru_stime) - cpuMs(before.ru_stime);
        duMs = std::min(duMs, elapsedMs(runDu));
    }
    rusage children {};
    ::getrusage(RUSAGE_CHILDREN, &children);

    std::printf("tree: %s\n", qPrintable(root));
    std::printf("DirectorySize: %.1f ms best of %d (%lld bytes of files; cpu %.1f ms a walk)\n", walkMs, rounds,
                static_cast<long long>(bytes.value_or(-1)), walkCpu / rounds);
    std::printf("du -s:         %.1f ms best of %d (%s bytes, folders included; cpu %.1f ms a run)\n", duMs, rounds,
                duOutput.trimmed().split('\t').value(0).constData(),
                (cpuMs(children.ru_utime) + cpuMs(children.ru_stime)) / (rounds + 1));
    if (built) {
        std::printf("check: DirectorySize %s the built files' allocation\n",
                    bytes == built->allocated ? "equals" : "DIFFERS FROM");
    }
    std::printf("ratio (walk / du): %.2f\n", walkMs / duMs);
    // Removing the temporary tree takes a while: the figures come first.
    std::fflush(stdout);
    if (!given)
        BenchTree::remove(root);
    return 0;
}
