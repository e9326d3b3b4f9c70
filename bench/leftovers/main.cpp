// Finds one application's leftovers in a warm Library that also holds
// thousands of unrelated entries, and compares the time with `du -s` over the
// paths found.
//
// usage: bench_leftovers [files] [unrelated] [folder]
//   files      small files inside the application's cache folder (default 200000)
//   unrelated  unrelated Library entries (default 10000)
//   folder     home folder to build in (default: a new temporary folder under
//              /tmp, removed afterwards); an existing folder is measured as it is

#include "leftovers/LeftoverFinder.h"
#include "leftovers/LeftoverPathGuard.h"
#include "platform/ChildProcess.h"
#include "trees/BenchTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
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

// Entries (files and folders, the roots included) below each path.
qint64 countEntries(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    qint64 count = 1;
    if (!S_ISDIR(st.st_mode))
        return count;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return count;
    QStringList children;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            children.append(path + QLatin1Char('/') + QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    for (const QString& child : children)
        count += countEntries(child);
    return count;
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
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

    AppLeftovers::AppIdentity identity;
    identity.bundleID = QStringLiteral("com.bench.editor");
    identity.name = QStringLiteral("Editor");
    identity.relatedBundleIDs = {QStringLiteral("com.bench.editor.helper")};
    // A machine's worth of other applications: every entry is also tested
    // against their identifiers.
    QList<AppLeftovers::AppIdentity> installed{identity};
    for (int i = 0; i < 300; ++i) {
        AppLeftovers::AppIdentity other;
        other.bundleID = QStringLiteral("com.vendor%1.app%1").arg(i);
        installed.append(other);
    }

    // Warm the file system caches for both contenders.
    QList<AppLeftovers::LeftoverItem> items = AppLeftovers::relatedItems(identity, home, false, installed);
    QStringList paths;
    double bytes = 0;
    for (const auto& item : items) {
        paths.append(item.path);
        bytes += item.bytes;
    }
    ChildProcess::Request du;
    du.program = QStringLiteral("/usr/bin/du");
    du.arguments = QStringList{QStringLiteral("-s"), QStringLiteral("-c"), QStringLiteral("-B1"), QStringLiteral("--")} + paths;
    ChildProcess::Result duResult = ChildProcess::run(du);

    const double findMs = bestOf(5, [&] {
        AppLeftovers::clearEscapeAnswers();
        items = AppLeftovers::relatedItems(identity, home, false, installed);
    });
    const double duMs = bestOf(5, [&] { duResult = ChildProcess::run(du); });

    qint64 matchedEntries = 0;
    for (const QString& path : paths)
        matchedEntries += countEntries(path);
    const QList<QByteArray> duLines = duResult.standardOutput.trimmed().split('\n');
    const QByteArray duTotal = duLines.isEmpty() ? QByteArray() : duLines.last().split('\t').value(0);

    std::printf("home: %s\n", qPrintable(home));
    std::printf("library entries: %lld in all\n", static_cast<long long>(countEntries(home + QStringLiteral("/Library"))));
    std::printf("leftovers found: %lld items holding %lld entries, %.0f bytes\n",
                static_cast<long long>(items.size()), static_cast<long long>(matchedEntries), bytes);
    std::printf("relatedItems: %.1f ms (best of 5, link answers cleared each run)\n", findMs);
    std::printf("du -s over the %lld paths: %.1f ms (%s bytes, exit %d)\n", static_cast<long long>(paths.size()), duMs,
                duTotal.constData(), duResult.exitStatus);
    std::printf("ratio (relatedItems / du): %.2f\n", findMs / duMs);
    return 0;
}
