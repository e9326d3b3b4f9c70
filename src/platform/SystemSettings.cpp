#include "platform/SystemSettings.h"

#include <atomic>

namespace SystemSettings {

namespace {

// -1: the platform's answer; 0 or 1: a test's.
std::atomic_int g_testAnswer{-1};

} // namespace

bool open(const QString& deepLink)
{
    // The privacy panes these links name exist only on the desktop system
    // they were written for; no settings application here understands them.
    Q_UNUSED(deepLink);
    return false;
}

bool available()
{
    const int answer = g_testAnswer.load();
    return answer < 0 ? false : answer == 1;
}

void setAvailableForTesting(std::optional<bool> available)
{
    g_testAnswer.store(available ? int(*available) : -1);
}

} // namespace SystemSettings
