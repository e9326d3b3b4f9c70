/*
 * Flattens the setup phase, a variant, into plain values that QML properties can read. Each getter
 * asks the variant for the one case that owns its field and falls back to an empty string or false
 * in the others, so reading a property is valid in any phase.
 */
#include "app/shell/ZiveSetupPhase.h"

#include <array>

namespace {

// Must follow the order of both Kind and the Case variant, since kind() casts the variant's index:
// Idle has index 2 and gives "idle".
constexpr std::array<const char*, 3> kKindNames = {"installing", "failed", "idle"};

} // namespace

QString toString(ZiveSetupPhase::Kind kind)
{
    return QString::fromLatin1(kKindNames[std::size_t(kind)]);
}

std::optional<ZiveSetupPhase::Kind> ziveSetupPhaseKindFromString(const QString& text)
{
    for (std::size_t i = 0; i < kKindNames.size(); ++i) {
        if (text == QLatin1String(kKindNames[i]))
            return ZiveSetupPhase::Kind(i);
    }
    return std::nullopt;
}

QString ZiveSetupPhase::kindName() const
{
    return toString(kind());
}

QString ZiveSetupPhase::title() const
{
    const auto* i = std::get_if<Installing>(&m_value);
    return i ? i->title : QString();
}

bool ZiveSetupPhase::hasLiveLine() const
{
    // Tells an absent line from an empty one, which liveLineText returns alike as empty text.
    const auto* i = std::get_if<Installing>(&m_value);
    return i && i->liveLine.has_value();
}

QString ZiveSetupPhase::liveLineText() const
{
    const auto* i = std::get_if<Installing>(&m_value);
    return i && i->liveLine ? *i->liveLine : QString();
}

QString ZiveSetupPhase::message() const
{
    const auto* f = std::get_if<Failed>(&m_value);
    return f ? f->message : QString();
}

bool ZiveSetupPhase::hasDetails() const
{
    const auto* f = std::get_if<Failed>(&m_value);
    return f && f->details.has_value();
}

QString ZiveSetupPhase::detailsText() const
{
    const auto* f = std::get_if<Failed>(&m_value);
    return f && f->details ? f->details->text : QString();
}
