/*
 * Checks SystemJunkPlan by building small plans in memory and comparing their sums, ticks, clean
 * requests, user-facing texts and protections with literal expected values. The helpers feed each
 * other: item() or runtime() makes an entry, with() adds a protection, plan() wraps the categories
 * with a fixed home, and ticks() reads the selection back. No plan is shared between tests. Within
 * a test, toggles change the plan in place, so later expectations depend on the calls before them.
 * The last test checks conversions between enums and text instead of a plan.
 */
#include "junk/JunkWhitelist.h"
#include "junk/SystemJunkPlan.h"
#include "junk/SystemJunkSource.h"

#include "JunkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace JunkTestSupport;

using Item = SystemJunkPlan::Item;
using Protection = Item::Protection;
using State = SystemJunkPlan::SelectionState;

// An entry is ticked and safe unless the caller says otherwise. That holds for the Trash category
// too, so a Trash entry made here starts with a tick that the plan itself has to ignore.
Item item(const char* path, JunkCategory category, double bytes, bool selected = true,
          JunkSafety safety = JunkSafety::safe)
{
    Item result;
    result.path = s(path);
    result.category = category;
    result.bytes = bytes;
    result.isSelected = selected;
    result.safety = safety;
    result.removal = category == JunkCategory::trash ? JunkRemoval::trash() : JunkRemoval::engine();
    return result;
}

// The identifier doubles as the entry's path, which is why tests can toggle a runtime with
// toggleItem(s("RT-1")). Runtimes are risky and start ticked, so they also exercise the rules that
// treat risky entries apart from review ones.
Item runtime(const char* identifier, const char* name, double bytes, bool sizeKnown = true)
{
    Item result = item(identifier, JunkCategory::developer, bytes, true, JunkSafety::risky);
    result.name = s(name);
    result.sizeKnown = sizeKnown;
    result.removal = JunkRemoval::simulator(s(identifier));
    return result;
}

// Sets the protection and leaves the tick alone, so a test can build an entry that is both ticked
// and protected and check that the protection wins.
Item with(Item base, std::optional<Protection> protection)
{
    base.protection = protection;
    return base;
}

SystemJunkPlan plan(const QList<SystemJunkPlan::Category>& categories)
{
    SystemJunkPlan result;
    result.categories = categories;
    result.didScan = true;
    result.home = s("/Users/ann");
    return result;
}

// Returns a reference into the given plan, so that plan must outlive the result. A missing kind
// records a failure and yields an empty static category, which lets the test carry on without a
// dangling reference.
const SystemJunkPlan::Category& category(const SystemJunkPlan& p, JunkCategory kind)
{
    for (const SystemJunkPlan::Category& c : p.categories) {
        if (c.kind == kind)
            return c;
    }
    static const SystemJunkPlan::Category none;
    ADD_FAILURE() << "no category " << toString(kind).toStdString();
    return none;
}

// Flattens the ticks in item order, so one comparison covers a whole category, including the
// entries a toggle must leave alone.
QList<bool> ticks(const SystemJunkPlan::Category& c)
{
    QList<bool> result;
    for (const Item& i : c.items)
        result.append(i.isSelected);
    return result;
}

TEST(SystemJunkPlan, TheEmptyPlanHasNothingToDo)
{
    const SystemJunkPlan empty;
    EXPECT_FALSE(empty.didScan);
    EXPECT_TRUE(empty.items().isEmpty());
    EXPECT_EQ(empty.totalBytes() + empty.selectedBytes() + empty.reviewBytes(), 0);
    EXPECT_EQ(empty.selectedReviewCount() + empty.protectedCount(), 0);
    EXPECT_EQ(empty.confirmationMessage(), s("Nothing is selected."));
    EXPECT_FALSE(empty.runtimeDeletionWarning());
    EXPECT_FALSE(empty.runtimePrompt());
    EXPECT_EQ(empty.cleanRequest(), SystemJunkCleanRequest{});
    // The plan is empty, yet the row for "/a" still counts with its 5 bytes: a report row needs no
    // matching plan entry to be part of the figure.
    EXPECT_EQ(empty.successFigureBytes({{{s("/a"), 5, s("TRASHED"), s("OK")}}, {}, false}), 5);
}

