/*
 * Offers the same read and write pair over the stored preferences or over plain memory, so callers
 * need not know which they hold.
 */
#include "app/OnboardingChoice.h"

#include "platform/Preferences.h"

namespace {

const QString kKey = QStringLiteral("fdaOnboardingDismissed");

} // namespace

OnboardingChoice OnboardingChoice::standard()
{
    return {[] { return Preferences().boolValue(kKey, false); },
            [](bool dismissed) {
                Preferences preferences;
                preferences.setBool(kKey, dismissed);
                // Pushes the choice out now, as this Preferences object ends with the call.
                preferences.sync();
            }};
}

OnboardingChoice OnboardingChoice::memory(std::shared_ptr<OnboardingMemory> memory)
{
    return {[memory] { return memory->dismissed; }, [memory](bool dismissed) { memory->dismissed = dismissed; }};
}
