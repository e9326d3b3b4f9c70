#pragma once

#include "uninstall/UninstallPreview.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Uninstall screen's texts and the choices behind them: pure functions
// of what the store publishes.
namespace UninstallViewCopy {

enum class Mode { uninstall, reset, leftovers };

// What the consent prompt is about, first that applies: a selected
// application waits for a force-quit decision, a selected one runs, else a
// plain removal.
enum class Situation { force, quit, plain };
Situation situation(bool forceWaiting, bool needsQuit);

// The toolbar's trash action.
QString trashTitle(Situation situation);
// The application the quit prompt names: the first running selected one,
// else the focused one, else "The application".
QString runningName(const std::optional<QString>& firstRunningSelected, const std::optional<QString>& focused);

struct Proceed {
    QString title;
    bool destructive = false;
    bool operator==(const Proceed&) const = default;
};
// The consent prompt. `selected` counts the selected applications;
// `forceTitle` and `forceMessage` are the store's force-quit texts.
QString confirmTitle(Situation situation, Mode mode, int selected, const QString& forceTitle,
                     const QString& runningName);
QString confirmMessage(Situation situation, Mode mode, const QString& forceMessage, const QString& reviewSummary);
Proceed proceedAction(Situation situation);

// The privacy-reset prompt.
QString privacyResetTitle(); // "Reset privacy permissions?"
QString privacyResetMessage(const QString& appName);
QString privacyResetAction(); // "Reset"
QString privacyResetButton(); // "Reset privacy permissions…"

// The toolbar.
QString searchPrompt(int listed);
QString pill(int selected, double bytes);
QStringList modeTitles();
QStringList filterTitles();
QString rescan();

// A name on one line: every run of line breaks becomes one space.
QString oneLine(const QString& name);
// A source as its 76-point pill can hold it.
QString sourcePill(const QString& source);

// The list pane.
QString emptyTitle(Mode mode);
QString emptyDetail(Mode mode);
QString failedTitle(); // "Couldn’t list applications"
QString noMatch();
// Over the list when a confirmed pass did not start because what its
// prompt named had changed.
QString termsChanged();
QStringList columnTitles(); // Application, Last used, Source, Size
QString running();          // "Running"
// The list's last-used column: "Unused · 3 mo. ago" when unused.
QString lastUsedColumn(const QString& label, bool unused);
// "info" for Homebrew and casks, else "neutral".
QString sourceTone(const QString& source);
QString revealInFinder();
QString open();

// The detail pane.
QString selectTitle();  // "Select an application"
QString selectDetail();
QString identityLine(const QString& bundleID, const QString& version);
// "Unused · last used …", "Last used …", or nothing without a date.
QString lastUsedLine(const QString& label, bool unused);
QString runningNotice(const QString& name);
QString workingOut(const QString& name);
QString leftoverTitle(int leftovers, int locations);
QString noLeftovers();
QString total();
QString confidencePill(bool high);
QString personalPill(); // "Settings"
QString administratorNotice();
QString showInFinder();
// Larkspan may not control the file manager: where the system's settings
// open from here (`settingsOpen`), the hint sends the user there to allow
// it; elsewhere it says how the application still goes.
QString automationHint(bool settingsOpen);
QString tickedNotice();
QString receiptsNotice();
QString fullDiskAccessNotice();
QString openPrivacySettings();
QString forceQuit();
QString cancel();
QString quit();

// The category breakdown: the five largest categories (stable by total,
// largest first) and the total of every leftover.
struct Breakdown {
    QList<std::pair<QString, double>> categories;
    double total = 0;
    bool operator==(const Breakdown&) const = default;
};
Breakdown breakdown(const UninstallPreview& preview);

} // namespace UninstallViewCopy
