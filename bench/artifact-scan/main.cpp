// Times the artifact scanner's measuring step over generated projects beside
// `du -s` of the same build-output folders, and prints both and their ratio:
// 24 projects, each a node_modules of about 10,000 small files, then one
// project ten times as large.
//
// usage: bench_artifact_scan [files-per-project] [projects] [folder]
//   files-per-project  files in each node_modules (default 10000)
//   projects           how many projects (default 24)
//   folder             where to keep the generated homes; homes already there
//                      are measured as they are (default: a new temporary
//                      folder, removed afterwards)

#include "system/files/DirectorySize.h"
#include "maintenance/artifacts/ArtifactScanner.h"
#include "system/runtime/LarkspanRuntime.h"
#include "trees/BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>


namespace {

// A project under <home>/Projects: a source file and a node_modules of
// `files` files of 1 to 2,000 bytes, 100 to a package folder (each package's
// files one folder down, as "lib" holds them).
QString buildProject(const QString& home, const QString& name, int files)
{
    const QString project = home + QStringLiteral("/Projects/") + name;
    const QString modules = project + QStringLiteral("/node_modules");
    QDir().mkpath(project);
    QFile source(project + QStringLiteral("/index.js"));
    if (source.open(QIODevice::WriteOnly))
        source.write("export {};\n");
    BenchTree::Shape shape;
    shape.seed = 0x41727469666163ULL;
    shape.files = files;
    shape.tops = (files + 99) / 100;
    shape.middles = {1, 1};
    shape.filesPerFolder = 100;
    shape.smallest = 1;
    shape.smallMost = 2000;
    QString error;
    if (!BenchTree::build(modules, shape, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    return modules;
}

double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Best of `rounds` for the scanner and for du, alternating so that a busy
// moment on the machine hits both.
void measure(const char* label, const QString& home, const QStringList& folders)
{
    LarkspanRuntime::resetForTesting();
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, {});
    QList<ArtifactScanner::Measurement> found;
    const auto scan = [&] { found = ArtifactScanner::measurements(3, DirectorySize::folderSizes); };
    QByteArray duOutput;
    const auto du = [&] {
        QProcess process;
        process.start(QStringLiteral("/usr/bin/du"), QStringList{QStringLiteral("-s"), QStringLiteral("-B1")} + folders);
        process.waitForFinished(-1);
        duOutput = process.readAllStandardOutput();
    };
    scan(); // warm the caches for both
    du();
    const int rounds = 5;
    double scanMs = 1e300;
    double duMs = 1e300;
    for (int round = 0; round < rounds; ++round) {
        scanMs = std::min(scanMs, elapsedMs(scan));
        duMs = std::min(duMs, elapsedMs(du));
    }
    double scanned = 0;
    for (const ArtifactScanner::Measurement& m : found)
        scanned += m.bytes;
    qint64 duBytes = 0;
    for (const QByteArray& line : duOutput.split('\n'))
        duBytes += line.split('\t').value(0).toLongLong();
    std::printf("%s: %lld folders\n", label, static_cast<long long>(found.size()));
    std::printf("  measuring step: %.1f ms best of %d (%.0f bytes of files)\n", scanMs, rounds, scanned);
    std::printf("  du -s:          %.1f ms best of %d (%lld bytes, folders included)\n", duMs, rounds,
                static_cast<long long>(duBytes));
    std::printf("  ratio (scan / du): %.2f\n", scanMs / duMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int projects = argc > 2 ? std::max(1, std::atoi(argv[2])) : 24;
    std::printf("%d cores, pool of %d threads\n", QThread::idealThreadCount(), QThreadPool::globalInstance()->maxThreadCount());

    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/larkspan-bench-XXXXXX"));
    const QString base = argc > 3 ? QDir(QString::fromLocal8Bit(argv[3])).absolutePath() : temporary.path();
    const QString many = base + QStringLiteral("/many");
    const QString one = base + QStringLiteral("/one");
    const bool reuse = QDir(many).exists() && QDir(one).exists();
    if (!reuse) {
        std::printf("building %d projects of %d files and one of %d under %s ...\n", projects, files, files * 10,
                    qPrintable(base));
        std::fflush(stdout);
    }
    QStringList manyFolders;
    for (int p = 0; p < projects; ++p) {
        const QString name = QStringLiteral("app%1").arg(p);
        manyFolders.append(reuse ? many + QStringLiteral("/Projects/") + name + QStringLiteral("/node_modules")
                                 : buildProject(many, name, files));
    }
    const QStringList oneFolder{reuse ? one + QStringLiteral("/Projects/monorepo/node_modules")
                                      : buildProject(one, QStringLiteral("monorepo"), files * 10)};

    measure("many projects", many, manyFolders);
    measure("one large project", one, oneFolder);
    LarkspanRuntime::resetForTesting();
    return 0;
}
