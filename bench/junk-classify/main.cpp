// Assembles a System Junk plan from a large made-up scan (engine preview
// lines and the program's own candidates across every category, repeats,
// dropped places, skip-list rules and running applications) and prints the
// median time of a few runs with their spread, and items per second at the
// median. Every run must list the same items.
//
// usage: bench_junk_classify [items] [runs]
//   items  candidates per scan (default 100000)
//   runs   how many times to assemble (default 5)

#include "junk/SystemJunkClassification.h"
#include "rounds/Rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The shapes a real scan is made of; %1 is a running number.
const QStringList& shapes()
{
    static const QStringList list = {
        QStringLiteral("~/Library/Caches/com.example.app%1/Cache.db"),
        QStringLiteral("~/Library/Caches/com.example.Editor/blob%1"),
        QStringLiteral("~/Library/Logs/com.example.tool/run-%1.log"),
        QStringLiteral("/Library/Caches/com.vendor.agent%1"),
        QStringLiteral("/Library/Logs/DiagnosticReports/crash-%1.ips"),
        QStringLiteral("~/Library/Application Support/Slack/Code Cache/js/%1"),
        QStringLiteral("~/Library/Developer/Xcode/DerivedData/App%1-abcdef0123456789"),
        QStringLiteral("~/Projects/site%1/node_modules"),
        QStringLiteral("~/Downloads/installer-%1.dmg"),
        QStringLiteral("~/.Trash/old-%1.zip"),
        QStringLiteral("~/Library/Caches/com.example.app%1/fr.lproj"),
        QStringLiteral("~/Documents/kept-%1.txt"),
        QStringLiteral("/System/Library/Caches/blocked-%1"),
        QStringLiteral("~/Library/Caches/com.example.app%1/Cache.db/"),
    };
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchRounds::printLoad("start");
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    // A home that exists, so that the download-origin reads of the installer
    // items are real (absent) attribute look-ups.
    QTemporaryDir home(QStringLiteral("/tmp/larkspan-bench-classify-XXXXXX"));
    const QString h = home.path();

    CleanPlan preview;
    QList<SystemJunkCandidate> extras;
    const QStringList sectionNames = {QStringLiteral("User app cache"), QStringLiteral("Logs"),
                                      QStringLiteral("Developer tools"), QStringLiteral("Installers")};
    for (const QString& name : sectionNames) {
        CleanPlan::Category category;
        category.name = name;
        preview.categories.append(category);
    }
    for (int i = 0; i < items; ++i) {
        const QString path = shapes().at(i % shapes().size()).arg(i / int(shapes().size()));
        const double bytes = double((i * 7919) % 100000);
        if (i % 2 == 0) {
            CleanPlan::Item line;
            line.path = path;
            line.bytes = bytes;
            line.sizeKnown = true;
            preview.categories[(i / 2) % sectionNames.size()].items.append(line);
        } else {
            SystemJunkCandidate candidate;
            candidate.path = path;
            candidate.bytes = bytes;
            candidate.source = i % 3 == 0 ? SystemJunkSource::artifact : SystemJunkSource::native;
            extras.append(candidate);
        }
    }
    QStringList whitelist;
    for (int i = 0; i < 20; ++i)
        whitelist.append(QStringLiteral("~/Library/Caches/com.example.app%1").arg(i * 31));
    QStringList runningIDs;
    QStringList runningPaths;
    QHash<QString, QString> runningNames;
    for (int i = 0; i < 30; ++i) {
        const QString id = QStringLiteral("com.example.running%1").arg(i);
        runningIDs.append(id);
        runningPaths.append(QStringLiteral("/Applications/Running%1.app").arg(i));
        runningNames.insert(id, QStringLiteral("Running %1").arg(i));
    }
    runningIDs.append(QStringLiteral("com.example.Editor"));

    std::vector<double> times;
    qsizetype listed = -1;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const SystemJunkPlan plan =
            SystemJunkClassifier::assemble(preview, extras, whitelist, runningIDs, runningPaths, runningNames, h,
                                           std::nullopt, QString(), true, QTimeZone::utc());
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        const qsizetype count = plan.items().size();
        BenchRounds::require(listed < 0 || count == listed,
                             QStringLiteral("run %1 listed %2 items, the first %3").arg(run + 1).arg(count).arg(listed));
        listed = count;
    }
    BenchRounds::require(listed > 0 && listed < items,
                         QStringLiteral("%1 of %2 candidates listed: the made-up scan is broken").arg(listed).arg(items));
    const BenchRounds::Figures figures = BenchRounds::figuresOf(times);
    std::printf("candidates        %d\n", items);
    std::printf("items listed      %lld (the same every run)\n", static_cast<long long>(listed));
    std::printf("assemble          %s\n", BenchRounds::shown(figures).constData());
    std::printf("items per second  %.0f (at the median)\n", double(items) / (figures.median / 1e3));
    BenchRounds::printLoad("end");
    return 0;
}
