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
#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>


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

// The measuring step over the home's projects: how many folders, how many bytes.
std::pair<qsizetype, double> measureHome(const QString& home)
{
    LarkspanRuntime::resetForTesting();
    LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, {});
    double bytes = 0;
    const QList<ArtifactScanner::Measurement> found = ArtifactScanner::measurements(3, DirectorySize::folderSizes);
    for (const ArtifactScanner::Measurement& m : found)
        bytes += m.bytes;
    return {found.size(), bytes};
}

// Rounds alternate the measuring step in this process, the same as a whole
// process of this program (`--one home`) and du; the figures are medians.
// What each found is checked against the folders before a ratio is printed.
void measure(const char* label, const QString& home, const QStringList& folders)
{
    std::pair<qsizetype, double> found;
    QByteArray oneOutput;
    QByteArray duOutput;
    std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(
        {{QStringLiteral("ours"),
          [&] {
              QElapsedTimer timer;
              timer.start();
              found = measureHome(home);
              return double(timer.nsecsElapsed()) / 1e6;
          }},
         {QStringLiteral("ours as a process"),
          [&] {
              const BenchRounds::ProcessRun run = BenchRounds::runProcess(BenchRounds::self(), {QStringLiteral("--one"), home});
              oneOutput = run.output.trimmed();
              return run.milliseconds;
          }},
         {QStringLiteral("du"), [&] {
              const BenchRounds::ProcessRun run = BenchRounds::runProcess(
                  QStringLiteral("/usr/bin/du"), QStringList{QStringLiteral("-s"), QStringLiteral("-B1")} + folders);
              BenchRounds::require(run.status == 0, QStringLiteral("du failed"));
              duOutput = run.output;
              return run.milliseconds;
          }}},
        5);
    qint64 duBytes = 0;
    for (const QByteArray& line : duOutput.trimmed().split('\n'))
        duBytes += line.split('\t').value(0).toLongLong();
    qint64 fileBytes = 0;
    qint64 duExpected = 0;
    for (const QString& folder : folders) {
        const BenchRounds::TreeTotals totals = BenchRounds::totalsOf(folder);
        fileBytes += totals.allocatedEach;
        duExpected += totals.duBytes();
    }
    BenchRounds::require(found.first == folders.size() && qint64(found.second) == fileBytes,
                         QStringLiteral("%1: measured %2 folders of %3 bytes; built were %4 holding %5")
                             .arg(QLatin1String(label)).arg(found.first).arg(qint64(found.second))
                             .arg(folders.size()).arg(fileBytes));
    BenchRounds::require(oneOutput == QByteArray::number(found.first) + ' ' + QByteArray::number(found.second, 'f', 0),
                         QStringLiteral("the --one process found \"%1\"").arg(QString::fromUtf8(oneOutput)));
    BenchRounds::require(duBytes == duExpected,
                         QStringLiteral("%1: du found %2 bytes; the files and folders hold %3")
                             .arg(QLatin1String(label)).arg(duBytes).arg(duExpected));
    const BenchRounds::Figures& ours = figures[QStringLiteral("ours")];
    const BenchRounds::Figures& whole = figures[QStringLiteral("ours as a process")];
    const BenchRounds::Figures& du = figures[QStringLiteral("du")];
    std::printf("%s: %lld folders, %.0f bytes of files (checked; du -s %lld with the folders, checked)\n", label,
                static_cast<long long>(found.first), found.second, static_cast<long long>(duBytes));
    std::printf("  measuring step in this process: %s\n", BenchRounds::shown(ours).constData());
    std::printf("  measuring step, whole process:  %s\n", BenchRounds::shown(whole).constData());
    std::printf("  du -s, whole process:           %s\n", BenchRounds::shown(du).constData());
    std::printf("  ratio / du: whole processes %.2f, in-process %.2f\n", whole.median / du.median, ours.median / du.median);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0) {
        const auto [count, bytes] = measureHome(QFile::decodeName(argv[2]));
        std::printf("%lld %.0f\n", static_cast<long long>(count), bytes);
        return 0;
    }
    BenchRounds::printLoad("start");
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
    BenchRounds::printLoad("end");
    return 0;
}
