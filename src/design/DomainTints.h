#pragma once

#include "design/ColorToken.h"
#include "design/PillTone.h"
#include "engine/ZiveHistory.h"
#include "engine/ZiveStatus.h"
#include "junk/rules/JunkCategory.h"
#include "maintenance/installers/InstallerFile.h"

#include <QString>

// The colour, tone or symbol of records from other parts of the program, so
// every screen that shows such a record colours it the same way. Each looks
// at one text or case and falls through to a default.
namespace DomainTints {

// The memory-pressure word, lowered: "warn"/"warning" warn, "critical" bad,
// "normal" ok, anything else neutral.
PillTone memoryPressureTone(const QString& pressure);
inline PillTone memoryPressureTone(const ZiveStatus& status) { return memoryPressureTone(status.memory.pressure); }

// A session's command, compared exactly (letter case counts).
QString sessionSymbol(const QString& command);
ColorToken sessionTint(const QString& command);
inline QString symbol(const ZiveHistory::Session& session) { return sessionSymbol(session.command); }
inline ColorToken tint(const ZiveHistory::Session& session) { return sessionTint(session.command); }

// A deletion's status, upper-cased: "SKIPPED" muted, "FAILED" bad,
// "TRASHED" info, anything else ok.
PillTone deletionTone(const QString& status);
inline PillTone tone(const ZiveHistory::Deletion& deletion) { return deletionTone(deletion.status); }

ColorToken tint(JunkCategory category);

// By the upper-cased extension of the file's name: packages orange, XIP
// purple, ZIP indigo, ISO pink, anything else (disk images too) teal.
ColorToken installerTint(const QString& fileName);
inline ColorToken tint(const InstallerFile& file) { return installerTint(file.name); }

} // namespace DomainTints
