#pragma once

#include "engine/ZiveCLIError.h"
#include "leftovers/LeftoverPathGuard.h"

#include <QString>

// The Uninstall store's own texts: phases, notes, lock and refusal reasons,
// summaries. Pure functions.
namespace UninstallCopy {

QString scanningApplications(); // "Scanning applications…"
QString scanningLeftovers();    // "Looking for leftover files…"
QString partialList();          // "The scan stopped early. …"
QString noLeftovers();          // "No leftover files from removed applications."
QString noApplications();       // "No applications found."

// One line for a failed engine list, the engine's name kept out of it.
QString listFailure(const ZiveCLIError& error);

// Why a leftover stays in place, as the preview and the removal word it.
QString refusalText(AppLeftovers::LeftoverRefusal refusal);
QString needsAdministrator(); // "Needs an administrator. Larkspan leaves it in place."

// One line of the consent prompt's summary for a selected application.
QString reviewedLine(const QString& name, int removable);
QString unreviewedLine(const QString& name, bool uninstallMode);

} // namespace UninstallCopy
