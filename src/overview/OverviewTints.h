#pragma once

#include "design/DomainTints.h"
#include "engine/ZiveHistory.h"
#include "engine/ZiveStatus.h"

// The engine's records as the overview screens colour them, through the
// design system's tints by name.
namespace OverviewTints {

inline PillTone memoryPressureTone(const ZiveStatus& status)
{
    return DomainTints::memoryPressureTone(status.memory.pressure);
}

inline QString symbol(const ZiveHistory::Session& session)
{
    return DomainTints::sessionSymbol(session.command);
}

inline ColorToken tint(const ZiveHistory::Session& session)
{
    return DomainTints::sessionTint(session.command);
}

inline PillTone tone(const ZiveHistory::Deletion& deletion)
{
    return DomainTints::deletionTone(deletion.status);
}

} // namespace OverviewTints
