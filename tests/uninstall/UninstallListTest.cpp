#include "UninstallTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "platform/ProgramIdentity.h"
#include "support/TestEnvironment.h"

using namespace UninstallTestSupport;

namespace {

QByteArray listRow(const QString& name, const QString& bundleID, const QString& path, const QString& size,
                   const QString& source = s("App"), const QString& uninstallName = {})
{
    return QStringLiteral(R"({"name": "%1", "bundle_id": "%2", "source": "%3", "uninstall_name": "%4", "path": "%5", "size": "%6"})")
        .arg(name, bundleID, source, uninstallName, path, size)
        .toUtf8();
}

QByteArray list(const QList<QByteArray>& rows)
{
    QByteArray json = "[\n";
    for (qsizetype i = 0; i < rows.size(); ++i)
        json += rows[i] + (i + 1 < rows.size() ? ",\n" : "\n");
    return json + "]\n";
}

double sumOfItems(const UninstallStore& store)
{
    double total = 0;
    if (store.preview())
        for (const UninstallPreview::Leftover& leftover : store.preview()->leftovers)
            total += leftover.bytes;
    return total;
}

} // namespace

// The program's own list in fixture mode: what the applications folder
// holds, Apple's and the program's own left out, largest first, completed
// from each bundle; the first row is focused and its preview loaded.
TEST(UninstallList, TheNativeListReadsTheBundles)
{
    Home home;
    const QString editor = home.app(s("Editor"), s("com.vendor.editor"), s("3.4"), 400000);
    const QString viewer = home.app(s("Viewer"), s("com.vendor.viewer"), s("1.2"), 90000);
    home.file("Applications/Viewer.app/Contents/_MASReceipt/receipt", 10);
    home.app(s("Notes"), s("com.apple.Notes"), s("1"), 900000);
    home.app(s("Larkspan"), ProgramIdentity::bundleIdentifier(), s("1"), 900000);
    home.app(s("Broken"), {}, s("1"), 900000); // no identifier: not an application
    home.file("Library/Caches/com.vendor.editor/data.bin", 30000);
    const QString cache = home("Library/Caches/com.vendor.editor");

    UninstallStore store([viewer](const QString& path) { return path == viewer; });
    ASSERT_TRUE(await(store.reload()));

    EXPECT_EQ(store.phase(), LoadPhase::ready());
    ASSERT_EQ(names(store.apps()), (QStringList{s("Editor"), s("Viewer")}));
    const ZiveApp first = store.apps().at(0);
    const ZiveApp second = store.apps().at(1);
    EXPECT_EQ(first.path, editor);
    EXPECT_EQ(first.version, s("3.4"));
    EXPECT_EQ(first.source, s("Other"));
    EXPECT_FALSE(first.ownedByAdministrator);
    ASSERT_TRUE(first.lastUsedDate.has_value()); // the bundle's own date in fixture mode
    EXPECT_EQ(second.source, s("App Store"));
    EXPECT_TRUE(second.ownedByAdministrator);
    // The row's size is the bundle as measured, shown in decimal units and
    // counted exactly.
    EXPECT_EQ(first.size, ByteFormat::string(store.rowBytes(first)));
    EXPECT_GE(store.rowBytes(first), 400000);
    EXPECT_DOUBLE_EQ(store.totalBytes(), store.rowBytes(first) + store.rowBytes(second));

    ASSERT_EQ(store.focused(), first);
    EXPECT_TRUE(store.isReviewed(first));
    EXPECT_EQ(leftoverPaths(store), (QStringList{editor, cache}));
    EXPECT_EQ(store.quitTargets(first), (UninstallStore::QuitTargets{{s("com.vendor.editor")}, {editor}}));
    EXPECT_EQ(store.statusNote(), std::nullopt);
}

