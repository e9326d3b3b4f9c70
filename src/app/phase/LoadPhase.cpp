/*
 * Converts phase kinds to and from their names and reads the message, fraction and details out of
 * whichever case the variant holds, with an empty or zero answer for the others.
 */
#include "app/phase/LoadPhase.h"

#include <array>

namespace {

// Indexed by the numeric value of Kind, so the order must match that enum: position 2 is "failed",
// as Kind::failed is 2.
constexpr std::array<const char*, 5> kKindNames = {"scanning", "working", "failed", "idle", "ready"};

} // namespace

QString toString(LoadPhase::Kind kind)
{
    return QString::fromLatin1(kKindNames[std::size_t(kind)]);
}

// The match is exact and case-sensitive; unknown text gives nothing.
std::optional<LoadPhase::Kind> loadPhaseKindFromString(const QString& text)
{
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (text == QLatin1String(kKindNames[i]))
            return LoadPhase::Kind(i);
    }
    return std::nullopt;
}

QString LoadPhase::kindName() const
{
    return toString(kind());
}

QString LoadPhase::message() const
{
    if (const auto* s = std::get_if<Scanning>(&m_value))
        return s->message;
    if (const auto* w = std::get_if<Working>(&m_value))
        return w->message;
    if (const auto* f = std::get_if<Failed>(&m_value))
        return f->message;
    return {};
}

double LoadPhase::fraction() const
{
    const auto* w = std::get_if<Working>(&m_value);
    return w ? w->fraction : 0;
}

bool LoadPhase::hasDetails() const
{
    const auto* f = std::get_if<Failed>(&m_value);
    return f && f->details.has_value();
}

QString LoadPhase::detailsText() const
{
    const auto* f = std::get_if<Failed>(&m_value);
    return f && f->details ? f->details->text : QString();
}
