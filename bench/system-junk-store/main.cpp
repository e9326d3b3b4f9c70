// Publishes a made-up System Junk plan to the store while the System Junk
// screen is attached to its item models, then ticks and unticks single items
// and whole categories, and prints the time each step takes on the GUI
// thread against its goal: publish <= 150 ms, one toggle <= 1 ms, a category
// toggle <= 8 ms (half a frame).
//
// usage: bench_system_junk_store [items] [toggles]
//   items    items in the plan, spread over every category (default 100000)
//   toggles  single-item toggles (default 1000)
//
// The screen is CleanView in an offscreen window, so every publish and
// toggle reaches its delegates through the store's models. A warm-up publish
// comes first; the publish is then timed five times (median, min, max). Each
// toggle is timed as the call (the models' row changes and the delegates'
// bindings run inside it); the window's events are handled between toggles,
// untimed. The counts the store shows are checked against the plan, and a
// toggle must never reset a model.

#include "junk/CleanStore.h"
#include "rounds/Rounds.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_JunkPlugin)

class CleanStoreBench {
public:
    static void publish(CleanStore& store, SystemJunkPlan plan) { store.publishPlan(std::move(plan)); }
};

namespace {

SystemJunkPlan madeUpPlan(int items)
{
    SystemJunkPlan plan;
    plan.didScan = true;
    plan.home = QStringLiteral("/Users/ann");
    const int kinds = int(kAllJunkCategories.size());
    for (JunkCategory kind : kAllJunkCategories)
        plan.categories.append({kind, {}});
    QRandomGenerator random(42);
    for (int i = 0; i < items; ++i) {
        const int c = i % kinds;
        SystemJunkPlan::Item item;
        item.category = plan.categories[c].kind;
        item.path = QStringLiteral("/Users/ann/Library/Caches/com.example.app%1/entry-%2").arg(c).arg(i);
        item.bytes = double(random.bounded(1, 50'000'000));
        item.count = random.bounded(1, 400);
        item.safety = i % 17 == 0 ? JunkSafety::review : JunkSafety::safe;
        if (i % 101 == 0)
            item.protection = SystemJunkPlan::Item::Protection::whitelist;
        item.isSelected = item.safety == JunkSafety::safe && !item.protection
            && item.category != JunkCategory::trash;
        item.lastUsed = QDateTime::currentDateTimeUtc().addDays(-(i % 400));
        plan.categories[c].items.append(item);
    }
    for (SystemJunkPlan::Category& category : plan.categories)
        std::sort(category.items.begin(), category.items.end(),
                  [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    return plan;
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 100'000;
    const int toggles = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    BenchRounds::printLoad("start");

    // The screen scans when it comes on: a scan that finds nothing at once,
    // so that only the made-up plan is measured.
    CleanStore::System quiet = CleanStore::realSystem();
    quiet.enginePreview = [] { return Expected<CleanPlan, ZiveCLIError>(CleanPlan{}); };
    quiet.nativeScan = [](const QString&, bool, bool) { return QList<SystemJunkCandidate>(); };
    quiet.artifactScan = [] { return QList<ArtifactMeasurement>(); };
    quiet.installerScan = [] { return QList<InstallerFile>(); };
    quiet.unavailableRuntimes = [] { return QList<SystemJunkCandidate>(); };
    quiet.runningApps = [] { return RunningAppSnapshot(); };
    CleanStore store(quiet);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Larkspan.Junk\nCleanView { width: 1040; height: 900 }\n",
                      QUrl(QStringLiteral("qrc:/bench/Inline.qml")));
    BenchRounds::require(component.isReady(), QStringLiteral("the System Junk screen did not load: %1").arg(component.errorString()));
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}}));
    BenchRounds::require(view != nullptr, QStringLiteral("the System Junk screen did not load: %1").arg(component.errorString()));
    QQuickWindow window;
    window.resize(1040, 900);
    qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
    window.show();
    QElapsedTimer waited;
    waited.start();
    while ((store.phase().isBusy() || store.phase() == LoadPhase::idle()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    BenchRounds::require(!store.phase().isBusy(), QStringLiteral("the screen's own scan did not end"));

    const SystemJunkPlan plan = madeUpPlan(items);
    QStringList paths;
    for (const auto& category : plan.categories)
        for (const auto& item : category.items)
            paths.append(item.path);

    // A warm-up publish, then every category opened (its rows drawn), then
    // five publishes timed.
    CleanStoreBench::publish(store, plan);
    QCoreApplication::processEvents();
    QObject* screen = view->property("model").value<QObject*>();
    BenchRounds::require(screen != nullptr, QStringLiteral("the screen has no model"));
    for (JunkCategory kind : kAllJunkCategories)
        QMetaObject::invokeMethod(screen, "toggleExpanded", Q_ARG(QString, toString(kind)));
    QCoreApplication::processEvents();
    std::vector<double> publishes;
    QElapsedTimer timer;
    for (int round = 0; round < 5; ++round) {
        SystemJunkPlan copy = plan;
        timer.start();
        CleanStoreBench::publish(store, std::move(copy));
        publishes.push_back(ms(timer.nsecsElapsed()));
        QCoreApplication::processEvents();
    }
    BenchRounds::require(store.itemCount() == items && store.categoryCount() == int(kAllJunkCategories.size()),
                         QStringLiteral("the store shows %1 items in %2 categories; the plan has %3 in %4")
                             .arg(store.itemCount()).arg(store.categoryCount()).arg(items).arg(kAllJunkCategories.size()));

    // Every toggle must reach the models as a row change, never a reset.
    QSignalSpy resets(store.categories(), &QAbstractItemModel::modelReset);
    QRandomGenerator random(7);
    std::vector<double> single;
    single.reserve(size_t(toggles));
    for (int i = 0; i < toggles; ++i) {
        const QString& path = paths.at(random.bounded(paths.size()));
        timer.restart();
        store.toggleItem(path);
        single.push_back(ms(timer.nsecsElapsed()));
        QCoreApplication::processEvents();
    }
    std::vector<double> whole;
    for (int pass = 0; pass < 2; ++pass) {
        for (JunkCategory kind : kAllJunkCategories) {
            timer.restart();
            store.toggleCategory(toString(kind));
            whole.push_back(ms(timer.nsecsElapsed()));
            QCoreApplication::processEvents();
        }
    }
    BenchRounds::require(resets.count() == 0,
                         QStringLiteral("%1 model resets during the toggles").arg(resets.count()));

    const BenchRounds::Figures publish = BenchRounds::figuresOf(publishes);
    const BenchRounds::Figures one = BenchRounds::figuresOf(single);
    const BenchRounds::Figures category = BenchRounds::figuresOf(whole);
    std::printf("plan: %d items in %d categories (checked); the System Junk screen attached\n", store.itemCount(),
                store.categoryCount());
    std::printf("publish (GUI thread):  %s; goal <= 150 ms: %s\n", BenchRounds::shown(publish).constData(),
                verdict(publish.median <= 150));
    std::printf("single toggles:        median %.4f ms (min %.4f, max %.4f, %d toggles); goal <= 1 ms: %s\n",
                one.median, one.min, one.max, one.count, verdict(one.median <= 1));
    std::printf("category toggles:      median %.3f ms (min %.3f, max %.3f, %d toggles); goal <= 8 ms: %s\n",
                category.median, category.min, category.max, category.count, verdict(category.median <= 8));
    std::printf("selected after toggles: %.0f bytes; model resets during toggles: 0 (checked)\n", store.selectedBytes());
    BenchRounds::printLoad("end");
    return 0;
}
