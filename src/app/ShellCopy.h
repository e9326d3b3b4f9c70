#pragma once

#include <QString>

// The shell's own texts: menus, the engine setup screen, the sidebar, the
// onboarding and the permissions callout. Views bind to them through
// ShellText; the rules that pick between them live in the view models.
namespace ShellCopy {

// Menus.
QString appMenu();            // "Larkspan"
QString aboutItem();          // "About Larkspan"
QString settingsItem();       // "Settings…"
QString quitItem();           // "Quit Larkspan"
QString cleanupMenu();        // "Cleanup"
QString rescanCleanup();      // "Rescan Cleanup"
QString refreshStatus();      // "Refresh Status"
QString revealOperationsLog(); // "Reveal Operations Log"
QString helpMenu();           // "Help"
QString helpItem();           // "Larkspan Help"
QString licenceItem();        // "Cleanup engine licence (GPL-3.0)"
QString adminPasswordTitle();  // "Administrator Password"
QString okButton();           // "OK"

// Engine install and setup.
QString installTitleHomebrew();   // "Installing the cleanup engine with Homebrew…"
QString installTitleScript();     // "Installing the cleanup engine…"
QString installingNeutralLine();  // "Installing the cleanup engine…"
QString installerExitedWithError(); // "The cleanup engine installer exited with an error."
QString installerTookTooLong();
QString installerCouldNotStart();   // "Couldn’t start the cleanup engine installer."
QString installerCouldNotStartPrefix(); // the same sentence with ": " instead of "."
QString installationCancelled();
QString engineStillMissing();
QString setupMissingTitle();
QString setupMissingBody();
QString installButton();
QString installingButton();
QString installingSpoken();
QString checkAgainButton();
QString openSettingsButton();
QString cancelButton();
QString detailsTitle();

// Sidebar.
QString engineLineBare();        // "Cleanup engine"
QString volumeNameFallback();    // "Startup disk"
QString permissionNeeded();      // "Permission needed"
QString usedOf();                // "% used of "
QString attentionCritical();     // "Critical"
QString attentionLow();          // "Low"
QString needsAttentionSuffix();  // ", needs attention"

// Onboarding.
QString welcomeEyebrow();
QString welcomeTitle();
QString welcomeBody();
// `settingsOpen`: whether the privacy settings open from here
// (SystemSettings::available). Only then do the body and the steps send the
// user there and name the button beside them; elsewhere they say what this
// system does instead (it has no such settings: Larkspan reads what the
// user's account may read).
QString fdaTitle();
QString fdaBody(bool settingsOpen);
QString openPrivacySettings();
QString recheck();
QString continueLimited();
QString fdaFootnote();
QString stepTitle(int number, bool settingsOpen);
QString stepDetail(int number, bool settingsOpen);

// Permissions callout.
QString calloutHeader();
QString fdaRowTitle();
QString fdaRowDetail();
QString downloadsRowTitle();
QString downloadsRowDetail();
QString openSettingsEllipsis();
QString calloutFootnote();

} // namespace ShellCopy
