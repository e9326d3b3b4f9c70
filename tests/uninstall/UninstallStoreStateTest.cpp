/*
 * Feeds the uninstall store and its preview hand-built rows and checks what they derive: the
 * filtered list, the selection with its sums, shortened paths and leftover groups. Rows go in
 * through setApps(), then mode, filter, search text or selection are set and the results read back
 * by name. One test runs a real reload() over an empty fixture home to see what a load does to
 * toggles and to the rows already there.
 */
#include "UninstallTestSupport.h"

#include <QSignalSpy>
#include <QTimeZone>

using namespace UninstallTestSupport;

namespace {

// The path is built from the name, so app("Old", ...) lies at /Applications/Old.app and rows with
// different names never share a path.
ZiveApp app(const char* name, const char* bundleId, const char* source = "App", const char* size = "",
            std::optional<QDateTime> lastUsed = std::nullopt)
{
    ZiveApp row;
    row.name = s(name);
    row.bundleId = s(bundleId);
    row.source = s(source);
    row.size = s(size);
    row.path = s("/Applications/") + s(name) + s(".app");
    row.lastUsedDate = lastUsed;
    return row;
}

UninstallPreview::Leftover leftover(const char* path, double bytes, const char* category)
{
    UninstallPreview::Leftover row;
    row.path = s(path);
    row.bytes = bytes;
    row.category = s(category);
    return row;
}

} // namespace

TEST(UninstallStoreState, TheListFiltersAndSearchesByTable)
{
    // The clock is passed to filtered(), so the result does not depend on the day of the run. Six
    // months before 31 August would be 31 February; it falls back to the month's last day, the
    // 29th in 2024.
    const QDateTime now(QDate(2024, 8, 31), QTime(12, 0), Qt::UTC);
    const QDateTime cutoff(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC); // six calendar months back
    UninstallStore store;
    // Old lies one second before the cutoff, Edge exactly on it and Never has no date, so the
    // unused filter must pick Old alone. The first three rows spell their Homebrew source in three
    // ways.
    store.setApps({app("Brewed", "org.brew.one", "Homebrew"), app("Casked", "org.two", "some CASK"),
                   app("Brew", "org.three", "brew"), app("Old", "com.vendor.old", "App Store", "", cutoff.addSecs(-1)),
                   app("Edge", "com.vendor.edge", "Other", "", cutoff), app("Fresh", "com.vendor.fresh", "Other", "", now),
                   app("Never", "com.vendor.never", "Other"), app("Caf\u00e9 Noir", "net.cafe", "Other")});

    // The first Leftovers row takes its names from the store while the table is built, so
    // setApps() has to come first.
    const struct {
        UninstallStore::Mode mode;
        UninstallStore::Filter filter;
        const char* search;
        QStringList shown;
    } cases[] = {
        {UninstallStore::Mode::uninstall, UninstallStore::Filter::homebrew, "", {s("Brewed"), s("Casked"), s("Brew")}},
        // Strictly earlier than the cutoff; no date is never unused.
        {UninstallStore::Mode::uninstall, UninstallStore::Filter::unused, "", {s("Old")}},
        {UninstallStore::Mode::reset, UninstallStore::Filter::unused, "old", {s("Old")}},
        // Leftovers mode always shows all; the search still applies.
        {UninstallStore::Mode::leftovers, UninstallStore::Filter::homebrew, "", names(store.apps())},
        {UninstallStore::Mode::leftovers, UninstallStore::Filter::unused, "vendor.", {s("Old"), s("Edge"), s("Fresh"), s("Never")}},
        // By identifier as well as by name, ignoring case, as typed.
        {UninstallStore::Mode::uninstall, UninstallStore::Filter::all, "ORG.T", {s("Casked"), s("Brew")}},
        {UninstallStore::Mode::uninstall, UninstallStore::Filter::all, "Old ", {}},
        {UninstallStore::Mode::uninstall, UninstallStore::Filter::all, "caf\u00c9", {s("Caf\u00e9 Noir")}},
        // A decomposed accent finds the composed name.
        {UninstallStore::Mode::uninstall, UninstallStore::Filter::all, "cafe\u0301 n", {s("Caf\u00e9 Noir")}},
    };
    // One store serves all cases, so each sets mode, filter and search anew; a setter left out
    // would let the previous case decide the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " mode " + std::to_string(int(c.mode)) + " filter "
                     + std::to_string(int(c.filter)));
        store.setMode(c.mode);
        store.setFilter(c.filter);
        store.setSearchText(s(c.search));
        EXPECT_EQ(names(store.filtered(now)), c.shown);
    }
}

