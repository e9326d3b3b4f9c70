#pragma once

#include "design/ColorToken.h"
#include "design/PillTone.h"

#include <QString>

// The colour, tone or symbol of records from other parts of the program, by
// the names those records carry, so every screen that shows such a record
// colours it the same way. Each looks at one text and falls through to a
// default. The features map their own values to these names (the engine's
// records in overview/OverviewTints, the System Junk categories in
// junk/JunkTints, installer files in maintenance/InstallerTints).
namespace DomainTints {

// The memory-pressure word, lowered: "warn"/"warning" warn, "critical" bad,
// "normal" ok, anything else neutral.
PillTone memoryPressureTone(const QString& pressure);

// A session's command, compared exactly (letter case counts).
QString sessionSymbol(const QString& command);
ColorToken sessionTint(const QString& command);

// A deletion's status, upper-cased: "SKIPPED" muted, "FAILED" bad,
// "TRASHED" info, anything else ok.
PillTone deletionTone(const QString& status);

// A System Junk category by its stored name ("userCaches"); an unknown name
// gives the blue of the caches.
ColorToken junkCategoryTint(const QString& category);

// By the upper-cased extension of the file's name: packages orange, XIP
// purple, ZIP indigo, ISO pink, anything else (disk images too) teal.
ColorToken installerTint(const QString& fileName);

} // namespace DomainTints
