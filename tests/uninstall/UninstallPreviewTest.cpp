/*
 * Runs an UninstallStore against throwaway home folders and checks how leftover items become
 * preview rows: locked or free, ticked or not, counted in the summary. Items reach the preview
 * from the store's own search and from the engine's dry run, whose answer the tests script.
 * Reloading and focusing are asynchronous and give futures, so the tests await them before reading
 * the store, except where overlapping loads are the point. A preview, its ticks and its reviewed
 * mark belong to one application, and the tests follow them through toggles, mode changes and
 * reloads.
 */
#include "UninstallTestSupport.h"

#include "platform/ProcessWaitPool.h"

#include <unistd.h>

using namespace UninstallTestSupport;
using AppLeftovers::LeftoverConfidence;
using AppLeftovers::LeftoverItem;

namespace {

// Gives a plain, deletable-looking item in which only the path and confidence vary, so a table row
// that differs in its outcome differs because of what that row states.
LeftoverItem item(const QString& path, LeftoverConfidence confidence = LeftoverConfidence::high)
{
    LeftoverItem made;
    made.path = path;
    made.bytes = 100;
    made.category = s("Caches");
    made.confidence = confidence;
    made.bundleID = s("com.vendor.editor");
    return made;
}

} // namespace

// Which leftovers are locked, why, and which start ticked: the first rule
// that holds, an administrator's item always with its own reason.
TEST(UninstallPreviewRules, LocksAndTicksByTable)
{
    Home home;
    QDir().mkpath(home("Library/Caches"));
    home.file("Library/Caches/com.vendor.editor/a.bin");
    // absolutePath() drops the last part of home.path, which puts the link's target beside the
    // home rather than in it. An item reached through the link therefore looks like a cache path
    // but lies elsewhere.
    const QString outside = QFileInfo(home.path).absolutePath() + s("/elsewhere");
    QDir().mkpath(outside);
    // symlink() returns 0 on success. The test stops here on failure, since the "through a link"
    // row would otherwise judge a path with no link in it.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(home("Library/Caches/com.vendor.link")).constData()),
              0);
    const QString inCache = home("Library/Caches/com.vendor.editor");
    const QString link = home("Library/Caches/com.vendor.link/x");
    const QString protectedText = s("This location is protected.");
    const QString systemText = s("System files are left in place.");
    const QString reviewText = s("This file is outside the folders Larkspan reviews.");
    const QString fixtureText = s("This file is outside the review folder.");
    const QString accessText = s("Full Disk Access is required for this folder.");
    const QString adminText = s("Needs an administrator. Larkspan leaves it in place.");

    // One item, the access state it is judged under, and the row expected for it. An absent lock
    // means the row has to be unlocked.
    struct Case {
        const char* name;
        LeftoverItem item;
        bool accessGranted;
        std::optional<QString> lock; // none: unlocked
        bool ticked;
    };
    // Takes the item by value, so the change lands on a copy and the result can be written
    // straight into a table row.
    const auto with = [](LeftoverItem made, const std::function<void(LeftoverItem&)>& change) {
        change(made);
        return made;
    };
    // The medium, personal and suppressed rows show that an item may be unlocked and still start
    // unticked, while every locked row is unticked. The two rows for the Library folder differ
    // only in needsAdministrator: without it the reason is the protected location, with it the
    // administrator text wins.
    const Case cases[] = {
        {"plain", item(inCache), true, std::nullopt, true},
        {"medium", item(inCache, LeftoverConfidence::medium), true, std::nullopt, false},
        {"personal", with(item(inCache), [](LeftoverItem& i) { i.isPersonal = true; }), true, std::nullopt, false},
        {"suppressed", with(item(inCache), [](LeftoverItem& i) { i.suppressDefaultSelection = true; }), true,
         std::nullopt, false},
        {"empty", item({}), true, protectedText, false},
        {"root", item(s("/")), true, protectedText, false},
        {"home", item(home.path), true, protectedText, false},
        {"Library", item(home("Library")), true, protectedText, false},
        {"category folder", item(home("Library/Caches")), true, protectedText, false},
        // The system tree is a protected root before it is the system's.
        {"system", item(s("/System/Library/Caches/x")), true, protectedText, false},
        {"apple", item(home("Library/Caches/com.apple.Safari")), true, systemText, false},
        {"outside the fixture", item(s("/Library/Caches/x")), true, fixtureText, false},
        {"not a Library folder", item(home("Projects/x")), true, reviewText, false},
        // In fixture mode the deletion guard refuses a link on the way first.
        {"through a link", item(link), true, fixtureText, false},
        {"access denied", with(item(inCache), [](LeftoverItem& i) { i.needsFullDiskAccess = true; }), false,
         accessText, false},
        {"access granted", with(item(inCache), [](LeftoverItem& i) { i.needsFullDiskAccess = true; }), true,
         std::nullopt, true},
        {"administrator", with(item(home("Library/LaunchDaemons/com.vendor.editor.plist")),
                               [](LeftoverItem& i) { i.needsAdministrator = true; }),
         true, adminText, false},
        {"protected and administrator", with(item(home("Library")), [](LeftoverItem& i) { i.needsAdministrator = true; }),
         true, adminText, false},
    };
    UninstallStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Access has to be set before present() judges the item. The "access denied" and "access
        // granted" rows hold the same item, so this value alone decides between them.
        LarkspanRuntime::changeDoublesForTesting([&](LarkspanRuntime::Doubles& d) { d.fullDiskAccess = c.accessGranted; });
        const UninstallPreview::Leftover row = store.present(c.item);
        EXPECT_EQ(row.path, c.item.path);
        EXPECT_EQ(row.isLocked, c.lock.has_value());
        // Both sides are optionals, so an unlocked row must have no reason at all; an empty string
        // would not match.
        EXPECT_EQ(row.lockReason, c.lock);
        EXPECT_EQ(row.isSelected, c.ticked);
    }
    // An item whose rules the store never read on the pool, as the GUI
    // thread draws it: locked, not judged there.
    const UninstallPreview unread = store.makePreview(ZiveApp{}, {item(inCache)});
    ASSERT_EQ(unread.leftovers.size(), 1);
    // This is the item of the "plain" row, which present() leaves unlocked and ticked. Built
    // through makePreview() without that reading, it gets the cautious answer instead, with a
    // neutral reason.
    EXPECT_TRUE(unread.leftovers.first().isLocked);
    EXPECT_EQ(unread.leftovers.first().lockReason, s("Left in place."));
    EXPECT_FALSE(unread.leftovers.first().isSelected);
}

