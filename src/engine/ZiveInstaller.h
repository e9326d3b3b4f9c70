#pragma once

#include "engine/ZiveInstallError.h"
#include "engine/ZiveInstallPlan.h"
#include "platform/Expected.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Installs the missing engine: runs one install plan as a child process with
// a fixed environment, keeps one cleaned transcript of both output streams,
// reports a progress line per output chunk, and ends the run on its time
// limit or on cancel(). One install at a time.
//
// install() blocks its caller until the installer has ended; call it from a
// worker thread and cancel() from anywhere.
class ZiveInstaller {
public:
    // Receives the last non-empty line of each output chunk, escape
    // sequences removed, on the running thread.
    using OutputHandler = std::function<void(const QString& line)>;

    // Decides whether a plan may really run in this process: nothing to run
    // it, or the outcome that stands in for the run (a recorded command in
    // fixture mode, a refusal under unit tests).
    using Gate = std::function<std::optional<Expected<Done, ZiveInstallError>>(const ZiveInstallPlan& plan)>;

    struct Setup {
        // False only for tests that run stand-in installers for real.
        bool gated = true;
        // After the terminate request of a cancelled or timed-out install,
        // the wait before the installer's process group is killed.
        std::chrono::milliseconds killGrace{2000};
    };

    static ZiveInstaller& shared();
    ZiveInstaller() : ZiveInstaller(Setup{}) {}
    explicit ZiveInstaller(Setup setup);
    ZiveInstaller(const ZiveInstaller&) = delete;
    ZiveInstaller& operator=(const ZiveInstaller&) = delete;

    // `cancelRequest`, when given, is the caller's own cancel switch for this
    // one install: set before the install starts, nothing is launched; set
    // while the installer runs, it is ended at once. A cancel asked for
    // before the child exists is therefore never lost, and a cancelled
    // install is never reported as a success.
    Expected<Done, ZiveInstallError> install(const ZiveInstallPlan& plan, std::chrono::milliseconds timeout,
                                             const OutputHandler& onOutput = {},
                                             std::shared_ptr<std::atomic_bool> cancelRequest = {});

    // Stops the running install (it ends as cancelled), or keeps the next
    // launch of the install that is starting from happening. The flag is
    // cleared when the next install starts.
    void cancel();

    // The gate of every gated installer in the process. The runtime
    // switchboard sets it; until then (or after an empty one) installs are
    // refused under unit tests and run otherwise.
    static void setGate(Gate gate);
    static std::optional<Expected<Done, ZiveInstallError>> defaultGate(const ZiveInstallPlan& plan);

    // The environment of the installer ("NAME=value"), built from `base`:
    // TERM=dumb, NO_COLOR, NONINTERACTIVE, HOMEBREW_NO_ANALYTICS,
    // HOMEBREW_NO_ENV_HINTS and CI set to 1, and PATH extended as for the
    // engine's own runs.
    static QStringList environment(const QStringList& base, const std::function<bool(const QString&)>& exists);
    static QStringList environment();

private:
    const Setup m_setup;
    std::mutex m_lock; // guards the two fields below
    std::shared_ptr<std::atomic_bool> m_running; // the cancel switch of the running install
    bool m_cancelled = false;
};
