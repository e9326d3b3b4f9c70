#pragma once

#include "engine/ZiveStatus.h"

#include <QFuture>
#include <QObject>

#include <optional>

// The Live Status store. This is its least form: it keeps the polling
// interval and the latest sample and records that polling was asked for; the
// polling itself comes with the Live Status screen.
class StatusStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(double interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool started READ isStarted NOTIFY startedChanged)

public:
    static constexpr double kDefaultInterval = 2;

    explicit StatusStore(QObject* parent = nullptr);

    // Seconds between two polls: a finite number that is not negative; any
    // other value is refused and the interval stays.
    double interval() const { return m_interval; }
    void setInterval(double seconds);

    // The latest decoded sample; none before the first successful poll.
    const std::optional<ZiveStatus>& status() const { return m_status; }
    void setStatus(std::optional<ZiveStatus> status);

    // One poll. Nothing to poll yet: finishes at once.
    QFuture<void> refresh();
    // Asks for polling; a second call while started does nothing.
    void start();
    bool isStarted() const { return m_started; }

Q_SIGNALS:
    void intervalChanged();
    void statusChanged();
    void startedChanged();

private:
    double m_interval = kDefaultInterval;
    std::optional<ZiveStatus> m_status;
    bool m_started = false;
};