// Focus, the user's ticks across reloads, and the consent summary, on a
// fixture home with real files.
TEST(UninstallPreviewRules, TicksSurviveReloadsAndTheSummaryCountsThem)
{
    Home home;
    // The sizes are far apart on purpose: 300000 bytes for the bundle against 50000 and 20000 for
    // its caches and logs, so the largest-first order checked below is not in doubt.
    const QString editor = home.app(s("Editor"), s("com.vendor.editor"), s("1"), 300000);
    const QString viewer = home.app(s("Viewer"), s("com.vendor.viewer"), s("1"), 100000);
    home.file("Library/Caches/com.vendor.editor/a.bin", 50000);
    home.file("Library/Logs/com.vendor.editor/b.log", 20000);
    const QString cache = home("Library/Caches/com.vendor.editor");
    const QString logs = home("Library/Logs/com.vendor.editor");
    const QString prefs = home.file("Library/Preferences/com.vendor.editor.plist", 100); // personal: unticked
    home.file("Library/LaunchDaemons/com.vendor.editor.plist", 100);                     // locked
    UninstallStore store([](const QString&) { return false; });
    ASSERT_TRUE(await(store.reload()));
    const ZiveApp editorRow = row(store, s("Editor"));
    const ZiveApp viewerRow = row(store, s("Viewer"));
    // Nothing has called focus() yet: the reload itself leaves Editor focused with its preview
    // loaded. Viewer stays unreviewed, which the summary below depends on.
    ASSERT_EQ(store.focused(), editorRow);
    ASSERT_TRUE(store.preview().has_value());
    EXPECT_EQ(store.preview()->appPath, editor);
    EXPECT_EQ(store.preview()->leftovers.first().path, editor); // the bundle, largest first
    EXPECT_TRUE(leftoverAt(store, cache)->isSelected);
    EXPECT_FALSE(leftoverAt(store, prefs)->isSelected);
    const QString daemon = home("Library/LaunchDaemons/com.vendor.editor.plist");
    // leftoverAt() gives a pointer, null when the path is not listed. The check shows that a
    // locked item is still shown to the user rather than dropped.
    ASSERT_NE(leftoverAt(store, daemon), nullptr);
    EXPECT_TRUE(leftoverAt(store, daemon)->isLocked);

    // Each toggle goes against the starting state: the cache loses its tick and the preferences
    // gain one. Later checks can then tell the user's choice from the default.
    store.toggleLeftover(cache);
    store.toggleLeftover(prefs);
    store.toggleLeftover(daemon); // locked: ignored
    EXPECT_FALSE(leftoverAt(store, cache)->isSelected);
    EXPECT_TRUE(leftoverAt(store, prefs)->isSelected);
    EXPECT_FALSE(leftoverAt(store, daemon)->isSelected);

    store.setSelection({editorRow.id(), viewerRow.id()});
    // Bundle, logs and preferences: the daemon needs an administrator.
    EXPECT_EQ(store.removableCount(editorRow), 3);
    // The summary has one line for each selected application. In uninstall mode an unreviewed
    // application still loses its bundle, but none of its leftovers, as nobody has seen them.
    EXPECT_EQ(store.reviewSummary(),
              s("Editor: 3 reviewed files will be moved.\n"
                "Viewer hasn\u2019t been reviewed. Only the application will be moved."));
    // Reset mode keeps the bundle, so Editor's count falls from 3 to 2, the logs and the
    // preferences. Viewer then has nothing that may go without a review, and its line asks for
    // one.
    store.setMode(UninstallStore::Mode::reset);
    EXPECT_EQ(store.reviewSummary(),
              s("Editor: 2 reviewed files will be moved.\nOpen Viewer and review its files before they are removed."));
    // Unticking the last two brings Editor to 0, and ticking the preferences again brings it to 1,
    // which needs the singular "file". section() picks the first line, which is Editor's.
    store.toggleLeftover(logs);
    store.toggleLeftover(prefs);
    EXPECT_EQ(store.reviewSummary().section(QLatin1Char('\n'), 0, 0), s("Editor: 0 reviewed files will be moved."));
    store.toggleLeftover(prefs);
    EXPECT_EQ(store.reviewSummary().section(QLatin1Char('\n'), 0, 0), s("Editor: 1 reviewed file will be moved."));
    store.setMode(UninstallStore::Mode::uninstall);

    // A reload starts the review over, but the user's ticks stay.
    ASSERT_TRUE(await(store.reload()));
    EXPECT_FALSE(store.isReviewed(viewerRow));
    ASSERT_TRUE(store.isReviewed(editorRow)); // reloaded as the focused row
    // All three states are the opposite of the defaults: caches and logs start ticked, preferences
    // do not. A reload that fell back to the defaults would fail on each of them.
    EXPECT_FALSE(leftoverAt(store, cache)->isSelected);
    EXPECT_TRUE(leftoverAt(store, prefs)->isSelected);
    EXPECT_FALSE(leftoverAt(store, logs)->isSelected);
}

