#include "health/HealthNavigation.h"

namespace HealthNavigation {

namespace {

struct Opener {
    const QObject* owner = nullptr;
    std::function<void()> open;
};

Opener& current()
{
    static Opener opener;
    return opener;
}

} // namespace

void setSettingsOpener(const QObject* owner, std::function<void()> opener)
{
    current() = Opener{owner, std::move(opener)};
}

void clearSettingsOpener(const QObject* owner)
{
    if (current().owner == owner)
        current() = Opener{};
}

void openSettings()
{
    // A copy: the opener may replace itself while it runs.
    const std::function<void()> open = current().open;
    if (open)
        open();
}

} // namespace HealthNavigation
