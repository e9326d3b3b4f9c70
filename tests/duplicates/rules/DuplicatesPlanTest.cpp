/*
 * Checks how groups, ticks and re-checked states become a plan, and how the plan words its banner.
 * A group whose kept copies can't be relied on is blocked with one line; otherwise each ticked
 * copy is routed by its own state to the items to move or to the changed, locked or ejected ones.
 * Expected plans are written by hand and compared whole, so a copy in the wrong list, or in two,
 * fails. The banner takes the number of copies moved from its caller and turns the other lists
 * into lines.
 */
#include "DuplicatesTestSupport.h"

#include "duplicates/rules/DuplicatesPlan.h"

#include <gtest/gtest.h>

using namespace DuplicatesTestSupport;
using S = DuplicateMemberState;
using Item = DuplicatesPlan::Item;

namespace {

// Volumes by the first folder of the path.
QString volumeOf(const QString& path)
{
    // The leading slash makes field 0 empty, so field 1 is the first folder: "/Backup/1/x" gives
    // "Backup".
    return path.section(QLatin1Char('/'), 1, 1);
}

DuplicatesPlan make(const QList<DuplicateGroup>& groups, const QSet<QString>& ticked, const QHash<QString, S>& states)
{
    return DuplicatesPlan::make(groups, ticked, states, volumeOf);
}

// Expected when a kept copy has changed or when no copy is kept. The quoted name is the group's,
// so this text fits the photos group alone.
const QString kNothingInPhotos = QStringLiteral(
    "Nothing in \"photo.jpg\" was moved, because the copy you kept changed or is missing. Rescan to check it again.");
// Expected when a kept copy is missing or has no state. Unlike the text above it names no group.
const QString kCantBeFound = QStringLiteral("Skipped: the copy you're keeping can't be found.");
const QString kKeptDisconnected =
    QStringLiteral("Skipped: the copy you're keeping is on a drive that isn't connected.");

} // namespace

// Every kept copy has to be fine, not just the one an item would name: with "b" ticked and "z"
// unchanged, a missing "a" still blocks the group. A locked kept copy is no obstacle, since it is
// there and isn't going to move.
TEST(DuplicatesPlanMake, RoutesEachTickedCopyOrBlocksItsGroup)
{
    // Member order is not path order: the group's name comes from its
    // smallest path, the kept copy from member order.
    const DuplicateGroup photos = groupOf("p", {"/Home/z/photo.jpg", "/Home/b/photo.jpg", "/Home/a/photo.jpg"});
    // In member order, which decides the kept copy an item names: "z" when "b" is ticked, but "b"
    // when "z" itself is ticked.
    const QString z = "/Home/z/photo.jpg", b = "/Home/b/photo.jpg", a = "/Home/a/photo.jpg";
    const struct {
        const char* name;
        QSet<QString> ticked;
        // A copy left out here has no known state. If it is kept, the group is blocked; if it is
        // ticked, it is listed as changed, as "a" is in the last row.
        QHash<QString, S> states;
        // Filled by position: items, blocked, changed, locked. Lists left off the end are empty,
        // so the rows depend on that field order.
        DuplicatesPlan expected;
    } table[] = {
        {"nothing ticked", {"/elsewhere"}, {{z, S::unchanged}}, {}},
        {"every copy ticked, all unchanged",
         {z, b, a},
         {{z, S::unchanged}, {b, S::unchanged}, {a, S::unchanged}},
         {{}, {kNothingInPhotos}}},
        {"one ticked unchanged, kept unchanged and missing",
         {b},
         {{z, S::unchanged}, {b, S::unchanged}, {a, S::missing}},
         {{}, {kCantBeFound}}},
        {"kept copy without a state", {b}, {{z, S::unchanged}, {b, S::unchanged}}, {{}, {kCantBeFound}}},
        {"kept copy changed", {b}, {{z, S::changed}, {b, S::unchanged}, {a, S::missing}}, {{}, {kNothingInPhotos}}},
        {"kept copy ejected", {b, a}, {{z, S::ejected}, {b, S::unchanged}, {a, S::unchanged}},
         {{}, {kKeptDisconnected}}},
        {"one ticked locked, one unchanged",
         {b, a},
         {{z, S::unchanged}, {b, S::locked}, {a, S::unchanged}},
         {{Item{copy(a), z, "p"}}, {}, {}, {"photo.jpg"}}},
        {"kept copy locked still stays",
         {b},
         {{z, S::locked}, {b, S::unchanged}, {a, S::unchanged}},
         {{Item{copy(b), z, "p"}}}},
        {"every copy ticked, states mixed",
         {z, b, a},
         {{z, S::changed}, {b, S::missing}},
         {{}, {kNothingInPhotos}}},
        {"first kept copy in member order",
         {z},
         {{z, S::unchanged}, {b, S::unchanged}, {a, S::unchanged}},
         {{Item{copy(z), b, "p"}}}},
        {"ticked changed and unchecked, kept fine",
         {z, a},
         {{z, S::changed}, {b, S::unchanged}},
         {{}, {}, {z, a}}},
    };
    for (const auto& row : table)
        EXPECT_EQ(make({photos}, row.ticked, row.states), row.expected) << row.name;
}

