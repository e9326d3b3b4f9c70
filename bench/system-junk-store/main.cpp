// Publishes a made-up System Junk plan to the store's models, then ticks and
// unticks single items and whole categories, and prints the time each step
// takes on the GUI thread.
//
// usage: bench_system_junk_store [items] [toggles]
//   items    items in the plan, spread over every category (default 100000)
//   toggles  single-item toggles (default 1000)

#include "junk/CleanStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <vector>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 100'000;
    const int toggles = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;

    CleanStore store;
    SystemJunkPlan plan = madeUpPlan(items);
    QStringList paths;
    for (const auto& category : plan.categories)
        for (const auto& item : category.items)
            paths.append(item.path);

    QElapsedTimer timer;
    timer.start();
    CleanStoreBench::publish(store, std::move(plan));
    const qint64 publish = timer.nsecsElapsed();

    // Every toggle must reach the models as a row change, never a reset.
    QSignalSpy resets(store.categories(), &QAbstractItemModel::modelReset);
    QRandomGenerator random(7);
    std::vector<qint64> single;
    single.reserve(toggles);
    for (int i = 0; i < toggles; ++i) {
        const QString& path = paths.at(random.bounded(paths.size()));
        timer.restart();
        store.toggleItem(path);
        single.push_back(timer.nsecsElapsed());
    }
    std::vector<qint64> whole;
    for (JunkCategory kind : kAllJunkCategories) {
        timer.restart();
        store.toggleCategory(toString(kind));
        whole.push_back(timer.nsecsElapsed());
    }
    std::sort(single.begin(), single.end());
    std::sort(whole.begin(), whole.end());

    std::printf("plan: %d items in %d categories\n", store.itemCount(), store.categoryCount());
    std::printf("publish (GUI thread): %.2f ms\n", ms(publish));
    std::printf("single toggles (%d): median %.4f ms, worst %.4f ms\n", toggles, ms(single[single.size() / 2]),
                ms(single.back()));
    std::printf("category toggles (%zu): median %.3f ms, worst %.3f ms\n", whole.size(), ms(whole[whole.size() / 2]),
                ms(whole.back()));
    std::printf("selected after toggles: %.0f bytes; model resets during toggles: %lld\n", store.selectedBytes(),
                static_cast<long long>(resets.count()));
    return resets.count() == 0 ? 0 : 1;
}
