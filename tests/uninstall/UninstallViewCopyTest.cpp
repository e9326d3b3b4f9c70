/*
 * Pins the wording of the uninstall screen and the small decisions behind it. Two flags give a
 * situation, and the situation with the mode picks the button title, the prompt, its message and
 * the action that proceeds. The functions take plain values and return texts or sums, so no home,
 * store or engine is needed. The view tests take several of their expected texts from these same
 * functions, which makes this the place where the literal words are held.
 */
#include "UninstallTestSupport.h"

#include "uninstall/UninstallViewCopy.h"

using namespace UninstallTestSupport;
using ViewMode = UninstallViewCopy::Mode;
using UninstallViewCopy::Situation;

TEST(UninstallViewCopy, TheTrashActionAndTheConsentPromptBySituation)
{
    // The first flag outranks the second: with both set the answer is force, with the second alone
    // quit, with neither plain.
    EXPECT_EQ(UninstallViewCopy::situation(true, true), Situation::force);
    EXPECT_EQ(UninstallViewCopy::situation(false, true), Situation::quit);
    EXPECT_EQ(UninstallViewCopy::situation(false, false), Situation::plain);

    const QString quitMessage = s("Larkspan will ask the application to quit and wait. If it stays open, you can force "
                                  "quit or cancel. Nothing is removed while it is running.");
    const struct {
        Situation situation;
        ViewMode mode;
        // The count reaches the title only in the plain situation: 1 gives "Remove 1 application?"
        // and 3 in Reset mode "Reset 3 applications?". Leftovers mode leaves it out even for 4,
        // and the quit title names one application although 2 are selected.
        int selected;
        const char* trash;
        const char* title;
        QString message;
        UninstallViewCopy::Proceed proceed;
    } cases[] = {
        {Situation::force, ViewMode::uninstall, 1, "Force Quit\u2026", "Force quit Example?", s("FORCE"),
         {s("Force Quit"), true}},
        {Situation::quit, ViewMode::reset, 2, "Quit and Remove", "Quit Example before removing it?", quitMessage,
         {s("Quit"), false}},
        {Situation::plain, ViewMode::uninstall, 1, "Move to Trash", "Remove 1 application?",
         s("The application and the leftover files you left ticked go to the Trash, so you can put them back. "
           "Unticked files are kept."),
         {s("Move to Trash"), true}},
        {Situation::plain, ViewMode::reset, 3, "Move to Trash", "Reset 3 applications?",
         s("Selected files go to the Trash. The application itself stays where it is. Unticked files are kept."),
         {s("Move to Trash"), true}},
        {Situation::plain, ViewMode::leftovers, 4, "Move to Trash", "Remove leftover files?",
         s("Selected leftover files go to the Trash. Unticked files are kept."), {s("Move to Trash"), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(UninstallViewCopy::trashTitle(c.situation), s(c.trash));
        // The ready-made force title and the name go in for every case, though only force uses the
        // first and only quit the second. That shows the plain titles ignore both.
        EXPECT_EQ(UninstallViewCopy::confirmTitle(c.situation, c.mode, c.selected, s("Force quit Example?"), s("Example")),
                  s(c.title));
        // With an empty summary the message must end as it is, without a trailing blank line; the
        // force message is the caller's text unchanged.
        EXPECT_EQ(UninstallViewCopy::confirmMessage(c.situation, c.mode, s("FORCE"), {}), c.message);
        // A blank line separates the review summary.
        EXPECT_EQ(UninstallViewCopy::confirmMessage(c.situation, c.mode, s("FORCE"), s("A\nB")),
                  c.message + s("\n\nA\nB"));
        EXPECT_EQ(UninstallViewCopy::proceedAction(c.situation), c.proceed);
    }
    // The first name wins, the second steps in when there is none, and a neutral phrase keeps the
    // sentence whole when both are absent.
    EXPECT_EQ(UninstallViewCopy::runningName(s("Alpha"), s("Beta")), s("Alpha"));
    EXPECT_EQ(UninstallViewCopy::runningName(std::nullopt, s("Beta")), s("Beta"));
    EXPECT_EQ(UninstallViewCopy::runningName(std::nullopt, std::nullopt), s("The application"));
}

TEST(UninstallViewCopy, ScreenTextsByTable)
{
    EXPECT_EQ(UninstallViewCopy::searchPrompt(40), s("Search 40 apps"));
    // Sizes are shown in decimal units, 1.5e9 bytes as 1.5 GB, while the store reads the engine's
    // sizes in steps of 1024. The space before the unit does not break, so number and unit stay on
    // one line.
    EXPECT_EQ(UninstallViewCopy::pill(2, 1.5e9), s("2 selected \u00b7 1.5\u00a0GB"));
    EXPECT_EQ(UninstallViewCopy::emptyTitle(ViewMode::uninstall), s("No applications found"));
    EXPECT_EQ(UninstallViewCopy::emptyTitle(ViewMode::leftovers), s("No leftover files"));
    EXPECT_EQ(UninstallViewCopy::emptyDetail(ViewMode::leftovers), s("No files were found for applications that are already gone."));
    EXPECT_TRUE(UninstallViewCopy::emptyDetail(ViewMode::reset).startsWith(s("The scan finished without any applications.")));
    // The flag adds the "Unused" prefix and the age text passes through untouched, so a dash for
    // an unknown date stays a bare dash.
    EXPECT_EQ(UninstallViewCopy::lastUsedColumn(s("7 mo. ago"), true), s("Unused \u00b7 7 mo. ago"));
    EXPECT_EQ(UninstallViewCopy::lastUsedColumn(s("\u2014"), false), s("\u2014"));
    EXPECT_EQ(UninstallViewCopy::lastUsedLine(s("7 mo. ago"), true), s("Unused \u00b7 last used 7 mo. ago"));
    EXPECT_EQ(UninstallViewCopy::lastUsedLine(s("yesterday"), false), s("Last used yesterday"));
    // Without a version the separator goes too, so no dot is left hanging after the identifier.
    EXPECT_EQ(UninstallViewCopy::identityLine(s("com.x"), {}), s("com.x"));
    EXPECT_EQ(UninstallViewCopy::identityLine(s("com.x"), s("2.1")), s("com.x \u00b7 2.1"));
    EXPECT_EQ(UninstallViewCopy::leftoverTitle(1, 1), s("1 paths in 1 locations"));
    EXPECT_EQ(UninstallViewCopy::workingOut(s("Editor")), s("Working out what Editor leaves behind\u2026"));
    EXPECT_EQ(UninstallViewCopy::runningNotice(s("Editor")),
              s("Editor is running. Larkspan will ask it to quit. Nothing is removed until it has quit."));
    // Outer blanks are cut and inner runs of white space become one space, so "  Editor\n\nPro "
    // reads "Editor Pro" and a name cannot break the sentence over lines.
    EXPECT_EQ(UninstallViewCopy::privacyResetMessage(s("  Editor\n\nPro ")),
              s("Editor Pro will ask again for Camera, Microphone, Screen Recording and other permissions the next "
                "time it needs them. Files are not changed."));
    // Case does not matter, and "cask" counts inside a longer text. "brew" does not match as a
    // mere part of a word: Brewery below stays neutral, as does an empty source.
    for (const char* source : {"Homebrew", "brew", "BREW", "a cask of", "Cask"})
        EXPECT_EQ(UninstallViewCopy::sourceTone(s(source)), s("info")) << source;
    for (const char* source : {"App Store", "Other", "Brewery", ""})
        EXPECT_EQ(UninstallViewCopy::sourceTone(s(source)), s("neutral")) << source;
}

// Where Larkspan may not control the file manager, the hint sends the user
// to the system's settings only where they open from here.
TEST(UninstallViewCopy, TheAutomationHintNamesSettingsOnlyWhereTheyOpen)
{
    EXPECT_EQ(UninstallViewCopy::automationHint(true), s("Allow Larkspan to control Finder in System Settings."));
    EXPECT_EQ(UninstallViewCopy::automationHint(false),
              s("Larkspan may not control the file manager here: use Show in Finder and move it yourself."));
    // The hint quotes the button's own label, so renaming the button must change the hint with it.
    EXPECT_TRUE(UninstallViewCopy::automationHint(false).contains(UninstallViewCopy::showInFinder()));
}

TEST(UninstallViewCopy, TheBreakdownShowsTheFiveLargestAndTheWholeTotal)
{
    UninstallPreview preview;
    const char* categories[] = {"A", "B", "C", "D", "E", "F", "G"};
    // Categories A to G get 10 to 70 bytes in rising order, so the expected order is the reverse
    // of the input and cannot come from leaving the list unsorted.
    double bytes = 10;
    for (const char* category : categories) {
        UninstallPreview::Leftover leftover;
        leftover.category = s(category);
        leftover.bytes = bytes;
        leftover.path = s("/x/") + s(category);
        preview.leftovers.append(leftover);
        bytes += 10;
    }
    // A second leftover of A makes it the largest.
    UninstallPreview::Leftover more;
    // The path stays empty: the breakdown adds up by category. A becomes 10 + 100 = 110 and passes
    // G with 70, which pushes B and C out of the five shown.
    more.category = s("A");
    more.bytes = 100;
    preview.leftovers.append(more);
    const UninstallViewCopy::Breakdown sums = UninstallViewCopy::breakdown(preview);
    QStringList names;
    for (const auto& [name, total] : sums.categories)
        names.append(name);
    EXPECT_EQ(names, (QStringList{s("A"), s("G"), s("F"), s("E"), s("D")}));
    EXPECT_EQ(sums.categories.first().second, 110);
    // B and C are not listed but still count, so the total is 380 and not the 330 of the five
    // rows.
    EXPECT_EQ(sums.total, 10 + 20 + 30 + 40 + 50 + 60 + 70 + 100);
    UninstallPreview one;
    one.leftovers = {more};
    // With fewer than five categories the list is simply shorter; no empty rows fill it up.
    EXPECT_EQ(UninstallViewCopy::breakdown(one).categories.size(), 1);
    EXPECT_EQ(UninstallViewCopy::breakdown(one).total, 100);
}
