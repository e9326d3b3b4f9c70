#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The desktop's record of when an item (an application bundle) was last
// opened. This platform keeps none: the look-up answers nothing unless a test
// installs its own answers.
namespace ItemLastUsed {

std::optional<QDateTime> lastUsedDate(const QString& path);

using Lookup = std::function<std::optional<QDateTime>(const QString& path)>;

// Replaces the look-up (an empty function restores the platform's). Tests only.
void setLookupForTesting(Lookup lookup);

} // namespace ItemLastUsed