TEST(UninstallStoreState, SelectionSumsParseEngineSizesAndCountRowsOnce)
{
    UninstallStore store;
    const ZiveApp a = app("A", "a.a.a", "App", "1.5 GB");
    const ZiveApp b = app("B", "b.b.b", "App", "not a size");
    const ZiveApp c = app("C", "c.c.c", "App", "");
    store.setApps({a, b, c});
    // The spy starts after setApps(), so it counts the two toggles and the changed set, three in
    // all. Setting an equal set again emits nothing.
    QSignalSpy changed(&store, &UninstallStore::selectionChanged);
    store.toggle(a);
    store.toggle(b);
    // A key of no row is ignored.
    QSet<QString> selection = store.selection();
    selection.insert(s("/Applications/Gone.app"));
    store.setSelection(selection);
    EXPECT_EQ(changed.count(), 3);
    store.setSelection(selection);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(names(store.selectedApps()), (QStringList{s("A"), s("B")}));
    // "1.5 GB" is read in steps of 1024, giving 1610612736 bytes; the unreadable and the empty
    // size add 0.
    EXPECT_DOUBLE_EQ(store.selectedBytes(), 1.5 * 1024 * 1024 * 1024);
    EXPECT_DOUBLE_EQ(store.totalBytes(), 1.5 * 1024 * 1024 * 1024);
    store.toggle(a);
    EXPECT_EQ(names(store.selectedApps()), QStringList{s("B")});
    EXPECT_EQ(store.selectedBytes(), 0);
}

TEST(UninstallStoreState, TogglingWaitsWhileTheListLoads)
{
    // Declared before the store, so the fixture home is in place when reload() scans and goes away
    // only after the store.
    Home home;
    UninstallStore store([](const QString&) { return false; });
    const ZiveApp a = app("A", "a.a.a");
    store.setApps({a});
    // The store is busy as soon as reload() returns, before the event loop has run, so the toggle
    // below is dropped.
    QFuture<void> loading = store.reload();
    ASSERT_TRUE(store.isBusy());
    store.toggle(a);
    EXPECT_TRUE(store.selection().isEmpty());
    ASSERT_TRUE(await(loading));
    // The native scan of an empty home lists nothing.
    EXPECT_TRUE(store.apps().isEmpty());
    EXPECT_EQ(store.statusNote(), s("No applications found."));
}

TEST(UninstallStoreState, DisplayPathShortensOnlyTheHomeAndWhatIsInsideIt)
{
    // The home is an argument, so the cases do not depend on the account running them. A shared
    // prefix is not enough: /home/u2/x begins with /home/u but lies outside it.
    const QString home = s("/home/u");
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/u", "~"},
        {"/home/u/Library/Caches/x", "~/Library/Caches/x"},
        {"/home/u2/x", "/home/u2/x"},
        {"/home/ux", "/home/ux"},
        {"/Library/Caches/x", "/Library/Caches/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(leftover(c.path, 0, "").displayPath(home), s(c.shown));
    }
}

TEST(UninstallStoreState, GroupsByCategoryInCodePointOrderLargestFirstWithin)
{
    UninstallPreview preview;
    preview.leftovers = {leftover("/c1", 10, "Caches"), leftover("/w", 5, "WebKit storage"),
                         leftover("/s1", 1, "Application Support"), leftover("/c2", 30, "Caches"),
                         leftover("/s2", 2, "Application Scripts"), leftover("/l", 3, "application logs")};
    QStringList order;
    QList<double> sums;
    for (const UninstallPreview::Group& group : preview.groups()) {
        order.append(group.name);
        sums.append(group.bytes);
    }
    // Capitals sort before small letters, so "application logs" comes after "WebKit storage". Size
    // has no say between groups: Caches, with 10 + 30 = 40, stays third.
    EXPECT_EQ(order, (QStringList{s("Application Scripts"), s("Application Support"), s("Caches"),
                                  s("WebKit storage"), s("application logs")}));
    EXPECT_EQ(sums, (QList<double>{2, 1, 40, 5, 3}));
    EXPECT_EQ(preview.groups().at(2).items.first().path, s("/c2"));
    // Six leftovers fall into five categories; locations follow the categories, not the paths.
    EXPECT_EQ(preview.locationCount(), 5);
    EXPECT_TRUE(UninstallPreview{}.groups().isEmpty());
    EXPECT_EQ(UninstallPreview{}.locationCount(), 0);
    // Minus zero equals zero and hashes alike.
    UninstallPreview::Leftover zero = leftover("/z", 0, "Caches");
    UninstallPreview::Leftover minusZero = leftover("/z", -0.0, "Caches");
    EXPECT_EQ(zero, minusZero);
    // Equal values must hash alike, or a QSet could hold both. The two zeros differ in their sign
    // bit, so hashing the raw bytes would tell them apart.
    EXPECT_EQ(qHash(zero), qHash(minusZero));
}