// Leftovers mode: one row per identifier of an application that is gone,
// ordered by code point (capitals first), each the exact sum of its items.
TEST(UninstallList, LeftoversRowsAreOrderedAndSummedExactly)
{
    Home home;
    home.app(s("Editor"), s("com.vendor.editor"));
    home.file("Library/Caches/com.vendor.editor/kept.bin", 5000); // installed: never an orphan
    home.file("Library/Caches/com.gone.alpha/a.bin", 7000);
    home.file("Library/Caches/com.gone.beta/b.bin", 3000);
    home.file("Library/Logs/com.gone.beta/b.log", 1000);
    home.file("Library/Caches/Com.Gone.Upper/u.bin", 100);

    UninstallStore store([](const QString&) { return false; });
    store.setSelection({s("bundle:com.gone.vanished")});
    store.setMode(UninstallStore::Mode::leftovers);
    ASSERT_TRUE(await(store.reload()));

    ASSERT_EQ(names(store.apps()), (QStringList{s("Com.Gone.Upper"), s("com.gone.alpha"), s("com.gone.beta")}));
    // A native reload keeps only the selection's listed rows.
    EXPECT_TRUE(store.selection().isEmpty());
    const ZiveApp upper = store.apps().at(0);
    EXPECT_EQ(upper.bundleId, upper.name);
    EXPECT_EQ(upper.source, s("Leftover"));
    EXPECT_TRUE(upper.path.isEmpty());
    EXPECT_EQ(upper.id(), s("bundle:Com.Gone.Upper"));

    // The focused row's preview is the cached orphans, and its size is their sum.
    ASSERT_EQ(store.focused(), upper);
    ASSERT_TRUE(store.preview().has_value());
    EXPECT_DOUBLE_EQ(store.rowBytes(upper), sumOfItems(store));
    ASSERT_TRUE(await(store.focus(store.apps().at(2))));
    EXPECT_EQ(store.preview()->leftovers.size(), 2);
    EXPECT_DOUBLE_EQ(store.rowBytes(store.apps().at(2)), sumOfItems(store));
    // Totals count the measured bytes, not the decimal size text read back
    // as binary units.
    double total = 0;
    double parsed = 0;
    for (const ZiveApp& row : store.apps()) {
        total += store.rowBytes(row);
        parsed += ByteFormat::parse(row.size).value_or(0);
    }
    EXPECT_DOUBLE_EQ(store.totalBytes(), total);
    EXPECT_NE(store.totalBytes(), parsed);

    // Nothing left behind: the note names the mode.
    TestEnvironment::removeTree(QFile::encodeName(home("Library/Caches")));
    TestEnvironment::removeTree(QFile::encodeName(home("Library/Logs")));
    ASSERT_TRUE(await(store.reload()));
    EXPECT_TRUE(store.apps().isEmpty());
    EXPECT_EQ(store.focused(), std::nullopt);
    EXPECT_EQ(store.statusNote(), s("No leftover files from removed applications."));
}

// Outside fixture mode the engine lists the applications.
TEST(UninstallList, EngineRowsAreFilteredCompletedAndOrdered)
{
    Home home(Home::Kind::testHome);
    Engine engine;
    TestEnvironment::ScopedEnv log("STANDIN_LOG", engine.logPath().toUtf8());
    const QString tool = home.app(s("Tool"), s("org.maker.tool"), s("2.0"));
    const QString store_ = home.app(s("Shop"), s("org.maker.shop"), s("5.1"));
    home.file("Applications/Shop.app/Contents/_MASReceipt/receipt", 10);
    engine.answerList(list({
        listRow(s("Tool"), s("org.maker.tool"), tool, s("10 MB"), s("")),
        listRow(s("Notes"), s("COM.APPLE.Notes"), s("/Applications/Notes.app"), s("90 MB")),
        listRow(s("Grouped"), s("group.com.apple.shared"), s("/Applications/Grouped.app"), s("90 MB")),
        listRow(s("Kernel"), s("org.other.kernel"), s("/System/Applications/Kernel.app"), s("90 MB")),
        listRow(s("Sauce"), s("com.applesauce.mixer"), s("/Applications/Sauce.app"), s("10 MB")),
        listRow(s("Shop"), s("org.maker.shop"), store_, s("20 MB"), s("App")),
        listRow(s("Odd"), s("org.odd"), s("/Applications/Odd.app"), s("lots"), s("Setapp")),
    }));
    engine.answerDryRun("Nothing to remove\n");

    UninstallStore store([](const QString&) { return false; });
    ASSERT_TRUE(await(store.reload()));
    ASSERT_EQ(store.phase(), LoadPhase::ready());
    // Apple's and the system's rows never appear; equal sizes keep the
    // engine's order; a size that does not parse sorts last.
    EXPECT_EQ(names(store.apps()), (QStringList{s("Shop"), s("Tool"), s("Sauce"), s("Odd")}));
    EXPECT_EQ(row(store, s("Shop")).source, s("App Store"));
    EXPECT_EQ(row(store, s("Shop")).version, s("5.1"));
    EXPECT_EQ(row(store, s("Tool")).source, s("Other"));
    EXPECT_EQ(row(store, s("Odd")).source, s("Setapp"));
    EXPECT_EQ(row(store, s("Odd")).version, QString());
    EXPECT_EQ(store.statusNote(), std::nullopt);
    // The focused first row's preview ran the engine's dry run.
    EXPECT_EQ(store.focused(), row(store, s("Shop")));
    EXPECT_TRUE(store.preview().has_value());
    EXPECT_TRUE(engine.calls().contains(s("uninstall --dry-run Shop")));

    // Showing the screen again does not list again.
    const qsizetype calls = engine.calls().size();
    ASSERT_TRUE(await(store.load()));
    EXPECT_EQ(engine.calls().size(), calls);
}

