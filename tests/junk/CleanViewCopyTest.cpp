/*
 * Checks the texts, symbols and tones of the Clean view, using plan values built by hand, with no
 * store and no files. The item helper supplies the rows, tables cover the cases where one rule
 * must win over another, and the last test checks the readout that gathers the texts together.
 * Some expected Trash texts are taken from TrashEmptyCopy, so those cases check which text is
 * chosen and not its wording. Amounts are decimal, with a no-break space before the unit.
 */
#include "JunkTestSupport.h"

#include "junk/CleanViewCopy.h"
#include "system/trash/TrashEmptyCopy.h"

namespace {

using JunkTestSupport::s;
using Item = SystemJunkPlan::Item;

// The size becomes part of the path, so items of different sizes get different paths (5 gives
// "x5") and items of equal size share one. The folder stays the same whatever the category. Fields
// not set here, such as count and sizeKnown, keep their defaults until a test changes them.
Item item(JunkCategory category, double bytes, JunkSafety safety = JunkSafety::safe,
          std::optional<Item::Protection> protection = std::nullopt, bool selected = true)
{
    Item it;
    it.path = s("/Users/ann/Library/Caches/x") + QString::number(bytes);
    it.category = category;
    it.bytes = bytes;
    it.safety = safety;
    it.protection = protection;
    it.isSelected = selected;
    return it;
}

// User and app caches share one symbol, as do the two kinds of logs, so the title alone tells
// those rows apart.
TEST(CleanViewCopy, CategoryVocabulary)
{
    const QList<std::tuple<JunkCategory, const char*, const char*>> table = {
        {JunkCategory::userCaches, "User Caches", "sparkles"},
        {JunkCategory::appCaches, "App Caches", "sparkles"},
        {JunkCategory::systemCaches, "System Caches", "gearshape"},
        {JunkCategory::userLogs, "User Logs", "doc.text"},
        {JunkCategory::systemLogs, "System Logs", "doc.text"},
        {JunkCategory::trash, "Trash", "trash"},
        {JunkCategory::developer, "Developer Junk", "hammer"},
        {JunkCategory::installers, "Installers", "arrow.down.circle"},
        {JunkCategory::deviceBackups, "Device Backups", "iphone"},
    };
    for (const auto& [kind, title, symbol] : table) {
        EXPECT_EQ(CleanViewCopy::categoryTitle(kind), s(title));
        EXPECT_EQ(CleanViewCopy::categorySymbol(kind), s(symbol));
    }
}

TEST(CleanViewCopy, StatusLabelsAndTonesFirstRuleWins)
{
    using P = Item::Protection;
    // The rows follow the order of the rules: category first, then protection, then safety. The
    // first item is risky and whitelisted as well, yet reads "Already in Trash"; the third is
    // risky, yet its protection makes it "Protected". Reordering the rules would change these
    // rows.
    const QList<std::tuple<Item, const char*, PillTone>> table = {
        {item(JunkCategory::trash, 1, JunkSafety::risky, P::whitelist), "Already in Trash", PillTone::muted},
        {item(JunkCategory::userCaches, 1, JunkSafety::safe, P::runningApp), "Running", PillTone::info},
        {item(JunkCategory::userCaches, 1, JunkSafety::risky, P::whitelist), "Protected", PillTone::muted},
        {item(JunkCategory::userCaches, 1, JunkSafety::safe), "Safe", PillTone::ok},
        {item(JunkCategory::developer, 1, JunkSafety::review), "Review", PillTone::warn},
        {item(JunkCategory::deviceBackups, 1, JunkSafety::risky), "Risky", PillTone::bad},
    };
    for (const auto& [it, label, tone] : table) {
        EXPECT_EQ(CleanViewCopy::statusLabel(it), s(label));
        // The label is printed on failure because the loop would not otherwise say which row
        // broke.
        EXPECT_EQ(CleanViewCopy::statusTone(it), tone) << label;
    }
}

TEST(CleanViewCopy, RowTexts)
{
    EXPECT_EQ(CleanViewCopy::pathLine(s("/Users/ann/Library/Caches/a"), s("/Users/ann")), s("~/Library/Caches/a"));
    // Outside the home, the path stays whole; only the home's own prefix is shortened.
    EXPECT_EQ(CleanViewCopy::pathLine(s("/Library/Caches/a"), s("/Users/ann")), s("/Library/Caches/a"));
    EXPECT_EQ(CleanViewCopy::lastUsedText(std::nullopt, QDateTime::currentDateTimeUtc()), s("\u2014"));
    // A file the clock has not caught up with reads as just used.
    const QDateTime now = QDateTime::currentDateTime();
    // The date lies 1.5 seconds ahead and is given in UTC against a local now, so the instants
    // must be compared, not the clock readings. A negative age is raised to one second, and so is
    // an age of zero.
    EXPECT_EQ(CleanViewCopy::lastUsedText(now.addMSecs(1500).toUTC(), now), s("1\u00a0sec. ago"));
    EXPECT_EQ(CleanViewCopy::lastUsedText(now, now), s("1\u00a0sec. ago"));
    // 7200 seconds are two hours of 3600.
    EXPECT_EQ(CleanViewCopy::lastUsedText(now.addSecs(-7200), now), s("2\u00a0hr. ago"));
    Item unknown = item(JunkCategory::userCaches, 5);
    // The item still carries 5 bytes; the flag alone turns the text into a dash, so a guess is
    // never shown as a size.
    unknown.sizeKnown = false;
    EXPECT_EQ(CleanViewCopy::sizeText(unknown), s("\u2014"));
    Item installer = item(JunkCategory::installers, 5);
    EXPECT_EQ(CleanViewCopy::sourceLine(installer), QString());
    installer.sourceHost = s("example.com");
    EXPECT_EQ(CleanViewCopy::sourceLine(installer), s("from example.com"));
    // A host is shown for installers only, so the same host on a cache gives an empty line.
    Item cache = item(JunkCategory::userCaches, 5);
    cache.sourceHost = s("example.com");
    EXPECT_EQ(CleanViewCopy::sourceLine(cache), QString());

    SystemJunkPlan::Category category{JunkCategory::userCaches, {item(JunkCategory::userCaches, 1)}};
    // The two numbers have different sources: paths is the number of items in the category, here
    // 1, and items comes from each item's own count, here 41.
    category.items[0].count = 41;
    EXPECT_EQ(CleanViewCopy::countLine(category), s("1 paths \u00B7 41 items"));
}

TEST(CleanViewCopy, RelativeSizesAgainstTheLargestCategory)
{
    SystemJunkPlan plan;
    plan.categories = {{JunkCategory::userCaches, {item(JunkCategory::userCaches, 4e9)}},
                       {JunkCategory::userLogs, {item(JunkCategory::userLogs, 1e9)}},
                       {JunkCategory::developer, {item(JunkCategory::developer, 7)}}};
    // The 7 bytes remain set, so the 0.0 expected below comes from the unknown size and not from
    // an empty item.
    plan.categories[2].items[0].sizeKnown = false;
    EXPECT_EQ(CleanViewCopy::relativeSize(plan, plan.categories[0]), 1.0);
    // 1e9 divided by the largest category's 4e9 is 0.25, the share of the full bar.
    EXPECT_EQ(CleanViewCopy::relativeSize(plan, plan.categories[1]), 0.25);
    EXPECT_EQ(CleanViewCopy::relativeSize(plan, plan.categories[2]), 0.0);
    // An empty plan has no largest category; the result is 0 instead of a division by zero.
    EXPECT_EQ(CleanViewCopy::relativeSize(SystemJunkPlan{}, plan.categories[0]), 0.0);
}

TEST(CleanViewCopy, HeaderAndConfirmationTexts)
{
    EXPECT_EQ(CleanViewCopy::moveButtonTitle(false, 0), s("Move 0\u00a0B to Trash"));
    EXPECT_EQ(CleanViewCopy::moveButtonTitle(false, 1.2e9), s("Move 1.2\u00a0GB to Trash"));
    // A dry run moves nothing, so the amount passed in is left out of the title.
    EXPECT_EQ(CleanViewCopy::moveButtonTitle(true, 1.2e9), s("Preview"));
    EXPECT_EQ(CleanViewCopy::subtitle(5, 2, 300e6), s("5 items across 2 categories \u00B7 300.0\u00a0MB left for review"));
    // With nothing left for review, the last part disappears together with its separator. The
    // nouns stay plural even for 1.
    EXPECT_EQ(CleanViewCopy::subtitle(1, 1, 0), s("1 items across 1 categories"));
    EXPECT_EQ(CleanViewCopy::confirmTitle(false, 1.2e9), s("Remove 1.2\u00a0GB?"));
    EXPECT_EQ(CleanViewCopy::confirmTitle(true, 1.2e9), s("Run a dry run?"));
    EXPECT_EQ(CleanViewCopy::confirmMessage(true, SystemJunkPlan{}), s("Nothing will be removed."));
    EXPECT_EQ(CleanViewCopy::confirmAction(false), s("Move to Trash"));
    EXPECT_EQ(CleanViewCopy::confirmAction(true), s("Preview"));
    EXPECT_EQ(CleanViewCopy::safetyNote(1), s("A preview is required before anything is removed. 1 items are protected "
                                              "by the skip list or because their app is running."));
}

TEST(CleanViewCopy, TrashRowTexts)
{
    const std::optional<QString> none;
    const std::optional<QString> denied = s("Larkspan needs permission to empty the Trash.");
    // The first five fields are the inputs and the last four the expected texts; an empty string
    // means that the element is not shown.
    struct Case {
        std::optional<QString> permission;
        bool emptying;
        int count;
        double bytes;
        bool blocked;
        QString line;
        QString button;
        QString settings;
        QString helper;
    };
    // The second and third rows differ only in blocked, which removes the button but keeps the
    // line and the helper. While emptying, the line changes and the button text stays. Without
    // permission, the message replaces the line and the settings button takes the place of the
    // emptying one.
    const QList<Case> cases = {
        {none, false, 0, 0, false, TrashEmptyCopy::row(0, 0, TrashEmptyCopy::place()), {}, {}, {}},
        {none, false, 1, 2'500'000, false, TrashEmptyCopy::row(1, 2'500'000, TrashEmptyCopy::place()), s("Empty Trash\u2026"), {},
         s("Doesn\u2019t include 2.5\u00a0MB already in the Trash.")},
        {none, false, 1, 2'500'000, true, TrashEmptyCopy::row(1, 2'500'000, TrashEmptyCopy::place()), {}, {},
         s("Doesn\u2019t include 2.5\u00a0MB already in the Trash.")},
        {none, true, 1, 10, false, s("Emptying the Trash\u2026"), s("Empty Trash\u2026"), {},
         s("Doesn\u2019t include 10\u00a0B already in the Trash.")},
        {denied, false, 0, 0, false, *denied, {}, s("Open Settings\u2026"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanViewCopy::trashLine(c.permission, c.emptying, c.count, c.bytes, TrashEmptyCopy::place()), c.line);
        EXPECT_EQ(CleanViewCopy::trashButton(c.permission, c.blocked, c.count), c.button);
        EXPECT_EQ(CleanViewCopy::settingsButton(c.permission, true), c.settings);
        // Where no privacy pane can open, no button offers one.
        EXPECT_EQ(CleanViewCopy::settingsButton(c.permission, false), QString());
        // Depends on the bytes alone: zero gives no helper, whatever else the row shows.
        EXPECT_EQ(CleanViewCopy::trashHelper(c.bytes), c.helper);
    }
    EXPECT_EQ(CleanViewCopy::trashLine(none, false, 0, 0, s("~/.Trash")), s("Trash is empty \u00B7 ~/.Trash \u00B7 0 items \u00B7 0\u00a0B"));
    // The Trash named is the one given, its home written "~" by whole names.
    EXPECT_EQ(TrashEmptyCopy::place(s("/tmp/demo/home/.Trash"), s("/tmp/demo/home")), s("~/.Trash"));
    // A slash at the end of either path must not prevent the match.
    EXPECT_EQ(TrashEmptyCopy::place(s("/tmp/demo/home/.Trash/"), s("/tmp/demo/home/")), s("~/.Trash"));
    // "/tmp/demo/homer" begins with the text "/tmp/demo/home" but is another folder, so a plain
    // prefix test would shorten it wrongly.
    EXPECT_EQ(TrashEmptyCopy::place(s("/tmp/demo/homer/.Trash"), s("/tmp/demo/home")), s("/tmp/demo/homer/.Trash"));
    // Halves round away from zero in both directions; rounding to the even neighbour would give 2
    // and -2.
    EXPECT_EQ(CleanViewCopy::roundedBytes(2.5), 3);
    EXPECT_EQ(CleanViewCopy::roundedBytes(-2.5), -3);
    EXPECT_EQ(CleanViewCopy::leftLine(TrashLeft{s("a.txt"), TrashLeaveReason::couldntDelete, s("/t/a.txt"), 1}),
              s("a.txt \u2014 couldn't be deleted"));
}

TEST(CleanViewCopy, ReadoutAndItsCombiningRule)
{
    SystemJunkPlan plan;
    // Both items are selected by default, yet the move button below reads 0 B, because what
    // already lies in the Trash is not part of a move. Their 5 and 6 bytes make up the 11 given as
    // trashBytes.
    plan.categories = {{JunkCategory::trash, {item(JunkCategory::trash, 5), item(JunkCategory::trash, 6)}}};
    CleanViewCopy::ReadoutInput input;
    // The input holds a pointer, so the plan must stay alive until readout has returned.
    input.plan = &plan;
    input.trashCount = 2;
    input.trashBytes = 11;
    input.emptyNoticeTitle = s("Emptied the Trash. 11 B freed.");
    const CleanViewCopy::Readout readout = CleanViewCopy::readout(input);
    EXPECT_EQ(readout.button, s("Move 0\u00a0B to Trash"));
    EXPECT_EQ(readout.footer, s("Items move to the Trash, not straight to deletion."));
    EXPECT_EQ(readout.toastAction, QString());
    // One label for each item in the Trash category, so two equal labels are expected and not
    // merged.
    EXPECT_EQ(readout.trashLabels, (QStringList{s("Already in Trash"), s("Already in Trash")}));
    EXPECT_EQ(readout.trashButton, s("Empty Trash\u2026"));
    EXPECT_EQ(readout.trashEyebrow, s("ALREADY IN THE TRASH \u00B7 NOT PART OF MOVE"));
    EXPECT_EQ(readout.notice, s("Emptied the Trash. 11 B freed."));

    CleanViewCopy::Readout next;
    // Only the button and the labels are filled in. Combining takes the newer button and replaces
    // the list of labels as a whole instead of appending to it.
    next.button = s("Preview");
    next.trashLabels = {s("a"), s("b")};
    const CleanViewCopy::Readout combined = readout.combined(next);
    EXPECT_EQ(combined.button, s("Preview"));
    EXPECT_EQ(combined.notice, readout.notice); // an empty notice keeps the current one
    EXPECT_EQ(combined.trashLabels, (QStringList{s("a"), s("b")}));
    // Combining two empty readouts adds nothing, so the result equals a fresh one.
    EXPECT_EQ(CleanViewCopy::Readout{}.combined(CleanViewCopy::Readout{}), CleanViewCopy::Readout{});
}

} // namespace
