#include "overview/StatusStore.h"

#include "engine/ZiveCLI.h"
#include "platform/MemoryPressure.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <cmath>

StatusStore::StatusStore(QObject* parent) : StatusStore(Dependencies{}, parent) {}

StatusStore::StatusStore(Dependencies dependencies, QObject* parent) : QObject(parent)
{
    setDependencies(std::move(dependencies));
}

// A poll still running lands nowhere (its answer checks that the store is
// still there), and the pending pause is a timer owned by the store.
StatusStore::~StatusStore() = default;

StatusStore::Dependencies StatusStore::defaultDependencies()
{
    Dependencies dependencies;
    dependencies.fetch = []() -> Expected<ZiveStatus, ZiveCLIError> {
        auto sample = ZiveCLI::shared().runJSON<ZiveStatus>({QStringLiteral("status")}, pollTimeLimit);
        if (!sample)
            return unexpected(sample.error());
        // Outside fixture mode (the only mode in which the engine runs), the
        // kernel's word replaces the engine's.
        return sample->applyingMeasuredPressure(std::nullopt, MemoryPressure::kernelLevel);
    };
    dependencies.fixtureHome = [] { return LarkspanRuntime::fixtureHome(); };
    // The fixture's own sample when it names one (the demo home shows the
    // cleanup engine's status answer), else the fixed one.
    dependencies.fixtureSample = [] {
        if (const std::optional<LarkspanRuntime::Doubles> doubles = LarkspanRuntime::currentDoubles();
            doubles && doubles->statusJSON) {
            if (Expected<ZiveStatus, JsonDecodeError> sample = ZiveStatus::decode(*doubles->statusJSON))
                return std::move(*sample);
        }
        return ZiveStatus::fixtureSample();
    };
    dependencies.now = [] { return QDateTime::currentDateTime(); };
    return dependencies;
}

void StatusStore::setDependencies(Dependencies dependencies)
{
    Dependencies defaults = defaultDependencies();
    if (!dependencies.fetch)
        dependencies.fetch = std::move(defaults.fetch);
    if (!dependencies.fixtureHome)
        dependencies.fixtureHome = std::move(defaults.fixtureHome);
    if (!dependencies.fixtureSample)
        dependencies.fixtureSample = std::move(defaults.fixtureSample);
    if (!dependencies.now)
        dependencies.now = std::move(defaults.now);
    if (!dependencies.schedule) {
        dependencies.schedule = [this](std::chrono::milliseconds pause, Turn next) {
            QTimer::singleShot(pause, this, std::move(next));
        };
    }
    m_dependencies = std::move(dependencies);
}

void StatusStore::setInterval(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds == m_interval)
        return;
    m_interval = seconds;
    Q_EMIT intervalChanged();
}

std::chrono::milliseconds StatusStore::pauseLength() const
{
    // The Settings slider gives 1 to 10 seconds; anything else that got in
    // (0, or a value too large to count in milliseconds) pauses the default.
    constexpr double longest = 24.0 * 60 * 60;
    const double seconds = std::isfinite(m_interval) && m_interval > 0 && m_interval <= longest
                               ? m_interval
                               : kDefaultInterval;
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

QList<double> StatusStore::networkHistory(NetworkDirection direction) const
{
    if (m_status) {
        const QList<double>& history = direction == NetworkDirection::received
                                           ? m_status->networkHistory.rxHistory
                                           : m_status->networkHistory.txHistory;
        if (!history.isEmpty())
            return history;
    }
    return QList<double>(emptyNetworkHistoryLength, 0.0);
}

void StatusStore::setRefreshing(bool refreshing)
{
    m_isRefreshing = refreshing;
    Q_EMIT isRefreshingChanged();
}

QFuture<void> StatusStore::refresh()
{
    return poll({});
}

QFuture<void> StatusStore::poll(const std::function<void()>& afterwards)
{
    // Tested and set with nothing in between, on the GUI thread only: a
    // request while a poll runs is dropped, not queued.
    if (m_isRefreshing) {
        if (afterwards)
            afterwards();
        return QtFuture::makeReadyFuture();
    }
    setRefreshing(true);

    if (m_dependencies.fixtureHome()) {
        land(m_dependencies.fixtureSample());
        if (afterwards)
            afterwards();
        return QtFuture::makeReadyFuture();
    }

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // A poll waits on the engine, so it runs among the waits on child
    // processes, never on the global pool: a hung engine holds one of those
    // threads until the 45-second limit stops it. The answer comes back
    // through the application object, which outlives the store, and lands
    // only if the store is still there. Once the application is ending the
    // pool is closed and no poll starts.
    QThreadPool* const waits = ProcessWaitPool::pool();
    if (!waits) {
        setRefreshing(false);
        promise->finish();
        return done;
    }
    waits->start([self = QPointer<StatusStore>(this), fetch = m_dependencies.fetch, promise, afterwards] {
        auto outcome = std::make_shared<Expected<ZiveStatus, ZiveCLIError>>(fetch());
        QObject* application = QCoreApplication::instance();
        const bool posted = application
                            && QMetaObject::invokeMethod(
                                application,
                                [self, outcome, promise, afterwards] {
                                    if (self) {
                                        self->land(*outcome);
                                        if (afterwards)
                                            afterwards();
                                    }
                                    promise->finish();
                                },
                                Qt::QueuedConnection);
        if (!posted)
            promise->finish();
    });
    return done;
}

void StatusStore::land(const Expected<ZiveStatus, ZiveCLIError>& outcome)
{
    if (outcome) {
        m_status = *outcome;
        Q_EMIT statusChanged();
        m_lastUpdate = m_dependencies.now();
        Q_EMIT lastUpdateChanged();
        if (m_errorMessage) {
            m_errorMessage.reset();
            Q_EMIT errorMessageChanged();
        }
        append(*outcome);
    } else {
        m_errorMessage = outcome.error().description();
        Q_EMIT errorMessageChanged();
    }
    setRefreshing(false);
}

void StatusStore::append(const ZiveStatus& sample)
{
    // Values go in as the engine sent them: no clamping, scaling or rounding.
    auto push = [](QList<double>& history, double value) {
        history.append(value);
        if (history.size() > historyLength)
            history.remove(0, history.size() - historyLength);
    };
    push(m_cpuHistory, sample.cpu.usage);
    Q_EMIT cpuHistoryChanged();
    push(m_memoryHistory, sample.memory.usedPercent);
    Q_EMIT memoryHistoryChanged();
    push(m_readHistory, sample.diskIo.readRate);
    Q_EMIT readHistoryChanged();
    push(m_writeHistory, sample.diskIo.writeRate);
    Q_EMIT writeHistoryChanged();
}

void StatusStore::start()
{
    if (m_started)
        return;
    m_started = true;
    Q_EMIT startedChanged();
    turn();
}

void StatusStore::turn()
{
    // The pause starts when the poll has ended and reads the interval then,
    // so a new interval applies from the next pause on.
    poll([this] { m_dependencies.schedule(pauseLength(), [this] { turn(); }); });
}
