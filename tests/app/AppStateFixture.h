/*
 * Lets a test script the world AppState runs in and count what AppState asks of it. The test sets
 * fields, passes dependencies() to an AppState, and reads the counters afterwards. What worker
 * threads touch lives in Shared behind its lock; the plain fields are reached through this, so the
 * FakeSystem has to stay in place and outlive the AppState. A held install goes on after release()
 * or an honoured cancel.
 */
#pragma once

#include "support/TestEnvironment.h"
#include "app/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <memory>

// A scripted system behind AppState: the engine's presence and version, an
// installer the test releases by hand, permission answers, stored settings
// and a log. Shared with the worker threads AppState uses, so guarded.
struct FakeSystem {
    struct Shared {
        QMutex lock;
        QWaitCondition wake;
        bool installed = false;
        bool installedAfterInstall = true;
        std::optional<QString> version = QStringLiteral("1.31.0");
        ZiveInstallMethod method = ZiveInstallMethod::homebrew;
        // What the installer ends with once released (ignored when cancelled).
        std::optional<ZiveInstallError> installError;
        bool holdInstall = false;      // the installer waits for release or cancel
        bool released = false;
        bool honoursCancel = true;     // false: reports success even when cancelled
        QStringList lines;             // progress lines the installer prints first
        int installsStarted = 0;       // install() entered
        int installsLaunched = 0;      // got past the cancel check ("the child exists")
        int versionReads = 0;
        int cancelCalls = 0;
    };
    // The callbacks copy this pointer, so a worker that is still finishing keeps the state alive.
    std::shared_ptr<Shared> s = std::make_shared<Shared>();

    // Drive health's checks, counted where each begins (its permission read)
    // and held there on request. GUI thread only.
    struct HealthChecks {
        int started = 0;
        bool hold = false;
        QList<std::shared_ptr<QPromise<NotificationAuthorization>>> held;

        void release()
        {
            // The list is emptied before any promise finishes, so a check begun in response lands
            // in a fresh list. hold is left as it was, so that check is held in turn.
            for (const auto& promise : std::exchange(held, {})) {
                promise->addResult(NotificationAuthorization::notDetermined);
                promise->finish();
            }
        }
    };
    std::shared_ptr<HealthChecks> health = std::make_shared<HealthChecks>();
    FullDiskAccess access = FullDiskAccess::Granted;
    bool downloads = true;
    bool unitTests = false;
    bool probeAllowed = true;
    QHash<QString, QVariant> settings;
    QStringList log;
    // Empty both when no override was handed over and when an empty one was.
    std::optional<QString> engineOverride;
    int migrations = 0;
    int settingReads = 0;
    int accessProbes = 0;

    AppState::Dependencies dependencies()
    {
        AppState::Dependencies d;
        auto shared = s;
        d.engineInstalled = [shared] {
            QMutexLocker locker(&shared->lock);
            return shared->installed;
        };
        d.engineFoundWithoutShell = d.engineInstalled;
        d.forgetEngineLocation = [] {};
        d.setEngineOverride = [this](const std::optional<QString>& path) { engineOverride = path; };
        d.engineVersion = [shared] {
            QMutexLocker locker(&shared->lock);
            ++shared->versionReads;
            return shared->version;
        };
        d.installPlan = [shared] {
            QMutexLocker locker(&shared->lock);
            return ZiveInstallPlan{shared->method, QStringLiteral("/usr/local/bin/brew"), {}};
        };
        d.install = [shared](const ZiveInstallPlan&, const ZiveInstaller::OutputHandler& onOutput,
                             std::shared_ptr<std::atomic_bool> cancel) -> Expected<Done, ZiveInstallError> {
            QMutexLocker locker(&shared->lock);
            ++shared->installsStarted;
            // Sits between the two counters: a cancel that came first leaves installsStarted at 1
            // and installsLaunched at 0.
            if (cancel->load() && shared->honoursCancel)
                return unexpected(ZiveInstallError::cancelled());
            ++shared->installsLaunched;
            // Copied so the lock can be dropped while onOutput runs. The mutex is not recursive,
            // and a handler that asked for the engine's presence would otherwise deadlock.
            const QStringList lines = shared->lines;
            locker.unlock();
            for (const QString& line : lines)
                onOutput(line);
            locker.relock();
            // Waits in slices of 5 ms because setting the cancel flag does not by itself wake the
            // condition. With honoursCancel false, only release() ends the wait.
            while (shared->holdInstall && !shared->released && !(shared->honoursCancel && cancel->load()))
                shared->wake.wait(&shared->lock, 5);
            // Checked again so that a cancel during the run beats both installError and success,
            // and installed stays unchanged.
            if (cancel->load() && shared->honoursCancel)
                return unexpected(ZiveInstallError::cancelled());
            if (shared->installError)
                return unexpected(*shared->installError);
            shared->installed = shared->installedAfterInstall;
            return Done{};
        };
        d.cancelRunningInstall = [shared] {
            QMutexLocker locker(&shared->lock);
            ++shared->cancelCalls;
            // Only wakes the waiting installer; the flag it then looks at is set by the caller.
            shared->wake.wakeAll();
        };
        d.accessProbeAllowed = [this] { return probeAllowed; };
        d.fullDiskAccess = [this] {
            ++accessProbes;
            return access;
        };
        d.downloadsDesktopAccess = [this] { return downloads; };
        d.storedSetting = [this](const QString& key) {
            ++settingReads;
            return settings.value(key);
        };
        // Decided by the name alone, without the disk: "/opt/tools/mo" passes, "/opt/tools" does
        // not.
        d.isExecutableFile = [](const QString& path) { return path.endsWith(QLatin1String("/mo")); };
        d.isRunningUnitTests = [this] { return unitTests; };
        d.migrate = [this] { ++migrations; };
        d.log = [this](const QString& line) { log.append(line); };
        d.storageHealthProbes = [checks = health] {
            StorageHealthProbes probes = StorageHealthProbes::idle();
            probes.permission = [checks] {
                // Counted before the hold is looked at, so a held check already shows in started.
                ++checks->started;
                if (!checks->hold)
                    return QtFuture::makeReadyFuture(NotificationAuthorization::notDetermined);
                auto promise = std::make_shared<QPromise<NotificationAuthorization>>();
                promise->start();
                checks->held.append(promise);
                return promise->future();
            };
            return probes;
        };
        return d;
    }

    void release()
    {
        QMutexLocker locker(&s->lock);
        // Stays true afterwards, so a later install on the same system does not wait even with
        // holdInstall set.
        s->released = true;
        s->wake.wakeAll();
    }

    template <typename Read>
    auto read(Read read)
    {
        // The lock is held while the callable runs, so it must not call release() or another
        // locking callback.
        QMutexLocker locker(&s->lock);
        return read(*s);
    }
};

using TestEnvironment::waitUntil;

inline bool waitFor(const QFuture<void>& future)
{
    return waitUntil([&future] { return future.isFinished(); });
}
