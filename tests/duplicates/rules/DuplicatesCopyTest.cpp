/*
 * Holds the texts shown or spoken for duplicates to their exact wording: sizes, status sentences,
 * rule titles, group names and folder lines. Rows pair an input or a finished text with the full
 * expected string, so a changed plural, separator or space fails here. Some of these sentences
 * appear again as banner lines in the plan's tests, and new wording has to be carried over there
 * too. Names and folder lines are worked out from the paths of a group's copies.
 */
#include "DuplicatesTestSupport.h"

#include "duplicates/rules/DuplicatesCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"

#include <gtest/gtest.h>

#include <limits>

using namespace DuplicatesTestSupport;
namespace C = DuplicatesCopy;
namespace N = DuplicatesNaming;

// Units step by 1000. Below that the number is whole, and from kilobytes up it has one decimal
// even when that is zero, as in "3.0 terabytes". The unit is chosen by magnitude: -1500 becomes
// "-1.5 kilobytes", where comparing the signed value with 1000 would have left it in bytes.
TEST(DuplicatesCopySpoken, UnitsWrittenOut)
{
    const struct {
        double bytes;
        const char* spoken;
    } table[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1500, "1.5 kilobytes"},
        {2.5e6, "2.5 megabytes"},
        {1.5e9, "1.5 gigabytes"},
        {3e12, "3.0 terabytes"},
        {4.2e15, "4.2 petabytes"},
        {-1500, "-1.5 kilobytes"},
    };
    // QLatin1String is enough because these texts are plain ASCII. Tables with characters beyond
    // ASCII use s(), since Latin-1 would read each byte of a UTF-8 sequence as a character of its
    // own.
    for (const auto& row : table)
        EXPECT_EQ(C::spoken(row.bytes), QLatin1String(row.spoken)) << row.bytes;
}

// Totals are sums of the counts passed in: changed(3, 2) speaks of 5 copies, and the longest undo
// row adds 2, 1, 1, 2, 1 and 2 to get 9. "Copy" or "copies" follows that total, while "it is" or
// "they are" follows the count of its own sentence, so changed(1, 1) mixes "2 copies" with "it
// is". A cause with a count of zero gets no sentence, and an empty list of names gives an empty
// text.
TEST(DuplicatesCopyTexts, CountsAndTheirSingulars)
{
    const struct {
        // The texts are produced while the table is being built, so the loop only compares. Rows
        // have no name; a failure is recognised by the two strings it prints.
        QString text;
        const char* expected;
    } table[] = {
        {C::locked({"a"}), "a is locked, so it stayed where it is."},
        {C::locked({"a", "b", "c"}), "a and b and c are locked, so they stayed where they are."},
        {C::locked({}), ""},
        {C::changed(3, 2), "3 of 5 copies moved. 2 changed since the scan and stayed where they are."},
        {C::changed(0, 1), "0 of 1 copy moved. 1 changed since the scan and stayed where it is."},
        {C::changed(1, 1), "1 of 2 copies moved. 1 changed since the scan and stayed where it is."},
        {C::toast(1'500'000, 1, 1),
         "Moved 1.5\u00a0MB to Trash \u00b7 1 copy from 1 group \u00b7 Undo available for 10 s \u00b7 Undo Ctrl+Z"},
        {C::toast(999, 3, 2),
         "Moved 999\u00a0B to Trash \u00b7 3 copies from 2 groups \u00b7 Undo available for 10 s \u00b7 Undo Ctrl+Z"},
        {C::protectedNow({"a"}), "a is protected now, so it stayed where it is."},
        {C::protectedNow({"a", "b"}), "a and b are protected now, so they stayed where they are."},
        {C::protectedNow({}), ""},
        {C::undo({.back = 1}), "Put back 1 copy."},
        {C::undo({.back = 3}), "Put back 3 copies."},
        {C::undo({.back = 0}), "Put back 0 copies."},
        // The singular "1 copy" follows the total alone.
        {C::undo({.back = 1, .placeTaken = 1}),
         "Put back 1 of 2 copies. 1 couldn't go back because a file with the same name is there now."},
        {C::undo({.placeTaken = 1}), "Put back 0 of 1 copy. 1 couldn't go back because a file with the same name is there now."},
        // A copy the Trash no longer holds is said apart from a taken place.
        {C::undo({.notInTrash = 1}), "Put back 0 of 1 copy. 1 is no longer in the Trash."},
        {C::undo({.back = 1, .placeTaken = 2, .notInTrash = 2}),
         "Put back 1 of 5 copies. 2 couldn't go back because a file with the same name is there now. 2 are no longer "
         "in the Trash."},
        // Each cause in its own words, in one order.
        {C::undo({.notTheCopy = 1}),
         "Put back 0 of 1 copy. 1 couldn't go back because the item in the Trash is no longer the copy moved."},
        {C::undo({.folderGone = 2}), "Put back 0 of 2 copies. 2 couldn't go back because their folders are gone."},
        {C::undo({.back = 2, .placeTaken = 1, .notInTrash = 1, .notTheCopy = 2, .folderGone = 1, .failed = 2}),
         "Put back 2 of 9 copies. 1 couldn't go back because a file with the same name is there now. 1 is no longer "
         "in the Trash. 2 couldn't go back because the items in the Trash are no longer the copies moved. 1 couldn't "
         "go back because its folder is gone. 2 couldn't go back because they couldn't be read or moved out of the "
         "Trash."},
        {C::undo({.failed = 1}),
         "Put back 0 of 1 copy. 1 couldn't go back because it couldn't be read or moved out of the Trash."},
        {C::icloud(1), "1 copy is in iCloud Drive. Moving it to the Trash removes it from your other devices too."},
        {C::icloud(4), "4 copies are in iCloud Drive. Moving them to the Trash removes them from your other devices too."},
        {C::cloneWarning(1, 2'000'000),
         "1 copy may be an APFS clone, so emptying the Trash may free less than 2.0\u00a0MB."},
        {C::cloneWarning(3, 500), "3 copy may be an APFS clone, so emptying the Trash may free less than 500\u00a0B."},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.text, s(row.expected));
}

