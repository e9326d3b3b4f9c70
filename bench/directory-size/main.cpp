// Sizes a warm tree of a few hundred thousand files with DirectorySize and
// with `du -s`, and prints both times and their ratio.
//
// usage: bench_directory_size [files] [folder]
//   files   how many files to create (default 300000)
//   folder  where to build the tree (default: a new temporary folder, removed
//           afterwards); an existing folder is measured as it is

#include "junk/DirectorySize.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void buildTree(const QString& root, int files)
{
    const int perFolder = 100;
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(i / 10000).arg((i / perFolder) % 100);
        if (i % perFolder == 0)
            QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const char data[100] = {};
            (void)!::write(fd, data, size_t(1 + i % 100));
            ::close(fd);
        }
    }
}

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

double cpuMs(const timeval& t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 300000;
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/larkspan-bench-XXXXXX"));
    QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    if (!QFileInfo::exists(root)) {
        std::printf("building %d files under %s ...\n", files, qPrintable(root));
        buildTree(root, files);
    }

    // Warm the caches for both contenders.
    QProcess::execute(QStringLiteral("du"), {QStringLiteral("-s"), root});
    std::optional<qint64> bytes = DirectorySize::allocatedBytes(root, true);

    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const double walkMs = bestOf(5, [&] { bytes = DirectorySize::allocatedBytes(root, true); });
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    QByteArray duOutput;
    const double duMs = bestOf(5, [&] {
        QProcess du;
        du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), root});
        du.waitForFinished(-1);
        duOutput = du.readAllStandardOutput();
    });
    std::printf("tree: %s\n", qPrintable(root));
    std::printf("DirectorySize: %.1f ms (%lld bytes of files)\n", walkMs, static_cast<long long>(bytes.value_or(-1)));
    std::printf("  cpu per walk: user %.1f ms, system %.1f ms\n", (cpuMs(after.ru_utime) - cpuMs(before.ru_utime)) / 5,
                (cpuMs(after.ru_stime) - cpuMs(before.ru_stime)) / 5);
    std::printf("du -s:         %.1f ms (%s)\n", duMs, duOutput.trimmed().split('\t').value(0).constData());
    std::printf("ratio (walk / du): %.2f\n", walkMs / duMs);
    return 0;
}