// The sizes are chosen so that an entry wrongly added or left out shows up in the sum. Unknown
// sizes and entries with countsInTotal off are given large values for the same reason.
TEST(SystemJunkPlan, TotalsCountOnlyKnownSizesAndTheRightItems)
{
    Item unknown = item("/c/unknown", JunkCategory::userCaches, 1000);
    unknown.sizeKnown = false;
    Item countedUnder = item("/c/under", JunkCategory::userCaches, 2000);
    countedUnder.countsInTotal = false;
    Item reviewUnder = item("/i/under", JunkCategory::installers, 4000, false, JunkSafety::review);
    reviewUnder.countsInTotal = false;
    const SystemJunkPlan p = plan({
        {JunkCategory::userCaches,
         {item("/c/a", JunkCategory::userCaches, 10), item("/c/b", JunkCategory::userCaches, 20, false), unknown,
          countedUnder, with(item("/c/p", JunkCategory::userCaches, 40, false), Protection::whitelist)}},
        {JunkCategory::trash, {item("/t/x", JunkCategory::trash, 100)}}, // ticked only by construction
        {JunkCategory::installers,
         {item("/i/r", JunkCategory::installers, 300, true, JunkSafety::review), reviewUnder,
          item("/i/s", JunkCategory::installers, 500, false, JunkSafety::review)}},
        {JunkCategory::developer, {runtime("RT-1", "iOS 17", 700), runtime("RT-2", "iOS 16", 800, false)}},
    });
    // Ticks and protection do not matter for the total: the unticked 20 and the protected 40 are
    // in it. Left out are 1000 and 800 (size unknown) and 2000 and 4000 (countsInTotal off), which
    // leaves 1670.
    EXPECT_EQ(p.totalBytes(), 10 + 20 + 40 + 100 + 300 + 500 + 700);
    EXPECT_EQ(category(p, JunkCategory::userCaches).totalBytes(), 70);
    EXPECT_EQ(category(p, JunkCategory::trash).totalBytes(), 100);
    // The Trash entry's 100 is missing although its flag is set, as are the ticked entries of
    // unknown size and the one with countsInTotal off. That leaves 1010.
    EXPECT_EQ(p.selectedBytes(), 10 + 300 + 700);
    // Unlike the total, the review sum includes the 4000 of an entry with countsInTotal off. It
    // takes review and risky entries, ticked or not, but still skips the runtime of unknown size:
    // 5500 in all.
    EXPECT_EQ(p.reviewBytes(), 300 + 4000 + 500 + 700);
    // Only "/i/r" counts. The two ticked runtimes are risky rather than review, and the other
    // review entries are not ticked.
    EXPECT_EQ(p.selectedReviewCount(), 1);
    EXPECT_EQ(p.protectedCount(), 1);
    EXPECT_EQ(p.items().size(), 11);
    // items() joins the categories in plan order. The five cache entries take indexes 0 to 4, so
    // the Trash entry comes at 5.
    EXPECT_EQ(p.items().at(5).path, s("/t/x"));
}

TEST(SystemJunkPlan, TrashItemsNeverJoinACleanAndNeverTick)
{
    // The entry starts out ticked because item() ticks by default, so the next two checks show
    // that a stray tick adds no bytes and no path to the request.
    SystemJunkPlan p = plan({{JunkCategory::trash, {item("/t/x", JunkCategory::trash, 100)}}});
    EXPECT_EQ(p.selectedBytes(), 0);
    EXPECT_EQ(p.cleanRequest(), SystemJunkCleanRequest{});
    p.toggleItem(s("/t/x"));
    EXPECT_FALSE(p.categories.first().items.first().isSelected);
    EXPECT_EQ(p.selectionState(p.categories.first()), State::none);
    // A second toggle rules out a plain flip: whichever state the first one started from, one of
    // the two would have ended ticked.
    p.toggleItem(s("/t/x"));
    EXPECT_FALSE(p.categories.first().items.first().isSelected);
    // The tick is forced by hand because toggling cannot set it. Toggling the category must then
    // leave the entry unticked as well.
    p.categories.first().items.first().isSelected = true;
    p.toggleCategory(JunkCategory::trash);
    EXPECT_FALSE(p.categories.first().items.first().isSelected);
}

