#pragma once

#include "engine/ZiveCLIError.h"
#include "engine/ZiveStatus.h"
#include "platform/Expected.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

// The machine's live readings: the latest good sample of the engine's
// "status" command, when it was stored, short histories of four readings
// and the text of the last failed poll. It owns the one polling loop of the
// process, which feeds Live Status, the Dashboard, the menu-bar panel and the
// sidebar. It never changes anything on the machine.
class StatusStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the one status store.")
    Q_PROPERTY(double interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool started READ isStarted NOTIFY startedChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(QList<double> cpuHistory READ cpuHistory NOTIFY cpuHistoryChanged)
    Q_PROPERTY(QList<double> memoryHistory READ memoryHistory NOTIFY memoryHistoryChanged)
    Q_PROPERTY(QList<double> readHistory READ readHistory NOTIFY readHistoryChanged)
    Q_PROPERTY(QList<double> writeHistory READ writeHistory NOTIFY writeHistoryChanged)

public:
    static constexpr double kDefaultInterval = 2;
    static constexpr int historyLength = 48;
    static constexpr std::chrono::seconds pollTimeLimit{45};
    // What networkHistory() hands out when the sample has nothing to draw.
    static constexpr int emptyNetworkHistoryLength = 16;

    using Fetch = std::function<Expected<ZiveStatus, ZiveCLIError>()>;
    using Turn = std::function<void()>;

    // What the store asks of the system. The defaults run the engine and read
    // the kernel's pressure, read the runtime's fixture home, and arm a
    // single-shot timer on the GUI thread.
    struct Dependencies {
        // Blocks until the engine has answered; runs on a thread of the
        // process-wait pool (platform/ProcessWaitPool).
        Fetch fetch;
        std::function<std::optional<QString>()> fixtureHome;
        // What a poll stores in fixture mode instead of asking the engine.
        std::function<ZiveStatus()> fixtureSample;
        // Runs `turn` on the GUI thread after `pause`.
        std::function<void(std::chrono::milliseconds pause, Turn turn)> schedule;
        std::function<QDateTime()> now;
    };

    enum class NetworkDirection { received, sent };

    explicit StatusStore(QObject* parent = nullptr);
    StatusStore(Dependencies dependencies, QObject* parent = nullptr);
    ~StatusStore() override;

    // Missing members keep their defaults.
    void setDependencies(Dependencies dependencies);
    static Dependencies defaultDependencies();

    // Seconds between the end of one poll and the start of the next: a finite
    // number that is not negative; any other value is refused and the
    // interval stays. A value that is not above 0 pauses for 2 seconds.
    double interval() const { return m_interval; }
    void setInterval(double seconds);
    // The pause the loop takes when it reads the interval now.
    std::chrono::milliseconds pauseLength() const;

    // The latest good sample; none before the first. Once set it is only
    // replaced by a newer good sample.
    const std::optional<ZiveStatus>& status() const { return m_status; }
    bool hasStatus() const { return m_status.has_value(); }
    // The local time the latest good sample was stored.
    const std::optional<QDateTime>& lastUpdate() const { return m_lastUpdate; }
    // The user text of the latest failed poll; cleared by the next good one.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool isRefreshing() const { return m_isRefreshing; }

    const QList<double>& cpuHistory() const { return m_cpuHistory; }
    const QList<double>& memoryHistory() const { return m_memoryHistory; }
    const QList<double>& readHistory() const { return m_readHistory; }
    const QList<double>& writeHistory() const { return m_writeHistory; }

    // The sample's own receive or send history, or 16 zeros when there is no
    // sample or that history is empty.
    QList<double> networkHistory(NetworkDirection direction) const;

    // One poll. Finishes when the poll has landed; finishes at once, changing
    // nothing, when a poll is already running. Never fails: a failure is
    // kept in errorMessage().
    QFuture<void> refresh();
    // Starts the polling loop: a poll now, then a pause, then the next poll,
    // for the life of the store. Only the first call has an effect.
    void start();
    bool isStarted() const { return m_started; }

Q_SIGNALS:
    void intervalChanged();
    void startedChanged();
    void statusChanged();
    void lastUpdateChanged();
    void errorMessageChanged();
    void isRefreshingChanged();
    void cpuHistoryChanged();
    void memoryHistoryChanged();
    void readHistoryChanged();
    void writeHistoryChanged();

private:
    // One poll; `afterwards` runs on the GUI thread once it has landed, or at
    // once when the poll is dropped.
    QFuture<void> poll(const std::function<void()>& afterwards);
    void land(const Expected<ZiveStatus, ZiveCLIError>& outcome);
    void append(const ZiveStatus& sample);
    void turn();
    void setRefreshing(bool refreshing);

    Dependencies m_dependencies;
    double m_interval = kDefaultInterval;
    std::optional<ZiveStatus> m_status;
    std::optional<QDateTime> m_lastUpdate;
    std::optional<QString> m_errorMessage;
    bool m_isRefreshing = false;
    QList<double> m_cpuHistory;
    QList<double> m_memoryHistory;
    QList<double> m_readHistory;
    QList<double> m_writeHistory;
    bool m_started = false;
};
