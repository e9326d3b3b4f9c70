// Measures the duplicate search on one generated tree against jdupes, fdupes
// and rmlint, and SHA-256 on one core.
//
// usage: bench_duplicates_scan [tree-folder [rounds]]
//   tree-folder  where the tree lives (default: larkspan-bench-trees/
//                duplicates-scan in the home: the search leaves alone the
//                system's folders and the temporary ones, so a tree there
//                would time a search of nothing); built there once, reused
//                afterwards
//   rounds       timed rounds (default 5)
//        bench_duplicates_scan --search tree-folder
//                only our search (the walk with a 1-byte minimum, then the
//                grouping, concurrency 4), its groups printed as the peers
//                print theirs: one path a line, a blank line after each
//                group; a first line "listed N skipped M"
//
// Each search runs as a process of its own, started from a launcher that
// allocates nothing (so that the kernel's peak memory is the search's own)
// and timed from outside from its start to its exit: after one warm-up each,
// five alternating rounds of ours and `jdupes -r -q` (the goal's peer), then
// one run each of `fdupes -r -n -q` and `rmlint` (duplicates only, hard links
// not counted), which take many times longer; medians with their spread, and
// each one's peak resident memory. What our search took is
// checked against the tree, and the groups each peer found are compared with
// ours as sets of (device, inode) sets: a search that finds nothing or a peer
// that disagrees stops the benchmark with status 2 before any ratio. The load
// average is printed before and after.