// After an emptying the Trash card keeps only what is still in the Trash;
// other categories never lose an item, even one under the same path.
TEST(SystemJunkPlan, DroppingEmptiedTrashEntriesTouchesTheTrashCategoryOnly)
{
    // "/t/a" is in both categories on purpose, so a drop that matched by path alone would also
    // remove the cache entry.
    const SystemJunkPlan before = plan({{JunkCategory::userCaches, {item("/t/a", JunkCategory::userCaches, 10)}},
                                        {JunkCategory::trash,
                                         {item("/t/a", JunkCategory::trash, 1), item("/t/b", JunkCategory::trash, 2)}}});
    struct Case {
        QStringList gone;
        bool dropped;
        QStringList trashLeft; // empty: no Trash card
    };
    // The cases are nothing gone, one entry gone along with a path the plan does not hold, and
    // every entry gone. The unknown path is ignored and does not affect the result.
    const Case cases[] = {
        {{}, false, {s("/t/a"), s("/t/b")}},
        {{s("/t/b"), s("/t/elsewhere")}, true, {s("/t/a")}},
        {{s("/t/a"), s("/t/b")}, true, {}},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy, since dropTrashEntries() changes the plan in place.
        SystemJunkPlan after = before;
        EXPECT_EQ(after.dropTrashEntries(c.gone), c.dropped) << c.gone.join(u',').toStdString();
        EXPECT_EQ(category(after, JunkCategory::userCaches), category(before, JunkCategory::userCaches));
        QStringList left;
        for (const SystemJunkPlan::Category& each : after.categories)
            if (each.kind == JunkCategory::trash)
                for (const Item& i : each.items)
                    left.append(i.path);
        EXPECT_EQ(left, c.trashLeft);
        // Once its last entry is dropped the Trash category is removed, not kept empty, so the
        // plan shrinks from two categories to one.
        EXPECT_EQ(after.categories.size(), c.trashLeft.isEmpty() ? 1 : 2);
    }
}

TEST(SystemJunkPlan, CleanRequestTakesTickedUnprotectedItemsOnceInPlanOrder)
{
    const SystemJunkPlan p = plan({
        {JunkCategory::userCaches,
         {item("/same", JunkCategory::userCaches, 1), item("/b", JunkCategory::userCaches, 1),
          item("/off", JunkCategory::userCaches, 1, false),
          with(item("/kept", JunkCategory::userCaches, 1), Protection::runningApp)}},
        {JunkCategory::userLogs, {item("/a", JunkCategory::userLogs, 1), item("/same", JunkCategory::userLogs, 1)}},
        {JunkCategory::developer, {runtime("RT-1", "iOS 17", 1), runtime("RT-1", "iOS 17 again", 1)}},
    });
    // "/same" is ticked in two categories but listed once, at its first position. "/off" is
    // unticked and "/kept" is ticked but protected, so neither appears. Runtimes go into a
    // separate list by identifier, where the repeated RT-1 also appears once.
    EXPECT_EQ(p.cleanRequest(),
              (SystemJunkCleanRequest{{s("/same"), s("/b"), s("/a")}, {s("RT-1")}}));
}