// A load that ends after another application was focused fills its cache
// but publishes nothing and marks nothing reviewed.
TEST(UninstallPreviewRules, FocusingAThenBShowsOnlyB)
{
    Home home;
    home.app(s("Alpha"), s("com.vendor.alpha"), s("1"), 300000);
    const QString beta = home.app(s("Beta"), s("com.vendor.beta"), s("1"), 100000);
    home.file("Library/Caches/com.vendor.alpha/a.bin", 5000);
    home.file("Library/Caches/com.vendor.beta/b.bin", 5000);
    UninstallStore store([](const QString&) { return false; });
    ASSERT_TRUE(await(store.reload()));
    const ZiveApp alpha = row(store, s("Alpha"));
    const ZiveApp betaRow = row(store, s("Beta"));
    ASSERT_TRUE(await(store.focus(betaRow)));
    ASSERT_TRUE(await(store.reload())); // nothing reviewed but the focused Beta

    // The second focus() follows without an await, so Alpha's load is overtaken by Beta's. The
    // preview has to be empty straight away, not showing either application until Beta's load
    // ends.
    QFuture<void> first = store.focus(alpha);
    QFuture<void> second = store.focus(betaRow);
    EXPECT_EQ(store.preview(), std::nullopt);
    // The overtaken load must still finish its future, or a caller waiting on it would hang.
    ASSERT_TRUE(await(first));
    ASSERT_TRUE(await(second));
    ASSERT_TRUE(store.preview().has_value());
    EXPECT_EQ(store.preview()->appPath, beta);
    EXPECT_FALSE(store.isReviewed(alpha));
    EXPECT_TRUE(store.isReviewed(betaRow));
}

