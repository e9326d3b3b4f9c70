#pragma once

#include "startup/StartupStore.h"
#include "startup/rules/StartupItems.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every text and display decision of the Startup Items screen, as pure
// functions of the store's state and rows. The screen's QML only lays them
// out.
namespace StartupViewCopy {

QString searchPrompt();  // "Search"
QString refreshTitle();  // "Refresh"
// The filter menu's button: "Show: All".
QString filterButtonTitle(const QString& chosen);
// The filter menu's entries, in order, starting with "All".
QStringList filterTitles();

// The machine is managed: where the system's settings can be opened
// (`settingsAvailable`), the banner sends the user there to change what
// stays.
QString managedBanner(bool settingsAvailable);
QString automationBanner();
QString grantAccessTitle();
// Open at Login could not be read: where the system's Login Items settings
// can be opened (`settingsAvailable`), the notice sends the user there.
QString loginReadOnlyBanner(bool settingsAvailable);

// "Hide macOS items" while they show, "Show macOS items" while they don't.
QString appleToggleTitle(bool showApple);
QString showLoginTitle();
QString loginSettingsTitle();
QString undoTitle();
QString restoreTitle();
QString trashTitle();
// Said where the system has no settings pane to open: the buttons that
// would open one are left out.
QString noSettingsNote();

// The line under a Trash move's result: that nothing could be unloaded
// first, then which chosen helpers stayed and why (helpers that stayed for
// one reason together), and a helper its bootout left not loaded. Empty when
// everything chosen moved.
QString trashDetail(const StartupStore::TrashRun& run);

QString emptyTitle();
QString emptyDetail();
// "Updated 09:41. Press Refresh to check again.", or nothing before the
// first refresh.
QString updatedCaption(const QString& updated);

// The section texts of the rows in the order they first occur; a section
// met again later adds nothing.
QStringList sectionNames(const QList<StartupItems::Rules::Listed>& rows);
// The rows grouped under sectionNames(), each section's rows in row order.
QList<StartupItems::Rules::Listed> grouped(const QList<StartupItems::Rules::Listed>& rows);

QString signerText(const StartupSigner& signer);
// Ad-hoc, unsigned and broken signatures show in orange.
bool signerFlagged(const StartupSigner& signer);
// "Owner · Running (412)".
QString stateLine(const StartupItems::Rules::Listed& row);

// One button of a row: its title and the store call it stands for.
enum class RowCall { disable, enable, removeLogin, reveal, openSettings };
struct RowButton {
    QString title;
    RowCall call = RowCall::reveal;
    bool operator==(const RowButton&) const = default;
};
// The row's buttons in order: "Turn Off", "Turn On" (only for a label
// launchctl may be given), "Remove from Login",
// "Reveal", then "Open Settings" for an item of every user, a system helper
// or one turned off in the system's settings (only where those settings can
// be opened).
QList<RowButton> rowButtons(const StartupItems::Rules::Listed& row, bool settingsAvailable);
// The row's hint as shown: the store's, except that the unreadable Open at
// Login row says what loginReadOnlyBanner says.
QString rowHint(const StartupItems::Rules::Listed& row, bool settingsAvailable);
// The identifier of a row's button: its title, a space and the row's id.
QString buttonName(const QString& title, const QString& rowID);

} // namespace StartupViewCopy