TEST(SystemJunkPlan, ConfirmationAndRuntimePromptTexts)
{
    SystemJunkPlan one = plan({
        {JunkCategory::userCaches, {item("/Users/ann/Library/Caches/x", JunkCategory::userCaches, 10)}},
        {JunkCategory::developer, {runtime("RT-1", "iOS 17.2", 7200000000)}},
    });
    // Sizes use decimal units, so 7200000000 bytes read as 7.2 GB. The number and unit are joined
    // by a no-break space, and an ordinary space there would fail the comparison.
    const QString warningOne = s("iOS 17.2 (7.2\u00a0GB) will be deleted permanently. The Trash cannot restore it. "
                                 "You can download it again from Xcode.");
    const QString trashOne = s("1 selected item will be moved to the Trash. You can put them back from Finder.");
    EXPECT_EQ(one.runtimeDeletionWarning(), warningOne);
    EXPECT_EQ(one.confirmationMessage(), trashOne + s(" ") + warningOne);
    const auto prompt = one.runtimePrompt();
    ASSERT_TRUE(prompt);
    // The same two sentences appear in both texts but in opposite order: the confirmation message
    // starts with the Trash, the prompt with the permanent deletion.
    EXPECT_EQ(*prompt, (SystemJunkRuntimePrompt{s("Delete simulator runtimes?"), warningOne + s(" ") + trashOne,
                                                s("Cancel"), s("Delete Runtimes and Move to Trash"), true, QString()}));

    // RT-2 has an empty name and no known size, so the text falls back to its identifier and says
    // "size unknown". RT-3 is ticked but protected, so it is not mentioned.
    SystemJunkPlan onlyRuntimes = plan({{JunkCategory::developer,
                                         {runtime("RT-1", "iOS 17", 1500), runtime("RT-2", "", 0, false),
                                          with(runtime("RT-3", "watchOS", 5), Protection::whitelist)}}});
    const QString warningTwo = s("iOS 17 (1.5\u00a0KB), RT-2 (size unknown) will be deleted permanently. The Trash "
                                 "cannot restore them. You can download them again from Xcode.");
    // With only runtimes ticked there is no sentence about the Trash, and the button title drops
    // that half too.
    EXPECT_EQ(onlyRuntimes.confirmationMessage(), warningTwo);
    EXPECT_EQ(onlyRuntimes.runtimePrompt()->message, warningTwo);
    EXPECT_EQ(onlyRuntimes.runtimePrompt()->destructiveTitle, s("Delete Runtimes"));

    // "/c" is risky, so it is one of the 3 selected items but not one of the 2 marked Review.
    SystemJunkPlan review = plan({{JunkCategory::installers,
                                   {item("/a", JunkCategory::installers, 1, true, JunkSafety::review),
                                    item("/b", JunkCategory::installers, 1, true, JunkSafety::review),
                                    item("/c", JunkCategory::installers, 1, true, JunkSafety::risky)}}});
    EXPECT_EQ(review.confirmationMessage(),
              s("3 selected items will be moved to the Trash. You can put them back from Finder. "
                "2 selected items are marked Review, such as backups or installers."));
    EXPECT_FALSE(review.runtimePrompt());
    // Unticking "/b" leaves one review entry, which switches the closing sentence to its singular
    // form.
    review.toggleItem(s("/b"));
    EXPECT_TRUE(review.confirmationMessage().endsWith(s(" 1 selected item is marked Review, such as backups or installers.")));
}