// The engine's dry run adds only paths the leftover finder adopts, each
// once; a run that fails leaves the native items.
TEST(UninstallPreviewRules, TheDryRunAddsOnlyNewAdoptablePaths)
{
    Home home(Home::Kind::testHome);
    Engine engine;
    TestEnvironment::ScopedEnv log("STANDIN_LOG", engine.logPath().toUtf8());
    const QString editor = home.app(s("Editor"), s("com.vendor.editor"), s("1"), 300000);
    home.file("Library/Caches/com.vendor.editor/a.bin", 5000);
    home.file("Library/Logs/com.vendor.editor/b.log", 9000);
    const QString logs = home("Library/Logs/com.vendor.editor");
    // These two files exist on disk, and the transcript names them. If they are missing from the
    // result, it is because they were turned down, not because they could not be found.
    home.file("Library/Caches/com.other.app/c.bin", 5000);
    home.file("Documents/report.pdf", 5000);
    // The test home lies in the temporary folder: the engine names it "~".
    engine.answerDryRun(QByteArray("Uninstall dry run: @NAME@\n"
                                    "  ~/Applications/Editor.app  300 MB\n"
                                    "  ~/Library/Caches/com.vendor.editor  12 MB\n"
                                    "  ~/Library/Logs/com.vendor.editor  1 GB\n"
                                    "  ~/Library/Logs/com.vendor.editor  1 KB\n"
                                    "  ~/Library/Caches/com.other.app  40 MB\n"
                                    "  ~/Documents/report.pdf  1 MB\n"
                                    "  /etc/passwd\n"));
    AppLeftovers::AppIdentity identity = *AppLeftovers::readIdentity(editor);
    ZiveApp app;
    // The display name and the uninstall name differ, so the logged engine call shows which one
    // was passed on.
    app.name = s("Editor");
    app.uninstallName = s("editor-cask");
    app.path = editor;
    LeftoverItem found = item(home("Library/Caches/com.vendor.editor"));

    // The merge runs the engine before it returns, so it is kept off the GUI thread. The fifth
    // argument, true here, lets the application's own bundle into the result.
    const QList<LeftoverItem> merged = TestEnvironment::offGuiThread([&] {
        return UninstallStore::mergeDryRun({found}, app, identity, home.path, true, {identity});
    });
    QStringList paths;
    for (const LeftoverItem& each : merged)
        paths.append(each.path);
    // The transcript has seven paths. The caches are already in the found list, the logs appear
    // twice, and the other application's cache, the document and /etc/passwd are not adopted. That
    // leaves the found item plus two, with the logs ahead of the bundle although the transcript
    // names the bundle first.
    EXPECT_EQ(paths, (QStringList{found.path, logs, editor}));
    // The adopted item carries what the disk says, not the transcript.
    EXPECT_LT(merged.at(1).bytes, 1e6);
    EXPECT_EQ(merged.at(1).category, s("Logs"));
    EXPECT_TRUE(merged.at(2).isApplication);
    EXPECT_TRUE(engine.calls().contains(s("uninstall --dry-run editor-cask")));

    // A name the runner refuses, and without the Application in Reset mode.
    app.uninstallName = s("-rf");
    // A name that begins with a dash could be read as an option by a command line, so the result
    // must be just the item passed in.
    const QList<LeftoverItem> refused = TestEnvironment::offGuiThread([&] {
        return UninstallStore::mergeDryRun({found}, app, identity, home.path, true, {identity});
    });
    EXPECT_EQ(refused, QList<LeftoverItem>{found});
    app.uninstallName.clear();
    // Nothing is passed in as found this time, so caches and logs both come from the dry run. The
    // false argument keeps the bundle out, which makes two items rather than three.
    const QList<LeftoverItem> reset = TestEnvironment::offGuiThread([&] {
        return UninstallStore::mergeDryRun({}, app, identity, home.path, false, {identity});
    });
    ASSERT_EQ(reset.size(), 2);
    EXPECT_FALSE(reset.at(0).isApplication || reset.at(1).isApplication);

    // Through the store: outside fixture mode the native search is left to
    // the engine under unit tests, and each load runs it again.
    UninstallStore store([](const QString&) { return false; });
    store.setApps({app});
    // The log already holds calls from the merges above, so the checks below compare with this
    // count instead of a fixed number.
    const qsizetype runs = engine.calls().size();
    ASSERT_TRUE(await(store.focus(app)));
    EXPECT_EQ(leftoverPaths(store).size(), 3);
    EXPECT_EQ(engine.calls().size(), runs + 1);
    ASSERT_TRUE(await(store.focus(app)));
    EXPECT_EQ(leftoverPaths(store).size(), 3);
    EXPECT_EQ(engine.calls().size(), runs + 2);
    // The uninstall name was cleared above, and the call falls back to the display name.
    EXPECT_EQ(engine.calls().last(), s("uninstall --dry-run Editor"));
}
