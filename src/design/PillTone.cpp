/*
 * Converts pill tones to their names and back by searching one shared table, so both directions
 * agree.
 */
#include "design/PillTone.h"

#include <array>

namespace {

// A new tone needs a row here and a larger array size.
constexpr std::array<std::pair<PillTone, const char*>, 6> kNames{{
    {PillTone::neutral, "neutral"},
    {PillTone::ok, "ok"},
    {PillTone::warn, "warn"},
    {PillTone::bad, "bad"},
    {PillTone::info, "info"},
    {PillTone::muted, "muted"},
}};

} // namespace

QString toString(PillTone tone)
{
    for (const auto& [value, name] : kNames) {
        if (value == tone)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<PillTone> pillToneFromString(const QString& text)
{
    for (const auto& [value, name] : kNames) {
        // Case matters: "OK" gives nothing.
        if (text == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}