TEST(SystemJunkPlan, CategoryTickingSkipsProtectedAndRiskyItems)
{
    // The five flags tick, in order, three ordinary entries, one protected entry and one risky
    // entry. Only the first three should decide the category's state or change when it is toggled.
    const auto caches = [](QList<bool> selected) {
        QList<Item> items{item("/a", JunkCategory::userCaches, 3, selected[0]),
                          item("/b", JunkCategory::userCaches, 2, selected[1]),
                          item("/c", JunkCategory::userCaches, 1, selected[2]),
                          with(item("/p", JunkCategory::userCaches, 1, selected[3]), Protection::whitelist),
                          item("/r", JunkCategory::userCaches, 1, selected[4], JunkSafety::risky)};
        return plan({{JunkCategory::userCaches, items}});
    };

    SystemJunkPlan all = caches({true, true, true, false, true});
    EXPECT_EQ(all.selectionState(all.categories.first()), State::all);
    all.toggleCategory(JunkCategory::userCaches);
    // The risky entry keeps its tick when the category is cleared, and the state still reads none
    // because that entry is not looked at.
    EXPECT_EQ(ticks(all.categories.first()), (QList<bool>{false, false, false, false, true}));
    EXPECT_EQ(all.selectionState(all.categories.first()), State::none);

    SystemJunkPlan some = caches({false, true, false, true, false});
    EXPECT_EQ(some.selectionState(some.categories.first()), State::some);
    // A partly ticked category fills up rather than clearing. The protected entry keeps the tick
    // it had and the risky one stays off.
    some.toggleCategory(JunkCategory::userCaches);
    EXPECT_EQ(ticks(some.categories.first()), (QList<bool>{true, true, true, true, false}));
    EXPECT_EQ(some.selectionState(some.categories.first()), State::all);

    SystemJunkPlan none = caches({false, false, false, false, false});
    none.toggleCategory(JunkCategory::userCaches);
    EXPECT_EQ(ticks(none.categories.first()), (QList<bool>{true, true, true, false, false}));

    // Only protected and risky items: nothing to tick.
    SystemJunkPlan unticked = plan({{JunkCategory::developer,
                                     {with(item("/p", JunkCategory::developer, 1, true), Protection::runningApp),
                                      item("/r", JunkCategory::developer, 1, false, JunkSafety::risky)}}});
    const SystemJunkPlan before = unticked;
    EXPECT_EQ(unticked.selectionState(unticked.categories.first()), State::none);
    unticked.toggleCategory(JunkCategory::developer);
    unticked.toggleCategory(JunkCategory::systemLogs); // not in the plan
    // Neither call may change anything: the first category has no entry it could tick, and the
    // second kind is absent, which must not add a category.
    EXPECT_EQ(unticked, before);
}

// A single toggle reaches risky entries, unlike a category toggle, so RT-1 goes from ticked to
// unticked here. Protection still blocks it.
TEST(SystemJunkPlan, ItemTickingFlipsAllButProtectedItems)
{
    SystemJunkPlan p = plan({{JunkCategory::developer,
                              {item("/a", JunkCategory::developer, 1, false),
                               with(item("/p", JunkCategory::developer, 1, false), Protection::whitelist),
                               runtime("RT-1", "iOS", 1)}}});
    p.toggleItem(s("/a"));
    p.toggleItem(s("/p"));
    p.toggleItem(s("RT-1"));
    EXPECT_EQ(ticks(p.categories.first()), (QList<bool>{true, false, false}));
    const SystemJunkPlan before = p;
    p.toggleItem(s("/missing"));
    // Paths are matched as exact text. The trailing slash makes this a different path from "/a",
    // so nothing flips.
    p.toggleItem(s("/a/"));
    EXPECT_EQ(p, before);
}

TEST(SystemJunkPlan, ReapplyingTheSkipListMovesOnlyWhitelistProtections)
{
    const QString home = s("/Users/ann");
    SystemJunkPlan p = plan({{JunkCategory::userCaches,
                              {with(item("/Users/ann/Library/Caches/old", JunkCategory::userCaches, 1, false),
                                    Protection::whitelist),
                               with(item("/Users/ann/Library/Caches/app", JunkCategory::userCaches, 1, false),
                                    Protection::runningApp),
                               with(item("/Users/ann/Library/Caches/busy", JunkCategory::userCaches, 1, false),
                                    Protection::runningApp),
                               item("/Users/ann/Library/Caches/new/inner", JunkCategory::userCaches, 1, true),
                               item("/Users/ann/Library/Caches/newer", JunkCategory::userCaches, 1, true)}}});
    // The rules cover "new" and "busy" after "~" is replaced by the home and the trailing "# mine"
    // is dropped.
    p.reapplyWhitelist(JunkWhitelist::parse(s("~/Library/Caches/new\n~/Library/Caches/busy # mine\n"), home));
    const QList<Item>& items = p.categories.first().items;
    EXPECT_EQ(items[0].protection, std::nullopt);
    // Losing its protection does not tick the entry again; the user has to choose it.
    EXPECT_FALSE(items[0].isSelected);
    EXPECT_EQ(items[1].protection, Protection::runningApp);
    // A matching rule replaces the running-app protection on "busy", while "app", which no rule
    // covers, keeps its own.
    EXPECT_EQ(items[2].protection, Protection::whitelist);
    EXPECT_EQ(items[3].protection, Protection::whitelist);
    EXPECT_FALSE(items[3].isSelected);
    // "newer" shares the rule's leading text but is not below the folder "new", so it stays
    // unprotected and ticked.
    EXPECT_EQ(items[4].protection, std::nullopt);
    EXPECT_TRUE(items[4].isSelected);
    EXPECT_EQ(p.protectedCount(), 3);
}

