/*
 * Loads the status screen's QML on a real StatusStore with a replaced fetch, and checks what the
 * screen shows while polls wait, fail and succeed. A test sets the engine's next answer, loads the
 * view or clicks in it, waits until the store is idle and then reads items by name. The Engine is
 * shared between the test and the pool thread that fetches, and its gate can hold a poll open. The
 * loop's turns are thrown away, so after the first poll only a click brings another. QML warnings
 * fail a test too.
 */
#include "design/AppearanceSource.h"
#include "overview/StatusScreenModel.h"
#include "overview/StatusStore.h"
#include "platform/SystemMonitor.h"

#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <mutex>
#include <semaphore>

// Statically linked QML plugins are registered only if something refers to them, which these
// macros do. They stand outside the namespace because they name global symbols.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_OverviewPlugin)

namespace {

const QUrl kView(QStringLiteral("qrc:/Larkspan/Overview/StatusView.qml"));

// Uses EXPECT because ASSERT can't be used in a function that returns a value. On failure the test
// is marked failed and goes on with an empty status.
ZiveStatus cannedStatus()
{
    QFile file(TestEnvironment::sourceDir() + QStringLiteral("/tools/stand-in-engine/libexec/fixture/status.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto status = ZiveStatus::decode(file.readAll());
    EXPECT_TRUE(status.hasValue());
    return status ? *status : ZiveStatus{};
}

// What the engine answers next; polls run on a pool thread.
struct Engine {
    std::mutex lock;
    // Until a test calls set(), polls fail as if no engine were installed.
    Expected<ZiveStatus, ZiveCLIError> answer = unexpected(ZiveCLIError::notInstalled());
    int calls = 0;
    // Lets one held fetch through for each permit. Unused permits add up.
    std::counting_semaphore<16> gate{0};
    // Read once as a fetch begins. Clearing it later does not free a fetch already waiting at the
    // gate, which still needs a permit.
    bool gated = false;

    void set(Expected<ZiveStatus, ZiveCLIError> next)
    {
        const std::lock_guard guard(lock);
        answer = std::move(next);
    }
    int count()
    {
        const std::lock_guard guard(lock);
        return calls;
    }
};

class StatusViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The count of requests is kept outside the fixture, so it has to start from zero for each
        // test.
        SystemMonitor::resetRecordedRequests();
        StatusStore::Dependencies dependencies;
        // The lambda holds its own shared_ptr, so a fetch still running on the pool keeps the
        // Engine alive after the fixture has gone.
        dependencies.fetch = [engine = engine] {
            bool gated;
            {
                // This lock ends before the wait at the gate. Held through it, it would block
                // set() and count() on the test's thread, and the test could never get to the
                // release.
                const std::lock_guard guard(engine->lock);
                ++engine->calls;
                gated = engine->gated;
            }
            if (gated)
                engine->gate.acquire();
            // The answer is read after the gate, so a held poll returns what was set while it
            // waited, not what was there when it began.
            const std::lock_guard guard(engine->lock);
            return engine->answer;
        };
        dependencies.fixtureHome = [] { return std::optional<QString>(); };
        dependencies.schedule = [](std::chrono::milliseconds, StatusStore::Turn) {};
        store = std::make_unique<StatusStore>(dependencies);
    }
    void TearDown() override
    {
        // Spare permits free polls that still wait when a test stops early, so their pool threads
        // don't stay blocked.
        engine->gate.release(4);
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }

    bool load(QSize size = {1120, 860})
    {
        return harness.load(kView, properties(size), size);
    }
    QVariantMap properties(QSize size)
    {
        return {{QStringLiteral("store"), QVariant::fromValue(store.get())},
                {QStringLiteral("width"), size.width()},
                {QStringLiteral("height"), size.height()}};
    }
    // Expects the poll to be under way already, since an idle store ends the loop at once. It
    // reports nothing when patience runs out, so the checks after it have to catch that. The last
    // settle gives the bindings time to follow the store.
    void waitIdle()
    {
        QElapsedTimer clock;
        clock.start();
        while (store->isRefreshing() && clock.elapsed() < TestEnvironment::patienceMs())
            harness.settle(10);
        harness.settle(30);
    }
    QVariant prop(const char* name, const char* property) { return harness.property(QString::fromLatin1(name), property); }
    bool visible(const char* name) { return prop(name, "visible").toBool(); }
    int count(const char* repeater) { return prop(repeater, "count").toInt(); }
    // A failed ASSERT leaves only this function: the test is marked failed but its next lines
    // still run.
    void click(const char* name)
    {
        auto* item = harness.item(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        harness.click(item, 0);
    }
    // Reads the rows from the screen's model, in the model's order, which is what the sorting test
    // compares.
    QStringList processNames()
    {
        QStringList names;
        auto* model = harness.find(QStringLiteral("statusScreenModel"));
        for (const QVariant& row : model->property("processRows").toList())
            names << row.toMap().value("name").toString();
        return names;
    }

    // Destroyed in reverse order: the view goes before the store it points to.
    std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    std::unique_ptr<StatusStore> store;
    QmlHarness harness;
};

TEST_F(StatusViewTest, WaitingFailingLiveAndStale)
{
    // Waiting: the first poll is still running.
    engine->gated = true;
    // The gate was closed before this because loading the screen starts the first poll, which
    // could otherwise land before the checks.
    ASSERT_TRUE(load()) << harness.warnings().join('\n').toStdString();
    harness.settle();
    EXPECT_TRUE(store->isStarted()); // showing the screen starts polling
    EXPECT_TRUE(store->isRefreshing());
    EXPECT_FALSE(visible("failurePanel"));
    EXPECT_FALSE(visible("updateLine"));
    EXPECT_EQ(count("alertBanners"), 0);
    EXPECT_EQ(count("processRows"), 0);
    EXPECT_TRUE(visible("metricPicker"));
    EXPECT_FALSE(visible("coreGrid"));
    // With no sample yet, these pills already have a text, while the storage pill and the battery
    // block are hidden.
    EXPECT_EQ(prop("cpuPill", "text").toString(), QStringLiteral("0 cores"));
    EXPECT_EQ(prop("memoryPill", "text").toString(), QStringLiteral("Unknown"));
    EXPECT_FALSE(visible("storagePill"));
    EXPECT_FALSE(visible("batteryBlock"));
    EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/status-waiting.png")));

    // Failing, no data: the failure card with the store's text.
    engine->gated = false;
    // Set before the permit is given. The other way round, the held poll could still return the
    // initial answer.
    engine->set(unexpected(ZiveCLIError::timedOut({QStringLiteral("status")})));
    engine->gate.release();
    waitIdle();
    EXPECT_TRUE(visible("failurePanel"));
    EXPECT_EQ(prop("failureMessage", "text").toString(),
              QStringLiteral("The cleanup engine took too long and was stopped."));
    EXPECT_TRUE(visible("refreshButton")); // the main action works over the failure card
    EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/status-failing.png")));

    // "Try Again" runs one poll; the content replaces the card once it succeeds.
    const int before = engine->count();
    engine->set(cannedStatus());
    click("Try Again");
    waitIdle();
    // An exact count works because no turn of the loop ever runs, so the click accounts for the
    // one extra poll.
    EXPECT_EQ(engine->count(), before + 1);
    EXPECT_FALSE(visible("failurePanel"));
    EXPECT_TRUE(visible("updateLine"));
    EXPECT_TRUE(prop("updateLine", "text").toString().startsWith(QStringLiteral("Updated ")));
    EXPECT_EQ(count("alertBanners"), 1);
    EXPECT_EQ(count("processRows"), 3);
    EXPECT_TRUE(visible("coreGrid"));
    EXPECT_TRUE(visible("diskDivider"));
    EXPECT_EQ(prop("storagePill", "text").toString(), QStringLiteral("Verified"));
    EXPECT_EQ(prop("powerPill", "text").toString(), QStringLiteral("Charging"));

    // Stale: a failed poll after a sample changes nothing visible but the age.
    engine->set(unexpected(ZiveCLIError::decodingFailed({QStringLiteral("status")})));
    click("refreshButton");
    waitIdle();
    EXPECT_EQ(engine->count(), before + 2);
    // The store has an error again, but the failure card stays hidden because there is still an
    // earlier sample to show.
    EXPECT_TRUE(store->errorMessage().has_value());
    EXPECT_FALSE(visible("failurePanel"));
    EXPECT_EQ(count("processRows"), 3);
    EXPECT_EQ(count("alertBanners"), 1);

    // The banner's button asks for the system monitor (recorded under tests).
    click("revealButton");
    EXPECT_EQ(SystemMonitor::recordedRequests(), 1);
}

TEST_F(StatusViewTest, PickerResortsWithoutAPoll)
{
    engine->set(cannedStatus());
    ASSERT_TRUE(load()) << harness.warnings().join('\n').toStdString();
    waitIdle();
    const int polls = engine->count();
    EXPECT_EQ(processNames(), (QStringList{"Browser Helper", "WindowServer", "Editor"}));
    click("metric-Memory");
    harness.settle();
    // By memory, Editor moves ahead of WindowServer. The unchanged poll count below shows that the
    // rows were sorted again from the sample already held.
    EXPECT_EQ(processNames(), (QStringList{"Browser Helper", "Editor", "WindowServer"}));
    EXPECT_EQ(engine->count(), polls);
    auto* figure = harness.item(QStringLiteral("processFigure"));
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->property("text").toString(), QStringLiteral("6.4%"));
}

// The engine's worst: thousands of processes and disks, empty names,
// negative, huge and non-finite figures. The screen draws without a warning.
TEST_F(StatusViewTest, DrawsBadFiguresWithoutWarnings)
{
    ZiveStatus status;
    // Even rows have NaN for CPU and odd ones -1e300. NaN compares false with every number, so
    // sorting by CPU has to cope with rows that have no natural order.
    for (int i = 0; i < 5000; ++i)
        status.topProcesses.append({.pid = i, .name = QString(), .cpu = i % 2 ? -1e300 : NAN, .memory = INFINITY});
    for (int i = 0; i < 200; ++i) {
        // The largest 64-bit count used on a disk of size 1, so a share worked out from the two is
        // far beyond 100 percent.
        status.disks.append({.mount = QStringLiteral("/Volumes/D%1").arg(i), .used = ~0ull, .total = 1,
                             .usedPercent = -INFINITY});
    }
    // The counts contradict the list: three cores are given, but the number of logical cores is
    // -3.
    status.cpu = {.usage = NAN, .perCore = {1e308, -5, NAN}, .load1 = INFINITY, .logicalCpu = -3,
                  .pCoreCount = -1};
    // A total of zero, so a share worked out by dividing by it would not be finite.
    status.memory = {.used = ~0ull, .total = 0, .usedPercent = 1e300, .pressure = QStringLiteral("\n")};
    status.networkHistory = {{-INFINITY, NAN, 1e300}, {}};
    status.batteries = {{.percent = NAN, .status = QStringLiteral("  "), .capacity = -7}};
    status.thermal = {.cpuTemp = 1e300, .fanSpeed = -20, .fanCount = 3, .systemPower = INFINITY};
    // The name contains markup, which a text item may take for formatting.
    status.processAlerts = {{.pid = -1, .name = QStringLiteral("<i>x"), .threshold = -INFINITY}};
    engine->set(status);
    ASSERT_TRUE(load()) << harness.warnings().join('\n').toStdString();
    waitIdle();
    // Only eight of the 5000 processes get a row, so the screen's size does not grow with the
    // sample.
    EXPECT_EQ(count("processRows"), 8);
    EXPECT_EQ(count("alertBanners"), 1);
    EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/status-bad-figures.png")));
}

// A new screen starts at CPU again, whatever the last one showed.
TEST_F(StatusViewTest, MetricIsTheScreensOwnState)
{
    // Both models exist at once, so a choice kept in shared state would make the second one start
    // at index 1 as well.
    StatusScreenModel first;
    first.setProcessMetricIndex(1);
    StatusScreenModel second;
    EXPECT_EQ(second.processMetric(), StatusCards::ProcessMetric::cpu);
}

TEST_F(StatusViewTest, RendersTheCannedStatusInBothAppearances)
{
    engine->set(cannedStatus());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Forced before the view is loaded, so the screen is built in this appearance from the
        // start.
        AppearanceSource::instance().force(appearance);
        QmlHarness view;
        ASSERT_TRUE(view.load(kView, properties({1120, 860}), {1120, 860}))
            << view.warnings().join('\n').toStdString();
        QElapsedTimer clock;
        clock.start();
        // waitIdle() would settle the fixture's own harness instead of this view. The loop also
        // waits for a status, as an idle store may not have polled yet. On the second round the
        // store has its sample already.
        while ((store->isRefreshing() || !store->status()) && clock.elapsed() < TestEnvironment::patienceMs())
            view.settle(10);
        view.settle(400); // gauges and bars slide to their values
        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(view.savePng(renderDirectory() + QStringLiteral("/status-live-") + name + u".png"));
        // TearDown looks only at the fixture's harness, so this view's warnings have to be checked
        // here.
        EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join('\n').toStdString();
    }
    // The source is shared by the process, so the forced appearance is lifted for later tests.
    AppearanceSource::instance().force(std::nullopt);
}

} // namespace