TEST(UninstallList, EngineOutcomesByTable)
{
    Home home(Home::Kind::testHome);
    Engine engine;
    const QString tool = home.app(s("Tool"), s("org.maker.tool"));
    const QByteArray good = list({listRow(s("Tool"), s("org.maker.tool"), tool, s("10 MB"))});
    const QString emptyNotice =
        s("The scan finished without any applications. It reads /Applications and the Applications folder in your "
          "home folder. System applications and Setapp appear only when that scan reports them.");
    const struct {
        const char* name;
        QByteArray answer;
        const char* exitStatus;
        const char* standardError;
        QStringList listed;      // after the outcome, from a list of Tool
        LoadPhase phase;
        std::optional<QString> note;
        bool selectionKept;
    } cases[] = {
        {"rows", good, "0", "", {s("Tool")}, LoadPhase::ready(), std::nullopt, true},
        {"cut off", "[" + listRow(s("Tool"), s("org.maker.tool"), tool, s("10 MB")) + ",\n{\"name\": \"Ha", "0", "",
         {s("Tool")}, LoadPhase::ready(), s("The scan stopped early. Applications found so far are listed."), true},
        {"failed status", good, "3", "", {s("Tool")}, LoadPhase::ready(),
         s("The scan stopped early. Applications found so far are listed."), true},
        {"notice", "[]", "0", "", {}, LoadPhase::ready(), emptyNotice, false},
        {"failure", "Scanning...\n", "1", "Error: permission denied for /Applications", {s("Tool")},
         LoadPhase::failed(s("Error: permission denied for /Applications")), s("Error: permission denied for /Applications"),
         true},
        {"branded failure", "", "1", "mo: crashed\nfailed to read", {s("Tool")}, LoadPhase::failed(s("failed to read")),
         s("failed to read"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UninstallStore store([](const QString&) { return false; });
        engine.answerList(good);
        ASSERT_TRUE(await(store.reload()));
        ASSERT_EQ(names(store.apps()), QStringList{s("Tool")});
        store.toggle(store.apps().first());

        engine.answerList(c.answer);
        TestEnvironment::ScopedEnv exit("STANDIN_EXIT", c.exitStatus);
        TestEnvironment::ScopedEnv error("STANDIN_STDERR", c.standardError);
        ASSERT_TRUE(await(store.reload()));
        EXPECT_EQ(names(store.apps()), c.listed);
        EXPECT_EQ(store.phase(), c.phase);
        EXPECT_EQ(store.statusNote(), c.note);
        EXPECT_EQ(!store.selection().isEmpty(), c.selectionKept);
        // The earlier list stays focused after a failure.
        EXPECT_EQ(store.focused().has_value(), !c.listed.isEmpty());
    }
}

TEST(UninstallList, AReloadKeepsTheFocusedApplicationOrFocusesTheFirst)
{
    Home home;
    home.app(s("Big"), s("com.vendor.big"), s("1"), 300000);
    const QString small = home.app(s("Small"), s("com.vendor.small"), s("1"), 100000);
    UninstallStore store([](const QString&) { return false; });
    ASSERT_TRUE(await(store.reload()));
    ASSERT_TRUE(await(store.focus(row(store, s("Small")))));
    ASSERT_TRUE(await(store.reload()));
    EXPECT_EQ(store.focused()->path, small);
    ASSERT_TRUE(store.preview().has_value());
    EXPECT_EQ(store.preview()->appPath, small);

    TestEnvironment::removeTree(QFile::encodeName(small));
    ASSERT_TRUE(await(store.reload()));
    EXPECT_EQ(store.focused()->name, s("Big"));
    ASSERT_TRUE(store.preview().has_value());
    EXPECT_EQ(store.preview()->appPath, store.focused()->path);
}

// A reload started while another runs supersedes it: a slow engine list
// that ends after the switch to Leftovers mode is dropped unseen.
TEST(UninstallList, TheNewestReloadWins)
{
    Home home(Home::Kind::testHome);
    Engine engine;
    const QString tool = home.app(s("Tool"), s("org.maker.tool"));
    home.file("Library/Caches/com.gone.alpha/a.bin", 7000);
    engine.answerList(list({listRow(s("Tool"), s("org.maker.tool"), tool, s("10 MB"))}));
    TestEnvironment::ScopedEnv slow("STANDIN_SLEEP", "1");

    UninstallStore store([](const QString&) { return false; });
    QFuture<void> first = store.reload();
    store.setMode(UninstallStore::Mode::leftovers);
    QFuture<void> second = store.reload();
    ASSERT_TRUE(await(second));
    ASSERT_TRUE(await(first));
    EXPECT_EQ(names(store.apps()), QStringList{s("com.gone.alpha")});
    EXPECT_EQ(store.phase(), LoadPhase::ready());
}
