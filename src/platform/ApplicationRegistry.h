#pragma once

#include <QString>

#include <functional>
#include <optional>

// The desktop's registry of installed applications by bundle identifier.
// This platform keeps none: every look-up answers nothing unless a test
// installs its own answers.
namespace ApplicationRegistry {

// The path of the application registered for the identifier, if any.
std::optional<QString> applicationPath(const QString& bundleIdentifier);

using Lookup = std::function<std::optional<QString>(const QString& bundleIdentifier)>;

// Replaces the look-up (an empty function restores the platform's). Tests only.
void setLookupForTesting(Lookup lookup);

} // namespace ApplicationRegistry
