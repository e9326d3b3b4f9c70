// Sizes a warm tree of a few hundred thousand files with DirectorySize and
// with `du -s`, and prints both times and their ratio.
//
// usage: bench_directory_size [files] [folder]
//   files   how many files to create (default 300000)
//   folder  where to build the tree (default: a new temporary folder, removed
//           afterwards); a folder that already exists is measured as it is

#include "system/files/DirectorySize.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Built {
    int files = 0;
    qint64 allocated = 0; // what the created files occupy, by lstat
};

// 100 files a folder, 100 folders a group: 300,000 files make 3,000 folders
// in 30 groups. Each file holds 1 to 100 bytes.
Built buildTree(const QString& root, int files)
{
    Built built;
    const int perFolder = 100;
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(i / 10000).arg((i / perFolder) % 100);
        if (i % perFolder == 0)
            QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i));
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        const char data[100] = {};
        if (::write(fd, data, size_t(1 + i % 100)) == 1 + i % 100)
            ++built.files;
        ::close(fd);
    }
    for (int i = 0; i < files; ++i) {
        const QByteArray path = QFile::encodeName(QStringLiteral("%1/d%2/e%3/f%4")
                                                      .arg(root)
                                                      .arg(i / 10000)
                                                      .arg((i / perFolder) % 100)
                                                      .arg(i));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0)
            built.allocated += qint64(st.st_blocks) * 512;
    }
    return built;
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
    std::optional<Built> built;
    if (!given || !QFileInfo::exists(root)) {
        std::printf("building %d files under %s ...\n", files, qPrintable(root));
        std::fflush(stdout);
        built = buildTree(root, files);
        std::printf("built: %d files, %lld bytes allocated to them (lstat)\n", built->files,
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
    return 0;
}
