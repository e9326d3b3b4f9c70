#pragma once

#include <functional>
#include <memory>

// The one Bool that remembers whether the Full Disk Access onboarding was
// dismissed, kept where the run allows: memory in unit-test runs, so tests
// never touch the user's settings.
struct OnboardingMemory {
    bool dismissed = false;
};

struct OnboardingChoice {
    std::function<bool()> read;
    std::function<void(bool)> write;

    // The setting "fdaOnboardingDismissed" (absent reads as false).
    static OnboardingChoice standard();
    static OnboardingChoice memory(std::shared_ptr<OnboardingMemory> memory);
};
