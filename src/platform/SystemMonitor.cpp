/*
 * Looks for an installed system monitor by trying known program names in a list of folders, and
 * hands the first hit to ChildProcess for a detached start. open() has two separate paths:
 * recordOnly raises a process-wide atomic counter and returns before locate() is reached, while a
 * real launch searches first and leaves the counter alone.
 */
#include "platform/SystemMonitor.h"

#include "platform/ChildProcess.h"

#include <atomic>

namespace SystemMonitor {

namespace {
std::atomic_int recorded{0};
}

const QStringList& candidates()
{
    static const QStringList names{
        QStringLiteral("gnome-system-monitor"), QStringLiteral("plasma-systemmonitor"),
        QStringLiteral("ksysguard"),            QStringLiteral("mate-system-monitor"),
        QStringLiteral("xfce4-taskmanager"),    QStringLiteral("lxtask"),
    };
    return names;
}

const QStringList& folders()
{
    static const QStringList list{QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                  QStringLiteral("/bin")};
    return list;
}

std::optional<QString> locate(const std::function<bool(const QString&)>& isExecutable, const QStringList& searched)
{
    // Names are the outer loop, so the order of the monitors outranks the order of the folders:
    // gnome-system-monitor in /bin is taken before plasma-systemmonitor in /usr/bin.
    for (const QString& name : candidates()) {
        for (const QString& folder : searched) {
            const QString path = folder + QLatin1Char('/') + name;
            if (isExecutable(path))
                return path;
        }
    }
    return std::nullopt;
}

bool open(Launch launch, const QStringList& searched)
{
    if (launch == Launch::recordOnly) {
        ++recorded;
        return true;
    }
    const std::optional<QString> monitor = locate(ChildProcess::isExecutableFile, searched);
    if (!monitor)
        return false;
    // The monitor lives on after we are gone, so it is started detached
    // instead of run to completion.
    ChildProcess::Request request;
    request.program = *monitor;
    return ChildProcess::startDetached(request);
}

int recordedRequests() { return recorded.load(); }

void resetRecordedRequests() { recorded = 0; }

} // namespace SystemMonitor
