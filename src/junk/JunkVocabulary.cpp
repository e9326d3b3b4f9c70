// The persisted texts of the System Junk vocabularies: each case's own name.
#include "junk/JunkSafety.h"
#include "junk/SystemJunkSource.h"

#include <array>

namespace {

// Asks toString for the text of each case and compares exactly, so the spelling is kept in one
// place for both directions. "risky" gives JunkSafety::risky, while "Risky" or an empty text gives
// nothing.
template <typename Enum, size_t N>
std::optional<Enum> fromName(const std::array<Enum, N>& cases, const QString& text)
{
    for (Enum value : cases) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace

QString toString(JunkSafety safety)
{
    switch (safety) {
    case JunkSafety::safe: return QStringLiteral("safe");
    case JunkSafety::review: return QStringLiteral("review");
    case JunkSafety::risky: return QStringLiteral("risky");
    }
    // Reached only by a value outside the listed cases, such as one cast from an integer; the null
    // string it returns reads back as nothing.
    return {};
}

std::optional<JunkSafety> junkSafetyFromString(const QString& text)
{
    return fromName(std::array{JunkSafety::safe, JunkSafety::review, JunkSafety::risky}, text);
}

QString toString(SystemJunkSource source)
{
    switch (source) {
    case SystemJunkSource::engine: return QStringLiteral("engine");
    case SystemJunkSource::installer: return QStringLiteral("installer");
    case SystemJunkSource::artifact: return QStringLiteral("artifact");
    case SystemJunkSource::native: return QStringLiteral("native");
    case SystemJunkSource::simulator: return QStringLiteral("simulator");
    }
    return {};
}

std::optional<SystemJunkSource> systemJunkSourceFromString(const QString& text)
{
    // A new case must be added here as well as to the switch above, or its text would be written
    // but never read back.
    return fromName(std::array{SystemJunkSource::engine, SystemJunkSource::installer,
                               SystemJunkSource::artifact, SystemJunkSource::native,
                               SystemJunkSource::simulator},
                    text);
}
