#include "health/StorageHealthStore.h"

#include <QPromise>

StorageHealthProbes StorageHealthProbes::live()
{
    return StorageHealthProbes{true};
}

StorageHealthProbes StorageHealthProbes::idle()
{
    return StorageHealthProbes{false};
}

StorageHealthStore::StorageHealthStore(StorageHealthProbes probes, StorageHealthFiles files, QObject* parent)
    : QObject(parent), onRoute([](const StorageHealthRoute&) {}), m_probes(probes), m_files(std::move(files))
{
}

QFuture<void> StorageHealthStore::perform(CheckReason reason)
{
    m_performed.append(reason);
    if (!m_hold)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_held.append(promise);
    return promise->future();
}

void StorageHealthStore::releaseHeldChecks()
{
    const auto held = std::exchange(m_held, {});
    for (const auto& promise : held)
        promise->finish();
}

void StorageHealthStore::setSnapshot(DriveHealthSnapshot snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void StorageHealthStore::start()
{
    m_started = true;
}
