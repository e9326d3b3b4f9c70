/*
 * Builds real stores over replaced system calls, so that the model tests run the stores' own logic
 * on chosen data. The closures given to each store hold copies of the sample, history and
 * candidates passed to Stores, and return them when the store asks. Nothing is fetched until a
 * test, or a model under test, triggers it; fill() starts the loads together and waits for them to
 * end. The free functions supply ready-made input for the constructor.
 */
#pragma once

#include "engine/ZiveStatus.h"
#include "junk/CleanStore.h"
#include "overview/HistoryStore.h"
#include "overview/StatusStore.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <atomic>
#include <memory>

// The three stores the Dashboard and the menu-bar panel read, each over a
// system the test steers: a canned sample, a System Junk scan of chosen
// candidates (counting its runs) and an engine history.
namespace DashboardFixtures {

using TestEnvironment::s;

// The result has to be checked: the lines after a wait read state that exists only once the
// condition holds.
template <class Condition>
bool awaitUntil(Condition condition)
{
    return TestEnvironment::waitUntil(condition);
}

// The stand-in engine's sample.
inline ZiveStatus cannedStatus()
{
    QFile file(TestEnvironment::sourceDir() + s("/tools/stand-in-engine/libexec/fixture/status.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that does not open or decode gives a default status, not an error. Stores then still
    // delivers a sample, just one without readings.
    auto status = ZiveStatus::decode(file.readAll());
    return status ? *status : ZiveStatus{};
}

inline ZiveHistory::Session session(const char* command, const QString& startedAt, const char* size, qint64 items)
{
    ZiveHistory::Session session;
    session.command = s(command);
    session.startedAt = startedAt;
    session.size = s(size);
    session.items = items;
    return session;
}

inline QString minutesAgo(int minutes)
{
    // Written in local time with whole seconds and no zone, the layout the history uses. It counts
    // from the real clock, so two calls can differ by a second.
    return QDateTime::currentDateTime().addSecs(-60 * minutes).toString(s("yyyy-MM-dd HH:mm:ss"));
}

inline ZiveHistory sevenSessions()
{
    ZiveHistory history;
    // Newest first, as the readers take the list in order: the clean of 12 minutes ago must be
    // found before the one of 200 hours ago. Seven entries are more than the five rows shown.
    history.sessions = {session("clean", minutesAgo(12), "2.4GB", 318),
                        session("uninstall", minutesAgo(95), "812MB", 41),
                        session("empty-trash", minutesAgo(60 * 26), "1.1GB", 57),
                        session("purge", minutesAgo(60 * 50), "3.9GB", 12),
                        session("installer", minutesAgo(60 * 75), "640MB", 3),
                        session("optimize", minutesAgo(60 * 100), "0B", 9),
                        session("clean", minutesAgo(60 * 200), "5GB", 700)};
    return history;
}

struct Stores {
    // Declared before the stores, so it is destroyed after them and the folder outlives the store
    // that uses it.
    TestEnvironment::ThrowawayFolder home;
    // Shared with the scan closure, so the counter stays valid even if a scan outlives this
    // struct, and atomic, so a scan on another thread can raise it while the test reads it.
    std::shared_ptr<std::atomic_int> scans = std::make_shared<std::atomic_int>(0);
    std::unique_ptr<StatusStore> status;
    std::unique_ptr<CleanStore> clean;
    std::unique_ptr<HistoryStore> history;

    // `candidates`: what the System Junk scan finds, as (path below the
    // home, bytes).
    explicit Stores(std::optional<ZiveStatus> sample = std::nullopt, std::optional<ZiveHistory> engineHistory = {},
                    QList<std::pair<QString, double>> candidates = {})
    {
        StatusStore::Dependencies dependencies;
        // Without a sample the fetch fails as if the engine were not installed, which leaves the
        // store without a status.
        dependencies.fetch = [sample]() -> Expected<ZiveStatus, ZiveCLIError> {
            if (!sample)
                return unexpected(ZiveCLIError::notInstalled());
            return *sample;
        };
        dependencies.fixtureHome = [] { return std::optional<QString>(); };
        // Drops the next turn instead of timing it, so a poll happens only when refresh() is
        // called and no timer disturbs the test.
        dependencies.schedule = [](std::chrono::milliseconds, StatusStore::Turn) {};
        status = std::make_unique<StatusStore>(dependencies);

        // The scan's candidates lie in the test's home, where the classifier
        // looks for user caches and logs.
        const QString junkHome = TestEnvironment::home();
        const QString root = home.path();
        CleanStore::System system = CleanStore::realSystem();
        system.askEmptyTrash = [](std::int64_t, std::int64_t, bool, std::function<void(TrashEmptyChoice)> done) {
            done(TrashEmptyChoice::cancel);
        };
        system.reveal = [](const QStringList&) {};
        // Succeeds with an empty plan, so what the store finds comes from the native scan alone.
        system.enginePreview = [] { return Expected<CleanPlan, ZiveCLIError>(CleanPlan{}); };
        system.nativeScan = [counter = scans, junkHome, candidates](const QString&, bool, bool) {
            // Counts runs, not results: a scan without candidates raises it too.
            ++*counter;
            QList<SystemJunkCandidate> found;
            for (const auto& [relative, bytes] : candidates) {
                SystemJunkCandidate candidate;
                candidate.path = junkHome + u'/' + relative;
                candidate.bytes = bytes;
                found.append(candidate);
            }
            return found;
        };
        clean = std::make_unique<CleanStore>(system);

        HistoryStore::System historySystem;
        historySystem.engineHistory = [engineHistory]() -> Expected<ZiveHistory, ZiveCLIError> {
            if (!engineHistory)
                return unexpected(ZiveCLIError::notInstalled());
            return *engineHistory;
        };
        historySystem.fixtureHome = [] { return std::optional<QString>(); };
        // The history lives in this object's own folder and not in the shared test home, so two
        // Stores in one test do not see each other's records.
        historySystem.home = [root] { return root; };
        historySystem.junkHistoryHome = [root] { return root; };
        historySystem.reveal = [](const QStringList&) {};
        history = std::make_unique<HistoryStore>(historySystem);
    }

    // A poll, a history load and (when asked) a scan, all landed.
    bool fill(bool scan)
    {
        bool polled = false;
        bool loaded = false;
        // All are started before the wait, so they may overlap. True means that they ended, not
        // that they succeeded: a fetch without a sample ends as well. The empty future used when
        // no scan is asked for is never consulted.
        QFuture<void> poll = status->refresh();
        QFuture<void> load = history->load();
        QFuture<void> scanned = scan ? clean->scan() : QFuture<void>();
        return awaitUntil([&] {
            polled = poll.isFinished();
            loaded = load.isFinished();
            return polled && loaded && (!scan || scanned.isFinished());
        });
    }
};

// Files the native scan counts, under the store's home.
inline QList<std::pair<QString, double>> typicalJunk()
{
    // Sizes are simply stated and no such files need to exist. Three entries are caches and one is
    // logs, 4.95e9 bytes together.
    return {{s("Library/Caches/com.example.browser"), 2.6e9},
            {s("Library/Caches/com.example.editor"), 840e6},
            {s("Library/Logs/ExampleApp"), 310e6},
            {s("Library/Caches/com.example.music"), 1.2e9}};
}

} // namespace DashboardFixtures