TEST(SystemJunkPlan, SuccessFigureLeavesOutItemsAlreadyInTheTrash)
{
    const SystemJunkPlan p = plan({{JunkCategory::userCaches, {item("/c", JunkCategory::userCaches, 1)}},
                                   {JunkCategory::trash, {item("/Users/ann/.Trash/x", JunkCategory::trash, 1)}}});
    SystemJunkCleanReport report;
    report.rows = {{s("/c"), 100, s("TRASHED"), s("OK")},
                   {s("/Users/ann/.Trash/x"), 1000, s("TRASHED"), s("OK")},
                   {s("/d"), 10000, s("TRASHED"), s("FAILED")},
                   {s("/e"), 100000, s("VANISHED"), s("VANISHED")},
                   {s("RT-1"), 20, s("REMOVED"), s("OK")}};
    // Each row has a distinct size, so the sum shows which rows were taken: 100 and 20. The entry
    // that was already in the Trash is left out, as are the failed and vanished rows.
    EXPECT_EQ(p.successFigureBytes(report), 120);
}

TEST(SystemJunkPlan, TitlesFallBackToTheLastPathComponent)
{
    struct Case {
        const char* path;
        std::optional<QString> name;
        const char* title;
    };
    // An empty name counts as no name, and a trailing slash is ignored when taking the last
    // component. An identifier without a slash is shown whole, and "/" has no last component, so
    // it stands for itself.
    for (const Case& c : {Case{"/Users/ann/Library/Caches/Foo", std::nullopt, "Foo"},
                          Case{"/Users/ann/Library/Caches/Foo/", s(""), "Foo"},
                          Case{"/Users/ann/Library/Caches/Foo", s("Foo Cache"), "Foo Cache"},
                          Case{"simulator-runtime:RT-1", std::nullopt, "simulator-runtime:RT-1"},
                          Case{"/", std::nullopt, "/"}}) {
        Item i;
        i.path = s(c.path);
        i.name = c.name;
        EXPECT_EQ(i.title(), s(c.title)) << c.path;
    }
}

TEST(SystemJunkVocabulary, PersistedTextsAreTheCaseNames)
{
    for (auto safety : {JunkSafety::safe, JunkSafety::review, JunkSafety::risky})
        EXPECT_EQ(junkSafetyFromString(toString(safety)), safety);
    for (auto source : {SystemJunkSource::engine, SystemJunkSource::installer, SystemJunkSource::artifact,
                        SystemJunkSource::native, SystemJunkSource::simulator})
        EXPECT_EQ(systemJunkSourceFromString(toString(source)), source);
    EXPECT_EQ(toString(Protection::runningApp), s("runningApp"));
    EXPECT_EQ(junkProtectionFromString(s("whitelist")), Protection::whitelist);
    // The lookup is case-sensitive, and unknown or null text gives an empty optional instead of a
    // default value.
    EXPECT_FALSE(junkSafetyFromString(s("Safe")));
    EXPECT_FALSE(systemJunkSourceFromString(QString()));
}

} // namespace
