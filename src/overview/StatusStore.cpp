#include "overview/StatusStore.h"

#include <cmath>

StatusStore::StatusStore(QObject* parent) : QObject(parent) {}

void StatusStore::setInterval(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds == m_interval)
        return;
    m_interval = seconds;
    Q_EMIT intervalChanged();
}

void StatusStore::setStatus(std::optional<ZiveStatus> status)
{
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

QFuture<void> StatusStore::refresh()
{
    return QtFuture::makeReadyFuture();
}

void StatusStore::start()
{
    if (m_started)
        return;
    m_started = true;
    Q_EMIT startedChanged();
}
