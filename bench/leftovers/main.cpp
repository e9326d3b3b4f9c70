// Finds one application's leftovers in a warm Library that also holds
// thousands of unrelated entries, in this process and as a whole process of
// this program (`--one home`), and compares the time with `du -s` over the
// paths found; rounds alternate the three and the figures are medians. What
// is found (items, bytes, du's total) is checked against the Library before a
// ratio is printed.
//
// usage: bench_leftovers [files] [unrelated] [folder]
//   files      small files inside the application's cache folder (default 200000)
//   unrelated  unrelated Library entries (default 10000)
//   folder     home folder to build in (default: a new temporary folder under
//              /tmp, removed afterwards); an existing folder is measured as it is

#include "leftovers/LeftoverFinder.h"
#include "leftovers/LeftoverPathGuard.h"
#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void touch(const QString& path, int bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const char data[200] = {};
        (void)!::write(fd, data, size_t(bytes));
        ::close(fd);
    }
}

QString hex12(int i)
{
    return QStringLiteral("%1").arg(i, 12, 16, QLatin1Char('0')).toUpper();
}

// Empty when the Library was built; else why not.
QString buildLibrary(const QString& home, int files, int unrelated)
{
    const QString lib = home + QStringLiteral("/Library/");
    for (const auto& folder : AppLeftovers::libraryFolders())
        QDir().mkpath(lib + folder.directory);
    QDir().mkpath(lib + QStringLiteral("Preferences/ByHost"));

    // The application's own entries: its cache of `files` small files, a
    // thousand a folder, and a few hundred more.
    BenchTree::Shape cacheShape;
    cacheShape.seed = 0x4C6566746F766572ULL;
    cacheShape.files = files;
    cacheShape.tops = (files + 999) / 1000;
    cacheShape.filesPerFolder = 1000;
    cacheShape.smallest = 1;
    cacheShape.smallMost = 200;
    QString error;
    if (files > 0 && !BenchTree::build(lib + QStringLiteral("Caches/com.bench.editor"), cacheShape, error))
        return error;
    for (int i = 0; i < 200; ++i)
        touch(lib + QStringLiteral("Preferences/ByHost/com.bench.editor.%1.plist").arg(hex12(i)), 64);
    for (int i = 0; i < 60; ++i)
        touch(lib + QStringLiteral("Logs/DiagnosticReports/Editor-2026-01-%1-101010.ips").arg(i), 2000);
    const QString support = lib + QStringLiteral("Application Support/com.bench.editor");
    QDir().mkpath(support);
    for (int i = 0; i < 50; ++i)
        touch(support + QStringLiteral("/data%1").arg(i), 150);
    touch(lib + QStringLiteral("Preferences/com.bench.editor.plist"), 100);
    touch(lib + QStringLiteral("LaunchAgents/com.bench.editor.helper.plist"), 100);
    QDir().mkpath(lib + QStringLiteral("Containers/com.bench.editor/Data"));
    QDir().mkpath(lib + QStringLiteral("Group Containers/group.com.bench.editor"));
    QDir().mkpath(lib + QStringLiteral("Saved Application State/com.bench.editor.savedState"));
    touch(lib + QStringLiteral("Cookies/com.bench.editor.binarycookies"), 100);

    // Unrelated entries spread over every folder, a tenth of them folders.
    const auto& folders = AppLeftovers::libraryFolders();
    for (int i = 0; i < unrelated; ++i) {
        const QString path = lib + folders.at(i % folders.size()).directory
            + QStringLiteral("/com.unrelated%1.app%2").arg(i % 97).arg(i);
        if (i % 10 == 0) {
            QDir().mkpath(path);
            touch(path + QStringLiteral("/x"), 10);
        } else {
            touch(path, 10);
        }
    }
    return {};
}

AppLeftovers::AppIdentity benchIdentity()
{
    AppLeftovers::AppIdentity identity;
    identity.bundleID = QStringLiteral("com.bench.editor");
    identity.name = QStringLiteral("Editor");
    identity.relatedBundleIDs = {QStringLiteral("com.bench.editor.helper")};
    return identity;
}

// A machine's worth of other applications: every entry is also tested
// against their identifiers.
QList<AppLeftovers::AppIdentity> installedApps()
{
    QList<AppLeftovers::AppIdentity> installed{benchIdentity()};
    for (int i = 0; i < 300; ++i) {
        AppLeftovers::AppIdentity other;
        other.bundleID = QStringLiteral("com.vendor%1.app%1").arg(i);
        installed.append(other);
    }
    return installed;
}