// The folder is cleaned before its last component is taken: "/Users/Ann/Docs/old/.." resolves to
// "/Users/Ann/Docs" and shows "Docs", where the raw text would have given "..". The root has no
// component to show and appears as "/".
TEST(DuplicatesCopyRuleName, NamesAndTheFolderAsShown)
{
    const struct {
        DuplicateKeepRule rule;
        const char* expected;
    } table[] = {
        {DuplicateKeepRule::newest(), "Keep Newest"},
        {DuplicateKeepRule::oldest(), "Keep Oldest"},
        {DuplicateKeepRule::shortestPath(), "Keep Shortest Path"},
        {DuplicateKeepRule::folder("/Users/Ann/Docs"), "Keep the Copy in Docs"},
        {DuplicateKeepRule::folder("/Users/Ann/Docs//"), "Keep the Copy in Docs"},
        {DuplicateKeepRule::folder("/Users/Ann/Docs/old/.."), "Keep the Copy in Docs"},
        {DuplicateKeepRule::folder(s("/Volumes/Caf\u00e9 Photos")), "Keep the Copy in Caf\u00e9 Photos"},
        {DuplicateKeepRule::folder("/"), "Keep the Copy in /"},
    };
    for (const auto& row : table)
        EXPECT_EQ(C::ruleName(row.rule), s(row.expected));
}

// Whole paths are compared and only then is the name cut off, so a folder can decide: "/A/y" comes
// before "/a/x" because "A" sorts before "a", and the group is called "y" although "x" is the
// smaller file name.
TEST(DuplicatesNaming, GroupNameIsTheLastComponentOfTheSmallestPath)
{
    // In the row beyond the basic plane, the emoji's first UTF-16 unit is D83D, which is below
    // FF21, so a plain QString comparison would pick "disk". By scalar value 1F4BE is above FF21,
    // and "wide" wins.
    const struct {
        const char* name;
        QStringList paths;
        QString expected;
    } table[] = {
        {"smallest by text", {"/b/zeta.txt", "/a/alpha.txt", "/c/beta.txt"}, "alpha.txt"},
        {"upper case sorts first", {"/a/x", "/A/y"}, "y"},
        // Composed "é" (C3 A9) sorts after "f"; the decomposed spelling sorts
        // the same way, though its UTF-16 form starts with a plain "e".
        {"decomposed sorts as composed", {s("/e\u0301/one"), "/f/two"}, "two"},
        // U+FF21 sorts before an emoji by scalar value, after it by UTF-16 unit.
        {"scalar order beyond the basic plane", {s("/\U0001F4BE/disk"), s("/\uFF21/wide")}, "wide"},
        {"one copy", {"/only/file"}, "file"},
        {"no copies", {}, ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(N::name(groupOf("g", row.paths)), row.expected) << row.name;
}

// Each copy gives the name of the folder directly above it, and a name already listed is left out,
// even when it belongs to a different folder: "/a/x" and "/b/x" together give one "x". Names are
// compared in one Unicode form but with case kept. A bare file name gives nothing, while a file in
// the root gives "/".
TEST(DuplicatesNaming, FolderLineListsEachHoldingFolderOnce)
{
    const struct {
        const char* name;
        QStringList paths;
        QString expected;
    } table[] = {
        {"repeated folder name", {"/a/x/f", "/b/x/f", "/c/y/f"}, s("x \u00b7 y")},
        {"member order", {"/c/y/f", "/a/x/f"}, s("y \u00b7 x")},
        {"one Unicode form counts once", {s("/a/Caf\u00e9/f"), s("/b/Cafe\u0301/f")}, s("Caf\u00e9")},
        {"other case is another name", {"/a/Docs/f", "/b/docs/f"}, s("Docs \u00b7 docs")},
        {"bare names hold no folder", {"f", "/a/g/f"}, "g"},
        {"the root", {"/f", "/a/f"}, s("/ \u00b7 a")},
        {"no copies", {}, ""},
    };
    // Not sorted before the comparison, because the order of the members is part of the line.
    for (const auto& row : table)
        EXPECT_EQ(N::folders(groupOf("g", row.paths)), row.expected) << row.name;
}

// Slashes at the end don't count, so "/a//b//" gives "b". A path made of slashes alone gives "/"
// instead of an empty name; the empty path stays empty.
TEST(DuplicatesNaming, LastComponent)
{
    const struct {
        const char* path;
        const char* expected;
    } table[] = {
        {"/a/b/report.pdf", "report.pdf"}, {"/a/b/", "b"}, {"/a//b//", "b"}, {"/", "/"},
        {"//", "/"},                       {"name", "name"}, {"", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(N::lastComponent(QLatin1String(row.path)), QLatin1String(row.expected)) << row.path;
}
