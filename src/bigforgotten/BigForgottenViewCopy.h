#pragma once

#include "bigforgotten/BigForgottenStore.h"
#include "bigforgotten/rules/BigForgottenItem.h"
#include "bigforgotten/rules/Rules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every text and display decision of the Big & Forgotten Files screen, as
// pure functions of the store's values. The screen's QML only lays them out.
namespace BigForgottenViewCopy {

// ---- Header row and banners ---------------------------------------------
QString searchPrompt(); // "Name contains"
// "Stop" while scanning, "Scan" before the first scan, else "Refresh".
QString primaryTitle(const BigForgotten::ScanPhase& phase);
// The primary button is the quiet "Stop" while scanning, else filled.
bool primaryIsStop(const BigForgotten::ScanPhase& phase);
// `settingsOpen`: whether the privacy settings can be opened from here
// (SystemSettings::available); the banner names that button only then.
QString fullDiskAccessBanner(bool settingsOpen);
QString openPrivacySettingsTitle();
QString scanAgainTitle();
QString lastOpenedBanner();

// ---- Filter card -----------------------------------------------------------
QString scopeLabel();       // "Scope"
QString chooseFolderTitle(); // "Choose Folder…"
// "1234 files counted" (no grouping).
QString filesCounted(qint64 files);
QString partialPill();    // "Partial"
QString unreadablePill(); // "Some folders couldn't be read"
// The local date and short time of a finish (seconds since 1970).
QString finishedClock(double seconds);
// "Results from <clock>. Press Refresh to update."
QString resultsFrom(const QString& clock);

QString sizeLabel(); // "Size"
QList<qint64> sizeThresholds();
QString ageLabel(); // "Not opened in"
QList<int> ageMonths();
QString monthsEntry(int months); // "12 months"
QString cloudOnlyToggle();
QString kindLabel();
QString kindEntry(BigForgotten::Kind kind);
QString locationLabel();
QString locationEntry(BigForgotten::LocationBucket bucket);
QString hideUnindexedToggle();
QString clearFiltersTitle();
// The query with the name, kind, location and index filter reset; the view,
// thresholds and cloud-only box kept.
BigForgotten::Query cleared(BigForgotten::Query query);

// ---- Tiles -------------------------------------------------------------------
// "1 file", "0 files", "12 files".
QString fileCount(int count);
// "Big, 12 files, 3.4 GB": always " files".
QString tileSpoken(BigForgotten::ViewMode view, int count, qint64 bytes);

// ---- List header -------------------------------------------------------------
QString selectedCount(int count); // "2 selected"
QString selectAllTitle();         // "All files"
QString selectAllReadyTip();
QString reason(const BigForgotten::SelectAllBlock& block);
QString revealTitle();
QString revealInTrashTitle();
QString undoTitle();
QString reviewTitle();
QString moveTitle();

// ---- Rows ----------------------------------------------------------------------
QString fileName(const QString& path);
QString folder(const QString& path);
QString sizeText(const BigForgotten::Candidate& row);
// "—" without activity, else "opened 5 min. ago" against `now`.
QString activityText(const std::optional<BigForgotten::LastActivity>& activity, double now);
QString sourceLine(const BigForgotten::Candidate& row); // "from host", or empty
QString accessibilityLabel(const BigForgotten::Candidate& row, double now);
QString accessibilityValue(const BigForgotten::Candidate& row, bool selected);
QString explanation(const BigForgotten::ProtectedReason& reason);

struct Badge {
    QString text;
    QString tone; // a pill tone's name
    QString tooltip;
    bool operator==(const Badge&) const = default;
};
QList<Badge> badges(const BigForgotten::Candidate& row);

// Whether the row's check box can be pressed.
bool canTick(const BigForgotten::Candidate& row, const BigForgotten::ScanPhase& phase);

// The row menu's entries, in order.
enum class MenuAction { reveal, quickLook, showInDiskMap, uninstallInstead };
struct MenuEntry {
    MenuAction action;
    QString title;
    bool operator==(const MenuEntry&) const = default;
};
QList<MenuEntry> menu(const BigForgotten::Candidate& row, bool confirming);
// A package whose name ends in ".app" in any letter case.
bool offersUninstall(const BigForgotten::Candidate& row);

// ---- Empty states -------------------------------------------------------------
enum class EmptyAction { none, scan, clearFilters, switchView };
struct EmptyState {
    QString symbol;
    QString title;
    QString detail;
    QString actionTitle; // empty: no action
    EmptyAction action = EmptyAction::none;
    std::optional<BigForgotten::ViewMode> view; // the view a switch shows
    bool operator==(const EmptyState&) const = default;
};
EmptyState emptyState(const BigForgotten::ScanPhase& phase, const BigForgotten::Query& query,
                      const QHash<BigForgotten::ViewMode, int>& counts);

// ---- Review panel ---------------------------------------------------------------
QString reviewHeading(); // "Review"
QString closeTitle();
QString removeFromReview(const QString& name);
// "<size> · <activity>"
QString reviewDetail(const BigForgotten::Candidate& row, double now);
QString reviewTotal(qint64 bytes);
QString reviewReclaim(qint64 bytes);
QString reviewQuitHint();

} // namespace BigForgottenViewCopy
