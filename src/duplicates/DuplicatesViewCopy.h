#pragma once

#include "duplicates/DuplicatesFolder.h"
#include "duplicates/rules/DuplicateGroup.h"
#include "duplicates/rules/DuplicateMinimum.h"
#include "duplicates/rules/DuplicateSkip.h"
#include "duplicates/rules/DuplicatesPhase.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The texts of the Duplicates screen. Numbers are plain decimal integers,
// sizes ByteFormat::string, whatever the user's locale. Pure; any thread.
namespace DuplicatesViewCopy {

// A title over its detail line: the scanning stages and the always-skipped
// rows.
struct Row {
    QString title;
    QString detail;
    bool operator==(const Row&) const = default;
};

// ---- Shared pieces ---------------------------------------------------------
// "1 MB", "10 MB", "100 MB".
QString minimumLabel(DuplicateMinimum minimum);
// "1 group", else "0 groups", "3 groups".
QString groupCount(qsizetype count);
// The names of the included folders, in order, joined by " · ".
QString folderList(const QList<DuplicatesFolder>& folders);
// "9:05 AM": the local time, in that form in every locale.
QString time(const QDateTime& at);

// ---- Header row and banners --------------------------------------------------
// "Scan" before any scan has finished, "Rescan" after.
QString scanTitle(DuplicatesPhase phase);
QString stopTitle();
QString partialBanner(qsizetype groups);
QString scanAgainTitle();
QString openPrivacySettingsTitle();
// Whether a store banner offers Show Details: it tells of changed copies.
bool offersDetails(const QString& banner);
QString showDetailsTitle();

// ---- Ready pane --------------------------------------------------------------
QString heroCaption();
QString heroTitle();
QString heroBody();
QString lookIn();
QString addFolderTitle();
QString minimumTitle();
QString externalHint();
// The chip's text: the name, and " on " the volume for an external folder.
QString chipTitle(const DuplicatesFolder& folder);
// "included" or "not included".
QString chipValue(const DuplicatesFolder& folder);
// Every folder but the three default ones on the startup disk can be removed.
bool offersRemove(const DuplicatesFolder& folder);
QString removeLabel(const DuplicatesFolder& folder);
// Why an included external folder frees space elsewhere.
QString externalNote(const DuplicatesFolder& folder, const QString& startupDisk);
QString missingNote(const DuplicatesFolder& folder);

// ---- Scanning pane -------------------------------------------------------------
// "SCANNING · 2 folders", plural for one as for many.
QString scanningCaption(const QList<DuplicatesFolder>& folders);
QString scanningFigure();
QString scanningSpoken(qsizetype groups);
QList<Row> stages(DuplicateMinimum minimum);
QString scanningNote();

// ---- Empty state ---------------------------------------------------------------
QString emptyTitle(DuplicateMinimum minimum, const QList<DuplicatesFolder>& folders);
// "Scanned today at 9:05 AM · 42 files checked".
QString checkedLine(const QDateTime& at, qint64 listed);

// ---- Results -------------------------------------------------------------------
QString summaryCaption(DuplicatesPhase phase);
// "45.0 MB in 3 groups".
QString summaryFigure(double bytes, qsizetype groups);
// "Downloads · Documents · 1 MB and up".
QString summaryScope(const QList<DuplicatesFolder>& folders, DuplicateMinimum minimum);
// "Scanned today at 9:05 AM", or "Stopped today at …" for a partial scan.
QString scanTime(DuplicatesPhase phase, const QDateTime& at);
QString whatWasSkippedTitle();
// The five counts of what the scan left out, always all five, in order.
QStringList skippedLines(const QList<DuplicateSkip>& skips);
QString alwaysSkippedCaption();
QList<Row> alwaysSkipped();
// "No matches for \"pdf\"".
QString noMatches(const QString& query);
QString clearSearchTitle();

// ---- Group table ---------------------------------------------------------------
// "FILE", "COPIES", "EACH", "RECLAIMABLE".
QStringList tableHeaders();
QString searchPrompt();
// "1 copy", else "0 copies", "3 copies".
QString copies(qsizetype count);
// A row's copies column: "1 of 3 ticked" once any is ticked, else copies().
QString copiesColumn(qsizetype ticked, qsizetype count);
// The space every copy but one frees; 0 for fewer than two copies.
QString reclaimable(const DuplicateGroup& group);
// The row's spoken value: "3 copies, 8.0 megabytes reclaimable" (ticks unsaid).
QString rowValue(const DuplicateGroup& group);

// ---- Move confirmation -----------------------------------------------------------
// "Show the 1 copy", "Show the 5 copies".
QString showPaths(qsizetype paths);
QString cancelTitle();
QString moveToTrashTitle();

// ---- Success card and done list -----------------------------------------------------
QString successCaption();
// "1.5 MB moved".
QString successFigure(std::int64_t bytes);
// "3 copies from 2 groups are in the Trash. Every group still has its kept copy."
QString successLine(int copies, int groups);
QString doneTitle();
QString showInTrashTitle();
// "Done this time · 1 group".
QString doneHeader(qsizetype groups);
// "1 copy kept", else "<n> copies kept".
QString kept(qsizetype members);

// ---- Toast and footer --------------------------------------------------------------
QString undoTitle();
QString footerNote();
// The keyboard hint of the phase; the keys as the Help topics write them.
QString footerHint(DuplicatesPhase phase);

} // namespace DuplicatesViewCopy