#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include "duplicates/scan/DuplicateScan.h"
#include "platform/Sha256.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::printf("listed %lld skipped %lld\n\n", static_cast<long long>(report->listed),
                static_cast<long long>(report->skips.size()));
    for (const DuplicateGroup& group : report->groups) {
        for (const DuplicateFile& file : group.members) {
            const QByteArray path = file.path.native();
            std::fwrite(path.constData(), 1, size_t(path.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fputc('\n', stdout);
    }
    return 0;
}

using Identity = std::pair<quint64, quint64>;
using Groups = std::set<std::set<Identity>>;

// Groups as the peers print them: paths a line, groups apart by blank lines.
// A line that names no file is not a path.
Groups groupsIn(const QByteArray& output, qint64& files, qint64& redundant)
{
    Groups groups;
    files = redundant = 0;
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
    for (const QByteArray& line : output.split('\n')) {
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

// What our search must take: regular files of at least one byte, each file
// once however many links it has.
qint64 searchableFiles(const QString& root)
{
    static std::set<Identity>* seen = nullptr;
    static qint64* count = nullptr;
    std::set<Identity> inodes;
    qint64 files = 0;
    seen = &inodes;
    count = &files;
    ::nftw(QFile::encodeName(root).constData(),
           [](const char*, const struct stat* st, int type, FTW*) {
               if (type == FTW_F && S_ISREG(st->st_mode) && st->st_size > 0
                   && seen->insert({quint64(st->st_dev), quint64(st->st_ino)}).second)
                   ++*count;
               return 0;
           },
           64, FTW_PHYS | FTW_MOUNT);
    return files;
}

qint64 fieldAfter(const QByteArray& output, const QByteArray& word)
{
    const QList<QByteArray> words = output.left(output.indexOf('\n')).split(' ');
    const qsizetype at = words.indexOf(word);
    return at >= 0 && at + 1 < words.size() ? words[at + 1].toLongLong() : -1;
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

    const QString root = QFileInfo(arguments.size() > 1
                                       ? arguments[1]
                                       : QDir::homePath() + QStringLiteral("/larkspan-bench-trees/duplicates-scan"))
                             .absoluteFilePath();
    const int rounds = arguments.size() > 2 ? std::max(1, arguments[2].toInt()) : 5;
    BenchRounds::printLoad("start");
    std::printf("setting up the peers ...\n");
    std::fflush(stdout);
    if (QProcess::execute(QStringLiteral("/bin/bash"),
                          {BenchRounds::sourceDir() + QStringLiteral("/bench/duplicates-scan/setup.sh")}) != 0)
        std::printf("the set-up failed; peers that are missing are left out\n");

    QString error;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::ensure(root, searchTree(), error);
    if (!manifest) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const BenchRounds::TreeTotals totals = BenchRounds::totalsOf(root);
    BenchRounds::require(totals.entries == manifest->entries && totals.folders == manifest->folders,
                         QStringLiteral("the tree holds %1 file entries and %2 folders, generated were %3 and %4")
                             .arg(totals.entries).arg(totals.folders).arg(manifest->entries).arg(manifest->folders));
    const qint64 searchable = searchableFiles(root);
    std::printf("tree: %s: %lld file entries (%lld hard links, %lld files of at least one byte), %lld folders, "
                "%.2f GB\n",
                qPrintable(root), static_cast<long long>(manifest->entries),
                static_cast<long long>(manifest->hardLinks), static_cast<long long>(searchable),
                static_cast<long long>(manifest->folders), double(manifest->bytes) / 1e9);
    sha256Speed();

    struct Peer {
        QString name;
        QString program;
        QStringList arguments;
        QByteArray output;
        qint64 peak = 0;
    };
    std::vector<Peer> peers{
        {QStringLiteral("ours (concurrency 4)"), app.applicationFilePath(), {QStringLiteral("--search"), root}},
        {QStringLiteral("jdupes -r -q"), QStringLiteral("/usr/bin/jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), root}},
        {QStringLiteral("fdupes -r -n -q"), QStringLiteral("/usr/bin/fdupes"),
         {QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("-q"), root}},
        {QStringLiteral("rmlint (no hard links)"), QStringLiteral("/usr/bin/rmlint"),
         {QStringLiteral("-T"), QStringLiteral("df"), QStringLiteral("--no-hardlinked"), QStringLiteral("-o"),
          QStringLiteral("fdupes"), root}},
    };
    std::erase_if(peers, [](const Peer& peer) {
        const bool present = ::access(QFile::encodeName(peer.program).constData(), X_OK) == 0;
        if (!present)
            std::printf("%s: not installed, left out\n", qPrintable(peer.name));
        return !present;
    });
    const auto runOf = [](Peer& peer) {
        return [&peer] {
            const BenchRounds::ProcessRun run = BenchRounds::runMeasured(peer.program, peer.arguments);
            BenchRounds::require(run.status == 0 && run.peakBytes > 0,
                                 peer.name + QStringLiteral(" failed (status %1)").arg(run.status));
            peer.output = run.output;
            peer.peak = std::max(peer.peak, run.peakBytes);
            return run.milliseconds;
        };
    };
    // The goal is against jdupes: ours and jdupes alternate; the slower
    // peers run once each, for their groups and a single time.
    std::vector<BenchRounds::Contender> contenders;
    for (Peer& peer : peers) {
        if (&peer == &peers.front() || peer.program.endsWith(QLatin1String("/jdupes")))
            contenders.push_back({peer.name, runOf(peer)});
    }
    std::printf("one warm-up, then %d alternating rounds of ours and jdupes ...\n", rounds);
    std::fflush(stdout);
    std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(contenders, rounds);
    for (Peer& peer : peers) {
        if (figures.count(peer.name))
            continue;
        std::printf("once: %s ...\n", qPrintable(peer.name));
        std::fflush(stdout);
        figures[peer.name] = BenchRounds::figuresOf({runOf(peer)()});
    }

    // What was found, against the tree and the peers, before any ratio.
    const Peer& oursPeer = peers.front();
    qint64 files = 0;
    qint64 redundant = 0;
    const Groups ours = groupsIn(oursPeer.output, files, redundant);
    BenchRounds::require(fieldAfter(oursPeer.output, "listed") == searchable,
                         QStringLiteral("our search took %1 files; the tree holds %2 of at least one byte")
                             .arg(fieldAfter(oursPeer.output, "listed")).arg(searchable));
    BenchRounds::require(!ours.empty(), QStringLiteral("our search found no group"));
    std::printf("\n%-24s %-52s %8s %8s %9s %s\n", "search", "time", "vs ours", "peak MB", "groups",
                "same groups as ours");
    const BenchRounds::Figures& oursTime = figures[oursPeer.name];
    for (const Peer& peer : peers) {
        qint64 peerFiles = 0;
        qint64 peerRedundant = 0;
        const Groups found = groupsIn(peer.output, peerFiles, peerRedundant);
        const BenchRounds::Figures& time = figures[peer.name];
        std::printf("%-24s %-52s %8.2f %8.1f %9zu %s (%lld files, %lld redundant bytes)\n", qPrintable(peer.name),
                    BenchRounds::shown(time).constData(), time.median / oursTime.median, double(peer.peak) / 1048576.0,
                    found.size(), found == ours ? "yes" : "NO", static_cast<long long>(peerFiles),
                    static_cast<long long>(peerRedundant));
        BenchRounds::require(found == ours, peer.name + QStringLiteral(" found other groups than ours"));
    }
    for (const Peer& peer : peers) {
        if (peer.program.endsWith(QLatin1String("/jdupes")))
            std::printf("\nours / jdupes: %.2f (goal at most 0.5): %s\n", oursTime.median / figures[peer.name].median,
                        oursTime.median / figures[peer.name].median <= 0.5 ? "met" : "MISSED");
    }
    std::printf("our peak resident memory: %.1f MB (goal at most 100): %s\n", double(oursPeer.peak) / 1048576.0,
                oursPeer.peak <= 100 * 1048576LL ? "met" : "MISSED");
    BenchRounds::printLoad("end");
    return 0;
}