// An ejected copy that is ticked is only skipped, where an ejected kept copy would block its
// group. So "g1" still moves "/Home/1/move" although its two copies on Backup can't be reached.
// "g3" has every copy ticked and is blocked.
TEST(DuplicatesPlanMake, KeepsGroupOrderAndCountsDisconnectedCopiesPerVolume)
{
    const QList<DuplicateGroup> groups{
        groupOf("g1", {"/Home/1/keep", "/Backup/1/x", "/Backup/1/y", "/Home/1/move"}),
        groupOf("g2", {"/Home/2/keep", "/Home/2/move", "/Other/2/x"}),
        groupOf("g3", {"/Home/3/report.pdf", "/Home/3/b"}),
    };
    const QSet<QString> ticked{"/Backup/1/x", "/Backup/1/y", "/Home/1/move", "/Home/2/move", "/Other/2/x",
                               "/Home/3/report.pdf", "/Home/3/b"};
    const QHash<QString, S> states{{"/Home/1/keep", S::unchanged}, {"/Backup/1/x", S::ejected},
                                   {"/Backup/1/y", S::ejected},   {"/Home/1/move", S::unchanged},
                                   {"/Home/2/keep", S::unchanged}, {"/Home/2/move", S::unchanged},
                                   {"/Other/2/x", S::ejected},    {"/Home/3/report.pdf", S::unchanged},
                                   {"/Home/3/b", S::unchanged}};
    const DuplicatesPlan plan = make(groups, ticked, states);
    DuplicatesPlan expected;
    expected.items = {Item{copy("/Home/1/move"), "/Home/1/keep", "g1"},
                      Item{copy("/Home/2/move"), "/Home/2/keep", "g2"}};
    // The group is called "b" because "/Home/3/b" sorts before "/Home/3/report.pdf", although it
    // is listed second.
    expected.blocked = {QStringLiteral("Nothing in \"b\" was moved, because the copy you kept changed or is "
                                       "missing. Rescan to check it again.")};
    // Counted by volume across groups; Home is absent because none of its copies is ejected.
    expected.ejected = {{"Backup", 2}, {"Other", 1}};
    EXPECT_EQ(plan, expected);
    // Two copies moved, but no line says so: the "of" sentence appears only when the plan has
    // changed copies.
    EXPECT_EQ(plan.banner(2),
              QStringLiteral("Nothing in \"b\" was moved, because the copy you kept changed or is missing. Rescan "
                             "to check it again.\n"
                             "2 copies on Backup were skipped because the drive isn't connected.\n"
                             "1 copy on Other was skipped because the drive isn't connected."));
}

TEST(DuplicatesPlanBanner, LinesInTheirFixedOrder)
{
    DuplicatesPlan onlyChanged;
    onlyChanged.changed = {"/a", "/b"};
    EXPECT_EQ(onlyChanged.banner(3), "3 of 5 copies moved. 2 changed since the scan and stayed where they are.");

    // An empty plan gives an empty banner, whatever number is passed in.
    EXPECT_EQ(DuplicatesPlan().banner(4), QString());

    // The lists are filled in another order than they are shown in, so the expected order must
    // come from banner() itself: blocked, locked, ejected by volume name, changed.
    DuplicatesPlan all;
    all.changed = {"/c"};
    // Text order is scalar order of the composed names: "E" with a combining
    // accent sorts as "É" (after "Z"), and a name outside the basic plane
    // after one in its upper end, unlike UTF-16 order.
    all.ejected = {{s("E\u0301lan"), 1}, {"Zed", 3}, {"Backup", 2}, {s("\U0001F4BE Disk"), 1},
                   {s("\uFF21rchive"), 1}};
    all.locked = {"a", "b"};
    all.blocked = {kCantBeFound, kKeptDisconnected};
    // This item must not affect the text. The last line says "0 of 1 copy", where the 1 is the
    // changed copy plus none moved; counting the planned item would make it 2.
    all.items = {Item{copy("/m"), "/k", "g"}};
    EXPECT_EQ(all.banner(0), QStringList({kCantBeFound, kKeptDisconnected,
                                          "a and b are locked, so they stayed where they are.",
                                          "2 copies on Backup were skipped because the drive isn't connected.",
                                          "3 copies on Zed were skipped because the drive isn't connected.",
                                          s("1 copy on E\u0301lan was skipped because the drive isn't connected."),
                                          s("1 copy on \uFF21rchive was skipped because the drive isn't connected."),
                                          s("1 copy on \U0001F4BE Disk was skipped because the drive isn't connected."),
                                          "0 of 1 copy moved. 1 changed since the scan and stayed where it is."})
                                 .join('\n'));
}
