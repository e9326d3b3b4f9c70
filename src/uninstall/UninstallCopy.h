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

// Quitting.
QString protectedApplication(); // "Larkspan leaves itself and system applications in place."
QString askingToQuit(const QString& name);
QString forceQuitting(const QString& name);
QString hasQuit(const QString& name);
// One application still running after a quit: asked only, or forced.
QString stillRunning(const QString& name, bool forced);
// Several (or one) selected applications, listed, still running.
QString stillRunning(const QString& list, int count, bool someOnlyAsked);
QString cancelled(); // "Cancelled. Nothing was removed."
// What runs now that the confirmed prompt did not name (a list of names),
// met before anything was asked to quit, or once named ones had been.
QString startedSinceConsent(const QString& list, int count, bool othersQuit);

// Removal.
QString quitBeforeRemoving(const QString& name);
QString checking(const QString& name);
QString movingToTrash();
QString administratorOwns();
QString runningFilesLeft(const QString& name);
QString openAndReview(const QString& name);
QString leftInPlace();
QString restCouldNotMove(const QString& name);
QString restNotRemoved(const QString& name);
QString restRunning(const QString& name);
QString startedRunningAgain(const QString& name);
QString alreadyGone();
QString notTheItemChecked(); // another item stands at the path than the one checked
QString couldNotMove(); // "Couldn’t move this to the Trash."
QString nothingRemoved();

} // namespace UninstallCopy
