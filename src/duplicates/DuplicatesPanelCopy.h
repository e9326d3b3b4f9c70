#pragma once

#include <QString>

#include <cstdint>

// The texts of the Duplicates side panel: the group's header, the rule menu,
// the last-copy notice, the copy rows, the totals and the move button.
// Numbers are plain decimal integers, sizes ByteFormat::string, whatever the
// user's locale. Pure; any thread.
namespace DuplicatesPanelCopy {

// ---- Counts ------------------------------------------------------------------
// "1 copy", else "0 copies", "3 copies".
QString copies(qsizetype count);
// "1 group", else "0 groups", "3 groups".
QString groups(qsizetype count);

// ---- Header --------------------------------------------------------------------
QString closeTitle();
QString closeLabel();
// "3 copies · 4.0 MB each".
QString eachLine(qsizetype copies, std::int64_t bytes);
// "Kept by rule: Keep Newest"; empty without a rule.
QString keptByRule(const QString& ruleName);
// "Tick copies by rule: Keep Newest", or "Tick copies by rule…" without one.
QString ruleMenuTitle(const QString& ruleName);
QString ruleMenuLabel();
QString quickLookTitle();

// ---- Rule menu -------------------------------------------------------------------
QString keepNewest();
QString keepOldest();
QString keepShortestPath();
QString keepInFolder();
// The same rule for every group: "Apply to All Groups: Keep Newest".
QString toAllGroups(const QString& ruleTitle);
QString clearGroupTicks();
QString clearAllTicks();
// The folder chooser's title and button.
QString folderChooserTitle();

// ---- Last-copy notice ----------------------------------------------------------------
QString guardTitle();
// What to do instead: keep the other copy (two copies) or untick one first.
QString guardBody(bool twoCopy);
QString keepTheOtherCopy();
QString ok();
QString guardSpoken(const QString& fileName);

// ---- Copy rows ---------------------------------------------------------------------------
QString lastCopyPill();
// "Trash" for a ticked copy, else "Keep".
QString rowMark(bool ticked);
// "report.pdf in /Users/ann/Documents/report.pdf".
QString rowSpokenLabel(const QString& fileName, const QString& path);
QString rowSpokenValue(bool ticked, bool lastCopy);
QString rowSpokenHint(bool lastCopy);

// ---- Totals and actions ----------------------------------------------------------------
// "This group · 1 of 3 copies ticked · 4.0 MB".
QString groupTotals(qsizetype ticked, qsizetype copies, std::int64_t bytes);
// "All ticked: 2 copies in 1 group · 8.0 MB".
QString allTotals(qsizetype copies, qsizetype groups, std::int64_t bytes);
// The same for a screen reader, the size in words, and that it is an estimate.
QString allTotalsSpoken(qsizetype copies, qsizetype groups, std::int64_t bytes);
// The estimate line; `clones` is the number of ticked copies that may share
// their storage with another file.
QString estimate(qsizetype clones);
QString clearTicks();
// "Moving 1 of 4…" while a move runs, else "Move 1.5 MB to Trash…" (or
// "Move to Trash…" for nothing).
QString moveTitle(int movingDone, int movingTotal, std::int64_t tickedBytes);
QString stop();

} // namespace DuplicatesPanelCopy
