// Measures the whole-disk store against the bare disk scan on one tree: how
// much the hand-over of snapshots to the GUI thread adds, and how long the
// GUI thread is held at a time while a scan runs.
//
// usage: bench_diskmap_store [tree-folder] [files]
//   tree-folder  where the tree lives (default: bench-trees/diskmap-store in
//                the build folder); built there once, reused afterwards
//   files        file entries (default 300000)
//
// The tree is the disk scan's make with every file small: a scan's cost grows
// with its entries, not with their bytes (about 1.2 GB for 300,000 entries
// where the disk scan's own tree takes about 16 GB). After one warm-up round,
// five rounds alternate the store's scan() (from the call until the final
// snapshot has been applied on the GUI thread) and the bare full-tree scan
// (from the call to the final ordered snapshot); the figures are medians with
// their spread. The stall is the longest gap between two turns of the GUI
// thread's event loop during a store round: an apply, or anything else that
// held the thread. What the thread itself did in that gap tells which: its
// own CPU time within the gap (our work; the rest it was waiting for a core
// or for memory), and the longest single event it handled in the round.
// The zero timer keeps the thread busy, so a loaded machine's scheduler
// takes turns from it as from any busy thread; a third kind of round turns
// the loop on a short timer instead, the thread idle between turns as a GUI
// thread is between frames.
// Both scans must find the same tree before any ratio.

#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include "diskmap/SpaceMapStore.h"
#include "diskmap/scanner/SpaceMapScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

#include <time.h>

namespace {

// The calling thread's CPU time in ms.
double threadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times every event the GUI thread hands out, the longest since reset.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        const bool handled = QCoreApplication::notify(receiver, event);
        const double took = double(timer.nsecsElapsed()) / 1e6;
        if (took > m_longest) {
            m_longest = took;
            m_longestCpu = threadCpuMs() - cpu;
        }
        --m_depth;
        return handled;
    }
    // The longest event's time and the thread's CPU time within it, in ms.
    std::pair<double, double> takeLongest()
    {
        return {std::exchange(m_longest, 0.0), std::exchange(m_longestCpu, 0.0)};
    }

private:
    int m_depth = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
};

BenchTree::Shape storeTree(qint64 files)
{
    BenchTree::Shape shape = BenchTree::diskScanShape();
    shape.seed = 0x4C61726B53746F72ULL ^ quint64(files);
    shape.hardLinks = files / 1000;
    shape.tops = std::max<qint64>(1, files * shape.tops / shape.files);
    shape.files = files;
    shape.smallShare = 1 - shape.emptyShare;
    shape.largeMost = 0;
    return shape;
}

struct Found {
    qint64 files = 0;
    qint64 bytes = 0;
    bool whole = false; // finished and not partial
    bool operator==(const Found&) const = default;
};

Found foundIn(const SpaceMapSnapshot& snapshot)
{
    return {snapshot.root.fileCount(), snapshot.root.allocatedBytes(), snapshot.finished && !snapshot.partial};
}

double bareScan(const QString& root, Found& found)
{
    double toFinal = 0;
    QElapsedTimer timer;
    timer.start();
    SpaceMapScanner::scan(root, SpaceMapScanner::ProgressDetail::fullTree, [&](const SpaceMapSnapshot& snapshot) {
        if (snapshot.finished) {
            toFinal = double(timer.nsecsElapsed()) / 1e6;
            found = foundIn(snapshot);
        }
    });
    return toFinal;
}

struct StoreRound {
    double toApplied = 0;    // ms
    double longestStall = 0; // ms
    double stallCpu = 0;     // ms of the GUI thread's own CPU time within the longest stall
    double longestEvent = 0; // ms, the final apply's included
    double longestEventCpu = 0; // ms of the GUI thread's own CPU time within it
    qint64 applies = 0;
    Found found;
};

