// Times what the movers' last protection check costs a move of 1,000 files to
// the Trash, now that it reads the running programs again just before an
// item whenever a process has started since its last reading or that reading
// is older than ListingProtection::programsFreshFor.
//
// usage: bench_move_protection [folder]
//   folder  where the files, and the Trash of the benchmark's own, lie
//           (default: bench-trees/move-protection in the build folder); it
//           stands for the home the rules judge for, and is emptied afterwards
//
// Each round builds 1,000 files of 1 B–4 KiB, 100 to a folder (BenchTree,
// seed below), then times their move through TrashService::trash, as
// Installers and Dev Artifacts move (Duplicates asks the same check before
// each copy), into the folder's own Trash ($XDG_DATA_HOME set below it),
// with the check: left out; the rules with the running programs read once,
// with the first file (how movers asked before); the rules as movers ask them
// now (ListingProtection::mayMove); the rules with the programs read before
// every file (what the check costs where a process starts before every item).
// Five alternating rounds after a warm-up; medians. Then one reading on its
// own: the table's folder listed (what an item costs between readings), the
// programs' paths read, and the whole snapshot the scanners read. Every file
// must land in the Trash (checked).

#include "rounds/Rounds.h"
#include "trees/BenchTree.h"

#include "junk/rules/RunningAppProbe.h"
#include "platform/ProcessTable.h"
#include "system/protection/ListingProtection.h"
#include "system/trash/TrashService.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFiles = 1000;

BenchTree::Shape shape()
{
    BenchTree::Shape shape;
    shape.seed = 0x4d6f766550726f74ULL;
    shape.files = kFiles;
    shape.tops = kFiles / 100;
    shape.filesPerFolder = 100;
    shape.smallest = 1;
    shape.smallMost = 4096;
    return shape;
}

// Every file below `root`, in a fixed order.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

using Check = std::function<bool(const QString& path)>;

// Builds the files afresh, then times their move with `check` made for it
// (none: no check); the moved files are then taken out of the Trash.
double timedMove(const QString& base, const std::function<Check()>& makeCheck)
{
    static int made = 0;
    const QString tree = base + QStringLiteral("/files-%1").arg(++made);
    QString error;
    const std::optional<BenchTree::Manifest> manifest = BenchTree::build(tree, shape(), error);
    BenchRounds::require(manifest.has_value(), error);
    const QStringList files = filesBelow(tree);
    BenchRounds::require(files.size() == kFiles, QStringLiteral("built %1 files, not %2").arg(files.size()).arg(kFiles));

    QElapsedTimer timer;
    timer.start();
    const Check check = makeCheck ? makeCheck() : Check();
    QFuture<TrashOutcome> moving = TrashService::trash(files, {}, {}, nullptr, {}, check);
    moving.waitForFinished();
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;

    const TrashOutcome outcome = moving.result();
    BenchRounds::require(outcome.moved.size() == kFiles && outcome.failed.isEmpty(),
                         QStringLiteral("moved %1 of %2 files; the first left: %3")
                             .arg(outcome.moved.size())
                             .arg(kFiles)
                             .arg(outcome.failed.isEmpty() ? QString() : outcome.failed.first().second));
    const QString trash = base + QStringLiteral("/data/Trash");
    BenchRounds::require(QDir(trash + QStringLiteral("/files")).count() == uint(kFiles + 2),
                         QStringLiteral("the Trash does not hold the %1 files moved").arg(kFiles));
    BenchRounds::require(BenchTree::remove(trash) && BenchTree::remove(tree),
                         QStringLiteral("the moved files could not be removed"));
    return milliseconds;
}

// The median time of `times` calls of `read`, in milliseconds.
BenchRounds::Figures readings(int times, const std::function<void()>& read)
{
    std::vector<double> values;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        read();
        values.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return BenchRounds::figuresOf(std::move(values));
}

} // namespace

int main(int argc, char* argv[])
{
    const QString base = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                            : BenchRounds::binaryDir() + QStringLiteral("/bench-trees/move-protection"))
                             .absoluteFilePath();
    BenchRounds::require(QDir().mkpath(base), QStringLiteral("%1 cannot be made").arg(base));
    // A Trash of the benchmark's own, on the files' volume: never the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    QCoreApplication app(argc, argv);
    BenchRounds::atFailure([base] { BenchTree::remove(base); });
    BenchRounds::printLoad("start");
    const QString home = base;

    const auto none = std::function<Check()>();
    const auto once = [home]() -> Check {
        auto facts = std::make_shared<std::optional<ListingProtection::Facts>>();
        return [facts, home](const QString& path) {
            if (!*facts)
                *facts = ListingProtection::Facts::read(home);
            return !ListingProtection::keepsInPlace(path, **facts);
        };
    };
    const auto now = [home]() -> Check { return ListingProtection::mayMove(home); };
    const auto every = [home]() -> Check {
        return [home](const QString& path) {
            return !ListingProtection::keepsInPlace(path, {home, RunningAppProbe::programPaths()});
        };
    };
    std::map<QString, BenchRounds::Figures> figures = BenchRounds::alternate(
        {{QStringLiteral("no check"), [&] { return timedMove(base, none); }},
         {QStringLiteral("programs read once"), [&] { return timedMove(base, once); }},
         {QStringLiteral("programs read as now"), [&] { return timedMove(base, now); }},
         {QStringLiteral("programs read before every file"), [&] { return timedMove(base, every); }}},
        5);

    const std::size_t processes = ProcessTable::processes().value_or(std::vector<pid_t>{}).size();
    const std::size_t programs = std::size_t(RunningAppProbe::programPaths().size());
    const BenchRounds::Figures listing = readings(200, [] { (void)ProcessTable::processes(); });
    const BenchRounds::Figures paths = readings(200, [] { (void)RunningAppProbe::programPaths(); });
    const BenchRounds::Figures snapshot = readings(200, [] { (void)RunningAppProbe::current(); });

    const double plain = figures[QStringLiteral("no check")].median;
    const double old = figures[QStringLiteral("programs read once")].median;
    const double current = figures[QStringLiteral("programs read as now")].median;
    const double always = figures[QStringLiteral("programs read before every file")].median;
    std::printf("moving %d files to the Trash (%zu processes, %zu of them this user's programs; fresh for %lld ms):\n",
                kFiles, processes, programs, static_cast<long long>(ListingProtection::programsFreshFor.count()));
    for (const auto& [name, figure] : figures)
        std::printf("  %-32s %s\n", qPrintable(name), BenchRounds::shown(figure).constData());
    std::printf("  the check as now costs %.1f ms per %d files over reading the programs once (%.1f ms over none)\n",
                current - old, kFiles, current - plain);
    std::printf("  reading before every file would cost %.1f ms per %d files over reading once\n", always - old, kFiles);
    std::printf("one reading on its own:\n");
    std::printf("  the table's folder listed:     %s\n", BenchRounds::shown(listing).constData());
    std::printf("  the programs' paths:           %s\n", BenchRounds::shown(paths).constData());
    std::printf("  the whole snapshot:            %s\n", BenchRounds::shown(snapshot).constData());
    BenchTree::remove(base);
    BenchRounds::printLoad("end");
    return 0;
}
