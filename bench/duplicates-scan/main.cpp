// Measures the duplicate search on one generated tree against jdupes, fdupes
// and rmlint, and SHA-256 on one core.
//
// usage: bench_duplicates_scan [tree-folder]
//   tree-folder  where the tree lives (default: bench-trees/duplicates-scan in
//                the build folder); built there once, reused afterwards
//        bench_duplicates_scan --search tree-folder
//                only our search (the walk with a 1-byte minimum, then the
//                grouping, concurrency 4), its groups printed as the peers
//                print theirs: one path a line, a blank line after each group
//
// Each search runs as a process of its own, timed from outside from its
// start to its exit: after one warm-up each, five alternating rounds of ours,
// `jdupes -r -q`, `fdupes -r -n -q` and `rmlint` (duplicates only, hard links
// not counted); the figures are medians, with our peak resident memory. The
// groups each peer found are compared with ours as sets of (device, inode)
// sets. The load average is printed before and after.

#include "trees/BenchTree.h"

#include "duplicates/scan/DuplicateScan.h"
#include "platform/Sha256.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The shared disk-scan tree's layout (about 300,000 file entries, 300 further
// hard links, 20 chains 10–20 deep) with 95% of 1 B–4 KiB (files of one size
// hold the same bytes, so these make a few thousand groups), the rest
// 4 KiB–512 KiB; 60 pairs of copies of 1–8 MiB with bytes of their own, 40
// pairs that differ only in their last byte and 40 only in one byte halfway
// (128 KiB–2 MiB).
BenchTree::Shape searchTree()
{
    BenchTree::Shape shape = BenchTree::diskScanShape();
    shape.seed = 0x4475706C53636E31ULL;
    shape.files = 299720;
    shape.smallShare = 0.95;
    shape.largeMost = 512 * 1024;
    shape.copyPairs = 60;
    shape.endTwins = 40;
    shape.middleTwins = 40;
    shape.copySize = {1 << 20, 8 << 20};
    return shape;
}

constexpr int kConcurrency = 4;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

