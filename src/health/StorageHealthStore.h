#pragma once

#include "health/DriveHealthModel.h"
#include "health/StorageHealthFiles.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// The real readers and senders, or ones that read and send nothing.
struct StorageHealthProbes {
    bool reads = false;
    static StorageHealthProbes live();
    static StorageHealthProbes idle();
};


// The drive-health store. This is its least form: it keeps the coalescing
// state the application state drives, counts the checks asked of it and
// holds an empty snapshot; the readings and rules come with Drive Health.
class StorageHealthStore : public QObject {
    Q_OBJECT

public:
    StorageHealthStore(StorageHealthProbes probes, StorageHealthFiles files, QObject* parent = nullptr);

    // Called with a route when a notification action or a screen asks to
    // navigate; the application state sets it.
    std::function<void(const StorageHealthRoute&)> onRoute;

    // One check for a reason. Nothing to read yet: records the reason and
    // finishes at once, unless a test holds it open (holdChecks).
    QFuture<void> perform(CheckReason reason);

    // The in-progress flag and the one pending reason of coalesced requests.
    // GUI thread only.
    bool running = false;
    std::optional<CheckReason> again;

    const DriveHealthSnapshot& snapshot() const { return m_snapshot; }
    void setSnapshot(DriveHealthSnapshot snapshot);

    // Starts the check cadence; nothing to watch yet.
    void start();
    bool isStarted() const { return m_started; }

    const StorageHealthFiles& files() const { return m_files; }
    const QList<CheckReason>& performed() const { return m_performed; }

    // Tests: checks stay open until releaseHeldChecks().
    void holdChecks(bool hold) { m_hold = hold; }
    void releaseHeldChecks();

Q_SIGNALS:
    void snapshotChanged();

private:
    StorageHealthProbes m_probes;
    StorageHealthFiles m_files;
    DriveHealthSnapshot m_snapshot;
    bool m_started = false;
    bool m_hold = false;
    QList<CheckReason> m_performed;
    QList<std::shared_ptr<QPromise<void>>> m_held;
};
