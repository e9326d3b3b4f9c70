/*
 * Turns counts, byte sizes, flags and names into finished English texts, holding no state of its
 * own. Longer lines are joined from copies(), groups() and size(), so a change to a plural or a
 * size format reaches the lines built on them together. Rule names come from DuplicatesCopy, which
 * also words the size meant for speech. The arguments pick the sentence: an empty rule name, a
 * zero or a flag selects another wording.
 */
#include "duplicates/DuplicatesPanelCopy.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/KeyText.h"
#include "duplicates/DuplicatesViewCopy.h"
#include "duplicates/rules/DuplicatesCopy.h"

namespace DuplicatesPanelCopy {

namespace {

// The cast to double is exact up to 2^53 bytes and may round beyond that.
QString size(std::int64_t bytes)
{
    return ByteFormat::string(double(bytes));
}

} // namespace

// The screen's own counts: one wording for copies and groups everywhere.
QString copies(qsizetype count)
{
    return DuplicatesViewCopy::copies(count);
}

QString groups(qsizetype count)
{
    return DuplicatesViewCopy::groupCount(count);
}

QString closeTitle()
{
    return QStringLiteral("esc");
}

QString closeLabel()
{
    return QStringLiteral("Close panel");
}

QString eachLine(qsizetype count, std::int64_t bytes)
{
    return copies(count) + QStringLiteral(" \u00B7 ") + size(bytes) + QStringLiteral(" each");
}

// An empty name gives an empty string, not a bare prefix, so the line vanishes when no rule is in
// force.
QString keptByRule(const QString& ruleName)
{
    return ruleName.isEmpty() ? QString() : QStringLiteral("Kept by rule: ") + ruleName;
}

QString ruleMenuTitle(const QString& ruleName)
{
    return ruleName.isEmpty() ? QStringLiteral("Tick copies by rule\u2026")
                              : QStringLiteral("Tick copies by rule: ") + ruleName;
}

QString ruleMenuLabel()
{
    return QStringLiteral("Tick copies by rule");
}

// The shortcut is written here as Ctrl+Y; KeyText::keys decides how it is displayed.
QString quickLookTitle()
{
    return KeyText::keys(QStringLiteral("Ctrl+Y")) + QStringLiteral(" Quick Look");
}

QString keepNewest()
{
    return DuplicatesCopy::ruleName(DuplicateKeepRule::newest());
}

QString keepOldest()
{
    return DuplicatesCopy::ruleName(DuplicateKeepRule::oldest());
}

QString keepShortestPath()
{
    return DuplicatesCopy::ruleName(DuplicateKeepRule::shortestPath());
}

// Ends in an ellipsis because the entry opens a chooser before anything is ticked;
// folderChooserTitle() has the same words without it.
QString keepInFolder()
{
    return QStringLiteral("Keep the Copy in Folder\u2026");
}

QString toAllGroups(const QString& ruleTitle)
{
    return QStringLiteral("Apply to All Groups: ") + ruleTitle;
}

QString clearGroupTicks()
{
    return QStringLiteral("Clear Ticks in This Group");
}

QString clearAllTicks()
{
    return QStringLiteral("Clear All Ticks");
}

QString folderChooserTitle()
{
    return QStringLiteral("Keep the Copy in Folder");
}

QString guardTitle()
{
    return QStringLiteral("This is the last copy, so it stays.");
}

// With two copies the way out is a swap, which the keepTheOtherCopy() button does in one step. A
// larger group has no single other copy to swap with, so the text asks for an untick first.
QString guardBody(bool twoCopy)
{
    return twoCopy ? QStringLiteral("Every group keeps at least one copy. To trash this one instead, keep the other copy.")
                   : QStringLiteral(
                         "Every group keeps at least one copy. To trash this one, untick the copy you want to keep first.");
}

QString keepTheOtherCopy()
{
    return QStringLiteral("Keep the Other Copy");
}

QString ok()
{
    return QStringLiteral("OK");
}

QString guardSpoken(const QString& fileName)
{
    return QStringLiteral("Can't tick. This is the last copy of ") + fileName
        + QStringLiteral(". Every group keeps at least one copy.");
}

QString lastCopyPill()
{
    return QStringLiteral("Last copy \u00B7 kept");
}

QString rowMark(bool ticked)
{
    return ticked ? QStringLiteral("Trash") : QStringLiteral("Keep");
}

QString rowSpokenLabel(const QString& fileName, const QString& path)
{
    return fileName + QStringLiteral(" in ") + path;
}

// lastCopy is tested first and wins over ticked, so a row with both flags set is still spoken as
// kept.
QString rowSpokenValue(bool ticked, bool lastCopy)
{
    if (lastCopy)
        return QStringLiteral("Last copy, kept, can't be ticked");
    return ticked ? QStringLiteral("Ticked for Trash") : QStringLiteral("Not ticked, kept");
}

QString rowSpokenHint(bool lastCopy)
{
    return lastCopy ? QStringLiteral("Last copy. Every group keeps at least one.") : QStringLiteral("Space toggles");
}

// The noun follows count, not ticked: one tick in a group of two reads "1 of 2 copies ticked".
QString groupTotals(qsizetype ticked, qsizetype count, std::int64_t bytes)
{
    return QStringLiteral("This group \u00B7 ") + QString::number(ticked) + QStringLiteral(" of ") + copies(count)
        + QStringLiteral(" ticked \u00B7 ") + size(bytes);
}

QString allTotals(qsizetype count, qsizetype groupCount, std::int64_t bytes)
{
    return QStringLiteral("All ticked: ") + copies(count) + QStringLiteral(" in ") + groups(groupCount)
        + QStringLiteral(" \u00B7 ") + size(bytes);
}

QString allTotalsSpoken(qsizetype count, qsizetype groupCount, std::int64_t bytes)
{
    return QStringLiteral("All ticked: ") + copies(count) + QStringLiteral(" in ") + groups(groupCount)
        + QStringLiteral(", ") + DuplicatesCopy::spoken(double(bytes)) + QStringLiteral(", estimate");
}

QString estimate(qsizetype clones)
{
    // Without a possible clone among the ticks the note is a general caution; the sentences around
    // it stay the same.
    const QString note = clones > 0
        ? QString::number(clones)
            + QStringLiteral(" ticked copy may be an APFS clone. Clones share space, so the Trash may free less than shown.")
        : QStringLiteral("Copies made on the same disk may be APFS clones and may free less than shown.");
    return QStringLiteral("Estimate. ") + note + QStringLiteral(" Space is freed when you empty the Trash.");
}

QString clearTicks()
{
    return QStringLiteral("Clear Ticks");
}

// A running move wins: with movingDone 1 and movingTotal 4 the size is ignored. Otherwise zero
// bytes, from no ticks or from ticked empty files, drops the size from the title.
QString moveTitle(int movingDone, int movingTotal, std::int64_t tickedBytes)
{
    if (movingTotal >= 1)
        return QStringLiteral("Moving ") + QString::number(movingDone) + QStringLiteral(" of ")
            + QString::number(movingTotal) + QStringLiteral("\u2026");
    if (tickedBytes == 0)
        return QStringLiteral("Move to Trash\u2026");
    return QStringLiteral("Move ") + size(tickedBytes) + QStringLiteral(" to Trash\u2026");
}

QString stop()
{
    return QStringLiteral("Stop");
}

} // namespace DuplicatesPanelCopy
