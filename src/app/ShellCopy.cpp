/*
 * Holds the wording of the shell as plain functions without state, so a text is changed in one
 * place. A few texts depend on whether the system's privacy settings can be opened, and the caller
 * passes that in. Some are fragments that ShellRules joins to numbers, sizes or other texts, so
 * their leading and trailing spaces and punctuation are part of the contract. Others stand in for
 * engine output that ShellRules withholds.
 */
#include "app/ShellCopy.h"

namespace ShellCopy {

QString appMenu() { return QStringLiteral("Larkspan"); }
QString aboutItem() { return QStringLiteral("About Larkspan"); }
QString settingsItem() { return QStringLiteral("Settings…"); }
QString quitItem() { return QStringLiteral("Quit Larkspan"); }
QString cleanupMenu() { return QStringLiteral("Cleanup"); }
QString rescanCleanup() { return QStringLiteral("Rescan Cleanup"); }
QString refreshStatus() { return QStringLiteral("Refresh Status"); }
QString revealOperationsLog() { return QStringLiteral("Reveal Operations Log"); }
QString helpMenu() { return QStringLiteral("Help"); }
QString helpItem() { return QStringLiteral("Larkspan Help"); }
QString licenceItem() { return QStringLiteral("Cleanup engine licence (GPL-3.0)"); }
QString adminPasswordTitle() { return QStringLiteral("Administrator Password"); }
QString okButton() { return QStringLiteral("OK"); }

QString installTitleHomebrew() { return QStringLiteral("Installing the cleanup engine with Homebrew…"); }
QString installTitleScript() { return QStringLiteral("Installing the cleanup engine…"); }
// Reads the same as installTitleScript but has another job: ShellRules::shownLiveLine returns it
// in place of a live line that names the engine. Changing one text does not change the other.
QString installingNeutralLine() { return QStringLiteral("Installing the cleanup engine…"); }
QString installerExitedWithError() { return QStringLiteral("The cleanup engine installer exited with an error."); }
QString installerTookTooLong() { return QStringLiteral("Installing the cleanup engine took too long and was stopped."); }
QString installerCouldNotStart() { return QStringLiteral("Couldn’t start the cleanup engine installer."); }
// Ends in a colon and a space so that a reason can follow directly.
QString installerCouldNotStartPrefix() { return QStringLiteral("Couldn’t start the cleanup engine installer: "); }
QString installationCancelled() { return QStringLiteral("Installation was cancelled."); }
QString engineStillMissing()
{
    return QStringLiteral("The installer finished, but Larkspan still can’t find the cleanup engine. "
                          "Open Settings ▸ Cleanup Engine, or try again.");
}
QString setupMissingTitle() { return QStringLiteral("Larkspan can’t find the cleanup engine"); }
QString setupMissingBody()
{
    return QStringLiteral("On first launch Larkspan installs the cleanup engine if it isn’t already here.");
}
QString installButton() { return QStringLiteral("Install cleanup engine"); }
// The button's label while SetupScreenModel is working; installingSpoken is the same word without
// the ellipsis, for speech. When idle, label and speech share installButton.
QString installingButton() { return QStringLiteral("Installing…"); }
QString installingSpoken() { return QStringLiteral("Installing"); }
QString checkAgainButton() { return QStringLiteral("Check Again"); }
QString openSettingsButton() { return QStringLiteral("Open Settings"); }
QString cancelButton() { return QStringLiteral("Cancel"); }
QString detailsTitle() { return QStringLiteral("Details"); }

// ShellRules::engineLine puts a space and the version after this, as in "Cleanup engine 1.2", so
// it carries no trailing space itself.
QString engineLineBare() { return QStringLiteral("Cleanup engine"); }
QString volumeNameFallback() { return QStringLiteral("Startup disk"); }
QString permissionNeeded() { return QStringLiteral("Permission needed"); }
// A middle piece: usedLine writes the number right before the percent sign and the capacity right
// after the final space, so 75 becomes "75% used of " and then the size.
QString usedOf() { return QStringLiteral("% used of "); }
// This and attentionLow serve as the badge's visible text and as the start of its spoken value.
QString attentionCritical() { return QStringLiteral("Critical"); }
QString attentionLow() { return QStringLiteral("Low"); }
// Starts with a comma because it is appended to a finished value: "Critical" is spoken as
// "Critical, needs attention".
QString needsAttentionSuffix() { return QStringLiteral(", needs attention"); }

QString welcomeEyebrow() { return QStringLiteral("WELCOME · PRE-RELEASE"); }
QString welcomeTitle() { return QStringLiteral("Welcome to Larkspan"); }
QString welcomeBody()
{
    return QStringLiteral("Find caches, logs and leftovers, review them, and move only what you choose to the Trash.");
}
QString fdaTitle() { return QStringLiteral("Full Disk Access"); }
// Built from three parts. The first ends with a space and the last begins with one, so either
// middle sentence fits between them without a space of its own.
QString fdaBody(bool settingsOpen)
{
    return QStringLiteral("Larkspan needs Full Disk Access before it can measure caches, logs, and leftovers. ")
        + (settingsOpen ? QStringLiteral("macOS only grants this in System Settings.")
                        : QStringLiteral("This system has no privacy settings to grant it in: Larkspan reads what "
                                         "your account may read."))
        + QStringLiteral(" Nothing is removed until you approve a scan.");
}
QString openPrivacySettings() { return QStringLiteral("Open Privacy Settings"); }
QString recheck() { return QStringLiteral("Recheck"); }
QString continueLimited() { return QStringLiteral("Continue with limited results"); }
QString fdaFootnote() { return QStringLiteral("If Recheck does not clear it, quit Larkspan and open it again."); }
// Steps run from 1 to 3, and any other number gives a null string. The wording for a number has to
// match stepDetail for the same number and the same settingsOpen, since the two describe one step.
QString stepTitle(int number, bool settingsOpen)
{
    switch (number) {
    // Named as the button beside it only where that button shows.
    case 1: return settingsOpen ? QStringLiteral("Open Privacy Settings") : QStringLiteral("No setting to open");
    case 2: return settingsOpen ? QStringLiteral("Turn on Larkspan") : QStringLiteral("Unreadable folders stay out");
    case 3: return settingsOpen ? QStringLiteral("Come back and Recheck") : QStringLiteral("Recheck after a change");
    default: return {};
    }
}
QString stepDetail(int number, bool settingsOpen)
{
    switch (number) {
    case 1:
        return settingsOpen ? QStringLiteral("System Settings › Privacy & Security › Full Disk Access")
                            : QStringLiteral("Access here is what your account may read; no switch grants more.");
    case 2:
        return settingsOpen ? QStringLiteral("Switch Larkspan on in the Full Disk Access list.")
                            : QStringLiteral("What your account may not read is left out of every scan.");
    // The one step whose detail is the same in both cases; its title still differs.
    case 3: return QStringLiteral("Larkspan checks access again. If it still fails, quit and reopen.");
    default: return {};
    }
}

QString calloutHeader() { return QStringLiteral("Larkspan needs permission to measure caches, logs, and leftovers"); }
// Same words as fdaTitle, but a separate text: a new name for the permission has to be entered in
// both.
QString fdaRowTitle() { return QStringLiteral("Full Disk Access"); }
QString fdaRowDetail()
{
    return QStringLiteral("Needed for System Junk, Uninstall and Dev Artifacts to see caches, app leftovers and "
                          "system data outside your home folder.");
}
QString downloadsRowTitle() { return QStringLiteral("Downloads & Desktop"); }
QString downloadsRowDetail()
{
    return QStringLiteral("Needed for the Installers screen to find stale .dmg, .pkg and .zip files there.");
}
// Not the same as openSettingsButton, which has no ellipsis.
QString openSettingsEllipsis() { return QStringLiteral("Open Settings…"); }
QString calloutFootnote()
{
    return QStringLiteral("Larkspan only reads what these grant — nothing changes until you approve a scan. "
                          "If Recheck does not clear Full Disk Access, quit Larkspan and open it again.");
}

} // namespace ShellCopy