double bytesOf(const QList<AppLeftovers::LeftoverItem>& items)
{
    double bytes = 0;
    for (const auto& item : items)
        bytes += item.bytes;
    return bytes;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // One search as a whole process: what it found, for the comparison to check.
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0) {
        const auto items = AppLeftovers::relatedItems(benchIdentity(), QFile::decodeName(argv[2]), false, installedApps());
        std::printf("%lld %.0f\n", static_cast<long long>(items.size()), bytesOf(items));
        return 0;
    }
    BenchRounds::printLoad("start");
    const int files = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int unrelated = argc > 2 ? std::atoi(argv[2]) : 10000;
    QTemporaryDir temporary(QStringLiteral("/tmp/larkspan-bench-leftovers-XXXXXX"));
    const QString home = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir(temporary.path()).canonicalPath();
    if (!QFileInfo::exists(home + QStringLiteral("/Library"))) {
        std::printf("building %d files and %d unrelated entries under %s ...\n", files, unrelated, qPrintable(home));
        if (const QString error = buildLibrary(home, files, unrelated); !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }

    const AppLeftovers::AppIdentity identity = benchIdentity();
    const QList<AppLeftovers::AppIdentity> installed = installedApps();
    QList<AppLeftovers::LeftoverItem> items = AppLeftovers::relatedItems(identity, home, false, installed);
    QStringList paths;
    for (const auto& item : items)
        paths.append(item.path);
    const QStringList duArguments =
        QStringList{QStringLiteral("-s"), QStringLiteral("-c"), QStringLiteral("-B1"), QStringLiteral("--")} + paths;
    QByteArray duOutput;
    QByteArray oneOutput;
    // Rounds alternate ours in this process, ours as a whole process and du;
    // the figures are medians.
    std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(
        {{QStringLiteral("ours"),
          [&] {
              QElapsedTimer timer;
              timer.start();
              AppLeftovers::clearEscapeAnswers();
              items = AppLeftovers::relatedItems(identity, home, false, installed);
              return double(timer.nsecsElapsed()) / 1e6;
          }},
         {QStringLiteral("ours as a process"),
          [&] {
              const BenchRounds::ProcessRun run = BenchRounds::runProcess(BenchRounds::self(), {QStringLiteral("--one"), home});
              oneOutput = run.output;
              return run.milliseconds;
          }},
         {QStringLiteral("du"), [&] {
              const BenchRounds::ProcessRun run = BenchRounds::runProcess(QStringLiteral("/usr/bin/du"), duArguments);
              BenchRounds::require(run.status == 0, QStringLiteral("du failed"));
              duOutput = run.output;
              return run.milliseconds;
          }}},
        5);

    // What was found, against the tree: every item once, the cache's files
    // all inside, the bytes as the entries hold them, and du's total.
    BenchRounds::TreeTotals found;
    qint64 duExpected = 0;
    for (const QString& path : paths) {
        const BenchRounds::TreeTotals totals = BenchRounds::totalsOf(path);
        found.entries += totals.entries;
        found.folders += totals.folders;
        found.allocatedEach += totals.allocatedEach;
        duExpected += totals.duBytes();
    }
    const QList<QByteArray> duLines = duOutput.trimmed().split('\n');
    const qint64 duTotal = duLines.last().split('\t').value(0).toLongLong();
    const double bytes = bytesOf(items);
    // The cache folder, 200 host preferences, 60 diagnostic reports, the
    // support folder, the preferences, the launch agent, both containers, the
    // saved state and the cookies.
    const qsizetype expectedItems = (files > 0 ? 1 : 0) + 200 + 60 + 7;
    BenchRounds::require(items.size() == expectedItems,
                         QStringLiteral("found %1 items, the Library holds %2").arg(items.size()).arg(expectedItems));
    BenchRounds::require(oneOutput.trimmed() == QByteArray::number(items.size()) + ' ' + QByteArray::number(bytes, 'f', 0),
                         QStringLiteral("the --one process found \"%1\"").arg(QString::fromUtf8(oneOutput.trimmed())));
    BenchRounds::require(qint64(bytes) == found.allocatedEach,
                         QStringLiteral("the items hold %1 bytes by the finder, %2 by their entries")
                             .arg(qint64(bytes)).arg(found.allocatedEach));
    BenchRounds::require(duTotal == duExpected,
                         QStringLiteral("du found %1 bytes; the entries and folders hold %2").arg(duTotal).arg(duExpected));
    BenchRounds::require(BenchRounds::totalsOf(home + QStringLiteral("/Library/Caches/com.bench.editor")).entries == files,
                         QStringLiteral("the cache does not hold the %1 files built").arg(files));

    const BenchRounds::Figures& ours = figures[QStringLiteral("ours")];
    const BenchRounds::Figures& whole = figures[QStringLiteral("ours as a process")];
    const BenchRounds::Figures& du = figures[QStringLiteral("du")];
    std::printf("home: %s\n", qPrintable(home));
    std::printf("leftovers found: %lld items holding %lld file entries and %lld folders, %.0f bytes (checked; du -s -c "
                "%lld with the folders, checked)\n",
                static_cast<long long>(items.size()), static_cast<long long>(found.entries),
                static_cast<long long>(found.folders), bytes, static_cast<long long>(duTotal));
    std::printf("relatedItems in this process: %s (link answers cleared each run)\n", BenchRounds::shown(ours).constData());
    std::printf("relatedItems, whole process:  %s\n", BenchRounds::shown(whole).constData());
    std::printf("du -s -c over the %lld paths: %s\n", static_cast<long long>(paths.size()), BenchRounds::shown(du).constData());
    std::printf("ratio / du: whole processes %.2f, in-process %.2f\n", whole.median / du.median, ours.median / du.median);
    BenchRounds::printLoad("end");
    return 0;
}