// `turnMs`: 0, a zero timer (the thread never idles: the loop turns as fast
// as it can), else a precise timer due that often (the thread sleeps between
// turns, as a GUI thread does between frames).
StoreRound storeScan(const QString& root, int turnMs)
{
    // The real scanner and hand-over; the volume figures and the system
    // probes answer at once (they are not what is measured).
    SpaceMapStore::Environment env = SpaceMapStore::Environment::live();
    env.volumeProbe = [](const QString&) { return SpaceMapHeadline{}; };
    env.readsFullDiskAccess = [] { return true; };
    env.volumeFlags = [](const QString&) { return std::pair<std::optional<bool>, std::optional<bool>>{true, false}; };
    env.runningBundles = [] { return QStringList{}; };
    SpaceMapStore store(root, root, env);
    store.runningBundlesOverridden = true;

    StoreRound round;
    QEventLoop loop;
    QElapsedTimer timer;
    QElapsedTimer sinceTurn;
    double cpuAtTurn = threadCpuMs();
    // A zero timer fires once per turn of the event loop.
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(turnMs);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const double gap = double(sinceTurn.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        if (gap > round.longestStall) {
            round.longestStall = gap;
            round.stallCpu = cpu - cpuAtTurn;
        }
        cpuAtTurn = cpu;
        sinceTurn.restart();
    });
    QObject::connect(&store, &SpaceMapStore::snapshotChanged, [&] {
        ++round.applies;
        if (store.snapshot() && store.snapshot()->finished) {
            round.toApplied = double(timer.nsecsElapsed()) / 1e6;
            round.found = foundIn(*store.snapshot());
            loop.quit();
        }
    });
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    app->takeLongest();
    timer.start();
    sinceTurn.start();
    cpuAtTurn = threadCpuMs();
    turn.start();
    store.scan();
    loop.exec();
    turn.stop();
    std::tie(round.longestEvent, round.longestEventCpu) = app->takeLongest();
    return round;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char* argv[])
{
    TimedApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString root =
        QFileInfo(arguments.size() > 1 ? arguments[1] : BenchRounds::binaryDir() + QStringLiteral("/bench-trees/diskmap-store")).absoluteFilePath();
    const qint64 files = arguments.size() > 2 ? std::max<qint64>(1000, arguments[2].toLongLong()) : 300000;
    QString error;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::ensure(root, storeTree(files), error);
    if (!manifest) {
        std::fprintf(stderr, "bench_diskmap_store: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("tree: %s (%lld file entries, %lld folders)\n", qPrintable(root),
                static_cast<long long>(manifest->entries), static_cast<long long>(manifest->folders));
    BenchRounds::printLoad("start");

    Found bareFound;
    std::vector<double> stalls, stallCpus, events, eventCpus, idleStalls;
    constexpr int kIdleTurnMs = 4;
    qint64 applies = 0;
    std::vector<Found> storeFound;
    bool warm = false;
    const std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(
        {{QStringLiteral("store"),
          [&] {
              const StoreRound round = storeScan(root, 0);
              // The warm-up round's figures are not kept.
              if (warm) {
                  stalls.push_back(round.longestStall);
                  stallCpus.push_back(round.stallCpu);
                  events.push_back(round.longestEvent);
                  eventCpus.push_back(round.longestEventCpu);
                  applies += round.applies;
              }
              warm = true;
              storeFound.push_back(round.found);
              return round.toApplied;
          }},
         {QStringLiteral("store, idle turns"),
          [&] {
              const StoreRound round = storeScan(root, kIdleTurnMs);
              idleStalls.push_back(round.longestStall);
              storeFound.push_back(round.found);
              return round.toApplied;
          }},
         {QStringLiteral("bare"), [&] { return bareScan(root, bareFound); }}},
        5);
    BenchRounds::printLoad("end");

    BenchRounds::require(bareFound.whole && bareFound.files > 0, QStringLiteral("the bare scan did not finish whole"));
    for (const Found& found : storeFound) {
        BenchRounds::require(found == bareFound, QStringLiteral("the store found %1 files (%2 bytes), the bare scan %3 (%4)")
                                                     .arg(found.files).arg(found.bytes)
                                                     .arg(bareFound.files).arg(bareFound.bytes));
    }
    const BenchRounds::Figures store = figures.at(QStringLiteral("store"));
    const BenchRounds::Figures bare = figures.at(QStringLiteral("bare"));
    const BenchRounds::Figures stall = BenchRounds::figuresOf(stalls);
    const double ratio = bare.median > 0 ? store.median / bare.median : 0.0;
    std::printf("store scan to the final snapshot applied: %s\n", BenchRounds::shown(store).constData());
    std::printf("bare full-tree scan to the final snapshot: %s\n", BenchRounds::shown(bare).constData());
    std::printf("snapshots applied per store round: %.1f\n", double(applies) / double(std::max<size_t>(1, stalls.size())));
    std::printf("ratio store/bare: %.2f (goal: at most 1.10, %s)\n", ratio, verdict(ratio <= 1.10));
    std::printf("longest GUI-thread stall per round: %s (goal: at most 16 ms, %s)\n", BenchRounds::shown(stall).constData(),
                verdict(stall.max <= 16));
    std::printf("  the GUI thread's own CPU time within it: %s\n", BenchRounds::shown(BenchRounds::figuresOf(stallCpus)).constData());
    std::printf("  longest single event handled on the GUI thread (the final apply too): %s\n",
                BenchRounds::shown(BenchRounds::figuresOf(events)).constData());
    std::printf("  the GUI thread's own CPU time within that event: %s\n",
                BenchRounds::shown(BenchRounds::figuresOf(eventCpus)).constData());
    // The warm-up round is the first of the idle ones too.
    if (!idleStalls.empty())
        idleStalls.erase(idleStalls.begin());
    std::printf("longest gap between turns, the thread idle between them (a turn due every %d ms): %s\n", kIdleTurnMs,
                BenchRounds::shown(BenchRounds::figuresOf(idleStalls)).constData());
    return 0;
}
