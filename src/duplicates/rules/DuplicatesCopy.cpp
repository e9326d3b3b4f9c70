/*
 * Builds the user-facing sentences about duplicates from the counts, names and rules passed in,
 * and keeps no state between calls. Small helpers hold the shared grammar: counted() picks
 * singular or plural, and stayedBecause() words the copies that stayed in place. Sizes go through
 * ByteFormat, except that spoken() swaps the short unit for a word. Most sentences change more
 * than the noun with the count, so singular and plural are often written out whole.
 */
#include "duplicates/rules/DuplicatesCopy.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/KeyText.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "system/protection/SpaceMapProtection.h"

#include <array>
#include <utility>

namespace DuplicatesCopy {

namespace {

// Digits without grouping, whatever the user's locale: 1234 gives "1234".
QString number(std::int64_t n)
{
    return QString::number(n);
}

// "1 copy", "0 copies", "3 copies".
QString counted(int n, const char* one, const char* many)
{
    // Only 1 is singular; 0 takes the plural.
    if (n == 1)
        return QStringLiteral("1 ") + QLatin1String(one);
    return number(n) + QLatin1Char(' ') + QLatin1String(many);
}

// "a is <why>, so it stayed where it is."; "a and b are <why>, so they stayed
// where they are."; empty without names.
QString stayedBecause(const QStringList& names, const char* why)
{
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first() + QStringLiteral(" is ") + QLatin1String(why)
            + QStringLiteral(", so it stayed where it is.");
    // Every gap gets " and ", so three names read "a and b and c are locked, so they stayed where
    // they are."
    return names.join(QStringLiteral(" and ")) + QStringLiteral(" are ") + QLatin1String(why)
        + QStringLiteral(", so they stayed where they are.");
}

} // namespace

QString spoken(double bytes)
{
    // The units are compared whole, so "B" doesn't match "KB" and the order of the entries doesn't
    // matter.
    static constexpr std::array<std::pair<const char*, const char*>, 6> kWords{{
        {"PB", "petabytes"},
        {"TB", "terabytes"},
        {"GB", "gigabytes"},
        {"MB", "megabytes"},
        {"KB", "kilobytes"},
        {"B", "bytes"},
    }};
    // Read from the figure and its unit apart: the shown text holds them
    // with a no-break space.
    const ByteFormat::Parts figure = ByteFormat::parts(bytes);
    for (const auto& [unit, word] : kWords) {
        if (figure.unit == QLatin1String(unit))
            return figure.value + QLatin1Char(' ') + QLatin1String(word);
    }
    // A unit the table doesn't list is kept as it is, after a plain space, so the figure is never
    // lost.
    return figure.value + QLatin1Char(' ') + figure.unit;
}

QString locked(const QStringList& names)
{
    return stayedBecause(names, "locked");
}

QString protectedNow(const QStringList& names)
{
    return stayedBecause(names, "protected now");
}

QString changed(int moved, int changed)
{
    // The total is derived from the two counts, so they must not overlap: a copy counted as both
    // moved and changed would be added twice.
    const int all = moved + changed;
    // The noun follows the total and the last verb follows the changed count. With 0 moved and 1
    // changed this reads "0 of 1 copy moved. 1 changed since the scan and stayed where it is."
    return number(moved) + QStringLiteral(" of ") + number(all) + QLatin1Char(' ')
        + (all == 1 ? QStringLiteral("copy") : QStringLiteral("copies")) + QStringLiteral(" moved. ") + number(changed)
        + QStringLiteral(" changed since the scan and stayed where ")
        + (changed == 1 ? QStringLiteral("it is") : QStringLiteral("they are")) + QLatin1Char('.');
}

// The "10 s" is fixed text, so it must be changed together with the time the undo is really
// offered.
QString toast(std::int64_t bytes, int copies, int groups)
{
    return QStringLiteral("Moved ") + ByteFormat::string(double(bytes)) + QStringLiteral(" to Trash \u00B7 ")
        + counted(copies, "copy", "copies") + QStringLiteral(" from ") + counted(groups, "group", "groups")
        + QStringLiteral(" \u00B7 Undo available for 10 s \u00B7 Undo ") + KeyText::keys(QStringLiteral("Ctrl+Z"));
}

QString undo(const UndoCounts& counts)
{
    // Every reason must be in this sum. One left out would lower the total, and if it were the
    // only one, the short text would claim a full success.
    const int stayed = counts.placeTaken + counts.notInTrash + counts.notTheCopy + counts.folderGone + counts.failed;
    if (stayed <= 0)
        return QStringLiteral("Put back ") + counted(counts.back, "copy", "copies") + QLatin1Char('.');
    // With 3 back, 1 placeTaken and 1 folderGone this starts "Put back 3 of 5 copies." and two
    // sentences follow, one for each reason.
    QString text = QStringLiteral("Put back ") + number(counts.back) + QStringLiteral(" of ")
        + counted(counts.back + stayed, "copy", "copies") + QLatin1Char('.');
    // One sentence a reason, each with its own count.
    const auto reason = [&text](int n, const char* one, const char* many) {
        // Reasons with a count of 0 add nothing. Each text brings its own leading space after the
        // number.
        if (n > 0)
            text += QLatin1Char(' ') + number(n) + QLatin1String(n == 1 ? one : many);
    };
    // Both forms are the same because this wording fits one copy and several.
    reason(counts.placeTaken, " couldn't go back because a file with the same name is there now.",
           " couldn't go back because a file with the same name is there now.");
    reason(counts.notInTrash, " is no longer in the Trash.", " are no longer in the Trash.");
    reason(counts.notTheCopy, " couldn't go back because the item in the Trash is no longer the copy moved.",
           " couldn't go back because the items in the Trash are no longer the copies moved.");
    reason(counts.folderGone, " couldn't go back because its folder is gone.",
           " couldn't go back because their folders are gone.");
    reason(counts.failed, " couldn't go back because it couldn't be read or moved out of the Trash.",
           " couldn't go back because they couldn't be read or moved out of the Trash.");
    return text;
}

QString ruleName(const DuplicateKeepRule& rule)
{
    if (std::holds_alternative<DuplicateKeepRule::Newest>(rule.value))
        return QStringLiteral("Keep Newest");
    if (std::holds_alternative<DuplicateKeepRule::Oldest>(rule.value))
        return QStringLiteral("Keep Oldest");
    // The path is normalised before its last part is taken, and only that part is shown, so two
    // folders of the same name give the same text.
    if (const auto* folder = std::get_if<DuplicateKeepRule::Folder>(&rule.value))
        return QStringLiteral("Keep the Copy in ")
            + DuplicatesNaming::lastComponent(SpaceMapProtection::lexical(folder->path));
    return QStringLiteral("Keep Shortest Path");
}

QString icloud(int copies)
{
    // The singular is a sentence of its own because verb and pronouns change along with the noun.
    if (copies == 1)
        return QStringLiteral(
            "1 copy is in iCloud Drive. Moving it to the Trash removes it from your other devices too.");
    return number(copies)
        + QStringLiteral(
               " copies are in iCloud Drive. Moving them to the Trash removes them from your other devices too.");
}

QString cloneWarning(int copies, std::int64_t bytes)
{
    return number(copies) + QStringLiteral(" copy may be an APFS clone, so emptying the Trash may free less than ")
        + ByteFormat::string(double(bytes)) + QLatin1Char('.');
}

QString nothingIn(const QString& groupName)
{
    // The group's name goes in unchanged between the quotes, so a quote mark inside it is not
    // escaped.
    return QStringLiteral("Nothing in \"") + groupName
        + QStringLiteral("\" was moved, because the copy you kept changed or is missing. Rescan to check it again.");
}

QString keptOnDisconnectedDrive()
{
    return QStringLiteral("Skipped: the copy you're keeping is on a drive that isn't connected.");
}

QString keptNotFound()
{
    return QStringLiteral("Skipped: the copy you're keeping can't be found.");
}

QString leftInTrash(const QString& fileName)
{
    return QStringLiteral("\"") + fileName
        + QStringLiteral("\" stayed in the Trash: the copy you're keeping went while it moved, and it couldn't be put back.");
}

QString ejected(const QString& volumeName, int copies)
{
    // Expects at least one copy: 0 would take the plural sentence, since there is no empty result
    // here as there is for the lists of names.
    if (copies == 1)
        return QStringLiteral("1 copy on ") + volumeName
            + QStringLiteral(" was skipped because the drive isn't connected.");
    return number(copies) + QStringLiteral(" copies on ") + volumeName
        + QStringLiteral(" were skipped because the drive isn't connected.");
}

} // namespace DuplicatesCopy