int search(const QString& root)
{
    DuplicateScan::Request request;
    request.roots = {root};
    request.home = QDir::homePath();
    request.gate = DuplicateScan::Gate::production();
    request.concurrency = kConcurrency;
    request.minimumBytesOverride = 1;
    const auto report = DuplicateScan::scan(request);
    if (!report) {
        std::fprintf(stderr, "the search failed (%d)\n", int(report.error().kind));
        return 1;
    }
    for (const DuplicateGroup& group : report->groups) {
        for (const DuplicateFile& file : group.members) {
            const QByteArray path = file.path.toUtf8();
            std::fwrite(path.constData(), 1, size_t(path.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fputc('\n', stdout);
    }
    std::fprintf(stderr, "listed %lld, skipped %lld\n", static_cast<long long>(report->listed),
                 static_cast<long long>(report->skips.size()));
    return 0;
}

struct Peer {
    QString name;
    QStringList command; // program first
    bool available = true;
    std::vector<double> seconds;
    long peakKiB = 0;
    QString lastOutput;
};

struct Run {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// Starts the command with its output in `outputFile`, waits for it and reads
// the operating system's accounting of it.
Run runOnce(const QStringList& command, const QString& outputFile)
{
    Run run;
    std::vector<std::string> words;
    for (const QString& word : command)
        words.push_back(word.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

using Identity = std::pair<quint64, quint64>;
using Groups = std::set<std::set<Identity>>;

// Groups as the peers print them: paths a line, groups apart by blank lines.
Groups groupsIn(const QString& outputFile, qint64& files, qint64& redundant)
{
    Groups groups;
    files = redundant = 0;
    QFile file(outputFile);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    std::set<Identity> current;
    qint64 size = 0;
    const auto close = [&] {
        if (current.size() >= 2) {
            files += qint64(current.size());
            redundant += size * qint64(current.size() - 1);
            groups.insert(current);
        }
        current.clear();
    };
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) {
            close();
            continue;
        }
        struct stat st {};
        if (::lstat(line.constData(), &st) != 0)
            continue;
        current.insert({quint64(st.st_dev), quint64(st.st_ino)});
        size = qint64(st.st_size);
    }
    close();
    return groups;
}

void sha256Speed()
{
    std::vector<unsigned char> block(8 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    Sha256 sha;
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    while (timer.elapsed() < 2000) {
        sha.update(block.data(), block.size());
        bytes += qint64(block.size());
    }
    (void)sha.finish();
    std::printf("SHA-256 on one core: %.2f GB/s\n", double(bytes) / (double(timer.nsecsElapsed()) / 1e9) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--search"))
        return search(arguments[2]);

    const QString root = arguments.size() > 1 ? arguments[1] : QStringLiteral(LARKSPAN_BENCH_TREE);
    std::printf("setting up the peers ...\n");
    std::fflush(stdout);
    if (std::system("bash " LARKSPAN_BENCH_SETUP) != 0)
        std::printf("the set-up failed; peers that are missing are left out\n");

    QString error;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::ensure(root, searchTree(), error);
    if (!manifest) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("tree: %lld file entries (%lld hard links), %lld folders, %.2f GB\n",
                static_cast<long long>(manifest->entries), static_cast<long long>(manifest->hardLinks),
                static_cast<long long>(manifest->folders), double(manifest->bytes) / 1e9);
    std::printf("cores: %ld; load average before: %s\n", ::sysconf(_SC_NPROCESSORS_ONLN), qPrintable(loadAverage()));
    sha256Speed();

    const QString scratch = QDir::tempPath() + QStringLiteral("/larkspan-duplicates-bench-%1").arg(::getpid());
    QDir().mkpath(scratch);
    std::vector<Peer> peers{
        {QStringLiteral("ours (concurrency 4)"), {app.applicationFilePath(), QStringLiteral("--search"), root}},
        {QStringLiteral("jdupes -r -q"), {QStringLiteral("jdupes"), QStringLiteral("-r"), QStringLiteral("-q"), root}},
        {QStringLiteral("fdupes -r -n -q"),
         {QStringLiteral("fdupes"), QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("-q"), root}},
        {QStringLiteral("rmlint (no hard links)"),
         {QStringLiteral("rmlint"), QStringLiteral("-T"), QStringLiteral("df"), QStringLiteral("--no-hardlinked"),
          QStringLiteral("-o"), QStringLiteral("fdupes"), root}},
    };
    for (size_t i = 0; i < peers.size(); ++i) {
        Peer& peer = peers[i];
        peer.lastOutput = scratch + QStringLiteral("/peer-%1.txt").arg(i);
        std::printf("warm-up: %s ...\n", qPrintable(peer.name));
        std::fflush(stdout);
        peer.available = runOnce(peer.command, peer.lastOutput).ok;
        if (!peer.available)
            std::printf("  %s is missing or failed: left out\n", qPrintable(peer.name));
    }
    for (int round = 0; round < 5; ++round) {
        for (Peer& peer : peers) {
            if (!peer.available)
                continue;
            const Run run = runOnce(peer.command, peer.lastOutput);
            if (!run.ok)
                continue;
            peer.seconds.push_back(run.seconds);
            peer.peakKiB = std::max(peer.peakKiB, run.peakKiB);
        }
        std::printf("round %d done\n", round + 1);
        std::fflush(stdout);
    }

    qint64 files = 0;
    qint64 redundant = 0;
    const Groups ours = groupsIn(peers[0].lastOutput, files, redundant);
    std::printf("\n%-26s %9s %9s %8s %9s %14s %s\n", "search", "median s", "vs ours", "peak MB", "groups", "redundant B",
                "same groups as ours");
    const double oursMedian = median(peers[0].seconds);
    for (Peer& peer : peers) {
        if (!peer.available || peer.seconds.empty()) {
            std::printf("%-26s missing\n", qPrintable(peer.name));
            continue;
        }
        qint64 peerFiles = 0;
        qint64 peerRedundant = 0;
        const Groups found = groupsIn(peer.lastOutput, peerFiles, peerRedundant);
        const double mid = median(peer.seconds);
        std::printf("%-26s %9.2f %9.2f %8.1f %9zu %14lld %s (%lld files)\n", qPrintable(peer.name), mid,
                    oursMedian > 0 ? mid / oursMedian : 0.0, double(peer.peakKiB) / 1024.0, found.size(),
                    static_cast<long long>(peerRedundant), found == ours ? "yes" : "NO",
                    static_cast<long long>(peerFiles));
    }
    if (peers[1].available && !peers[1].seconds.empty())
        std::printf("\nours / jdupes: %.2f (goal at most 0.5)\n", oursMedian / median(peers[1].seconds));
    std::printf("our peak resident memory: %.1f MB (goal at most 100)\n", double(peers[0].peakKiB) / 1024.0);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    QDir(scratch).removeRecursively();
    return 0;
}
