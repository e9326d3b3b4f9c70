/*
 * Checks which items in a home Library are tied to an application, with what confidence, size and
 * flags. An AppIdentity goes in; match judges a single name, relatedItems applies such rules
 * across the known Library folders, and adopting puts one path named by the engine through the
 * same kind of screening. byteCount supplies sizes, from a bulk sizer or from a capped walk when
 * that gives nothing. FinderTest builds a fresh temporary home for each test. Answers about paths
 * that lead out of the home are remembered between calls, so tests that need fresh ones call
 * clearEscapeAnswers first.
 */
#include "LeftoverTestSupport.h"
#include "support/VolumeType.h"

#include "system/files/DirectorySize.h"

#include <QtConcurrent/QtConcurrentMap>

#include <optional>
#include <random>

#include <fcntl.h>
#include <unistd.h>
#include "support/TestEnvironment.h"

using namespace LeftoverTestSupport;
namespace AL = AppLeftovers;
using Conf = AL::LeftoverConfidence;

namespace {

// The identity most tests share. Its main identifier is in mixed case while the files on disk use
// lower case, so each match also proves that case is ignored.
AL::AppIdentity editor(const QString& path = {})
{
    AL::AppIdentity id;
    id.bundleID = s("Com.Vendor.Editor");
    id.name = s("Editor");
    id.executable = s("EditorBin");
    id.teamID = s("ABCDE12345");
    // com.vendor.both stands in this list and in the unticked one below. The related list must
    // win: the table expects high confidence for it, and medium for Net.Share.Kit, which is only
    // unticked.
    id.relatedBundleIDs = {s("com.vendor.editor.helper"), s("com.vendor.both")};
    id.untickedBundleIDs = {s("Net.Share.Kit"), s("com.vendor.both")};
    id.path = path;
    return id;
}

} // namespace

// Identifier rules: a known ending such as .plist or .savedState may follow, and so may a host
// part of twelve hex digits or a UUID. Thirteen digits, or more text after the host part, end the
// match. A team prefix may stand before "group.", but not after it. The bundle ID handed back is
// in lower case when the main identifier matched, but keeps the identity's spelling when a name or
// an unticked identifier did.
TEST(LeftoverMatch, NamesByTable)
{
    const AL::AppIdentity id = editor();
    // Name rules, medium confidence at best: the application's or executable's name must be the
    // whole entry, or be followed by a known ending. Diagnostic reports may add a hyphen and then
    // a digit, with anything up to .ips, .crash or .diag, so "Editor-x2024.ips" and "Editor-.ips"
    // fail. An empty confidence means that no match is expected, and the bundle ID column is then
    // not looked at.
    const struct { const char* name; const char* bundleID; std::optional<Conf> confidence; } cases[] = {
        {"com.vendor.editor.plist", "com.vendor.editor", Conf::high},
        {"COM.VENDOR.EDITOR.savedState", "com.vendor.editor", Conf::high},
        {"com.vendor.editor.binarycookies", "com.vendor.editor", Conf::high},
        {"com.vendor.editor.0123456789ab", "com.vendor.editor", Conf::high},
        {"com.vendor.editor.0123456789AB.plist", "com.vendor.editor", Conf::high},
        {"com.vendor.editor.01234567-89AB-CDEF-0123-456789ABCDEF", "com.vendor.editor", Conf::high},
        {"com.vendor.editor.0123456789abc", "", std::nullopt},
        {"com.vendor.editor.0123456789ab.extra", "", std::nullopt},
        {"com.vendor.editor.helper.plist", "com.vendor.editor.helper", Conf::high},
        {"group.com.vendor.editor", "com.vendor.editor", Conf::high},
        {"groups.com.vendor.editor", "com.vendor.editor", Conf::high},
        {"ABCDE12345.com.vendor.editor", "com.vendor.editor", Conf::high},
        {"abcde12345.group.com.vendor.editor", "com.vendor.editor", Conf::high},
        {"group.ABCDE12345.com.vendor.editor", "", std::nullopt},
        {"net.share.kit", "Net.Share.Kit", Conf::medium},
        {"com.vendor.both", "com.vendor.both", Conf::high},
        {"Editor", "Com.Vendor.Editor", Conf::medium},
        {"editor.plist", "Com.Vendor.Editor", Conf::medium},
        {"Editor.Extra", "", std::nullopt},
        {"EditorBin", "Com.Vendor.Editor", Conf::medium},
        {"Editor-2024-01-01-101010.ips", "Com.Vendor.Editor", Conf::medium},
        {"editorbin-9.crash", "Com.Vendor.Editor", Conf::medium},
        {"Editor-\u0663x.diag", "Com.Vendor.Editor", Conf::medium}, // any Unicode digit
        {"Editor_2024.ips", "", std::nullopt},
        {"Editor-x2024.ips", "", std::nullopt},
        {"Editor-2024.txt", "", std::nullopt},
        {"Editor-.ips", "", std::nullopt},
        {"com.vendor.editor\n", "", std::nullopt},
        {"...", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto m = AL::match(s(c.name), id, {});
        if (!c.confidence) {
            EXPECT_FALSE(m) << c.name;
            // Goes on to the next row, since the ASSERT below would end the test for a row that
            // rightly has no match.
            continue;
        }
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->bundleID, s(c.bundleID)) << c.name;
        EXPECT_EQ(m->confidence, *c.confidence) << c.name;
    }
}

TEST(LeftoverMatch, ShortNamesCanonicalFormsAndSuffixIdentifiers)
{
    AL::AppIdentity id = identity("com.vendor.app", "Abc");
    // Three characters are too few for a name to count as evidence, in a report name as well. With
    // a fourth, "Abcd", the same rule matches.
    EXPECT_FALSE(AL::match(s("Abc"), id, {}));
    EXPECT_FALSE(AL::match(s("Abc-1.ips"), id, {}));
    id.name = s("Abcd");
    EXPECT_TRUE(AL::match(s("abcd"), id, {}));
    // The identifier ends like the ".app" suffix: its folder and files still match.
    EXPECT_EQ(AL::match(s("com.vendor.app"), id, {}), (AL::LeftoverMatch{s("com.vendor.app"), Conf::high}));
    EXPECT_EQ(AL::match(s("com.vendor.app.plist"), id, {}), (AL::LeftoverMatch{s("com.vendor.app"), Conf::high}));
    EXPECT_EQ(AL::match(s("group.com.vendor.app"), id, {}), (AL::LeftoverMatch{s("com.vendor.app"), Conf::high}));
    // "com.vendor" is what remains when .app is cut off the identifier as if it were an ending. It
    // must not match, or the application would claim its vendor's shared folder.
    EXPECT_FALSE(AL::match(s("com.vendor"), id, {}));

    // Names in decomposed form match their composed twins; four characters
    // count as perceived, not as code units.
    AL::AppIdentity cafe = identity("com.cafe.app", "Caf\u00e9");
    // The identity holds é as one code point and the file name holds e plus a combining accent, so
    // comparing code units would fail.
    EXPECT_TRUE(AL::match(s("cafe\u0301"), cafe, {}));
    EXPECT_TRUE(AL::match(s("CAFE\u0301-1.ips"), cafe, {}));
    AL::AppIdentity three = identity("com.short.app", "Ab\u00e9");
    // "abe" plus the accent is four code units but three perceived characters, so it stays under
    // the minimum.
    EXPECT_FALSE(AL::match(s("abe\u0301"), three, {}));
}

class FinderTest : public LeftoverTest {
protected:
    TempHome home;
    QString lib(const char* relative) const { return home.path() + s("/Library/") + s(relative); }

    // Lays out items that must be found next to ones that must not: other vendors' files, a folder
    // outside the searched set, and links leading out of the Library. Tests below name these paths
    // literally, so a change here changes their expected lists.
    void buildLibrary()
    {
        writeBytes(lib("Preferences/com.vendor.editor.plist"), QByteArray(10, 'p'));
        writeBytes(lib("Preferences/ByHost/com.vendor.editor.0123456789AB.plist"), "h");
        writeBytes(lib("Preferences/com.apple.finder.plist"), "a");
        // 20000 bytes here and 9000 one level deeper: the 29000 that the size check expects at the
        // least, which shows that subfolders are counted.
        writeBytes(lib("Caches/com.vendor.editor/a"), QByteArray(20000, 'c'));
        writeBytes(lib("Caches/com.vendor.editor/b/c"), QByteArray(9000, 'c'));
        writeBytes(lib("Caches/com.other.app/x"), "o");
        writeBytes(lib("Application Support/Editor/data"), QByteArray(5000, 'd'));
        QDir().mkpath(lib("Containers/com.vendor.editor"));
        QDir().mkpath(lib("Group Containers/ABCDE12345.com.vendor.editor"));
        writeBytes(lib("LaunchAgents/com.vendor.editor.helper.plist"), "l");
        writeBytes(lib("LaunchDaemons/com.vendor.editor.helper.plist"), "l");
        writeBytes(lib("Logs/DiagnosticReports/Editor-2024-01-01-101010.ips"), "r");
        writeBytes(lib("Logs/Editor.log"), "g");
        // The name matches perfectly, but Mail is not among the folders searched, so it must never
        // be offered.
        writeBytes(lib("Mail/com.vendor.editor"), "m");
        writeBytes(home("Elsewhere/x"), "e");
        // Both linked entries have matching names, so only the check for links can keep them out.
        makeLink(home("Elsewhere"), lib("Caches/com.vendor.editor.0123456789ab"));
        makeLink(home("Elsewhere"), lib("WebKit/com.vendor.editor"));
        writeBytes(home("Elsewhere2/com.vendor.editor.plist"), "e");
        makeLink(home("Elsewhere2"), lib("Cookies"));       // a Library folder that is a link
        // The bundle lies in the home's own Applications folder, one of the places from which an
        // application may be offered.
        makeBundle(home("Applications/Editor.app"), s("com.vendor.editor"));
    }
};

TEST_F(FinderTest, RelatedItemsFieldsAndOrder)
{
    buildLibrary();
    const QString app = home("Applications/Editor.app");
    const auto items = AL::relatedItems(editor(app), home.path(), true, {});

    QHash<QString, AL::LeftoverItem> byPath;
    for (const auto& item : items)
        byPath.insert(item.path, item);
    // The hash keeps one item for each path, so a path listed twice would make it smaller than the
    // list.
    EXPECT_EQ(byPath.size(), items.size()); // never twice
    // The whole set is compared, so anything extra fails too: the Apple and other-vendor files,
    // the Mail entry, both links and the file behind the linked Cookies folder.
    EXPECT_EQ(QSet<QString>(byPath.keyBegin(), byPath.keyEnd()),
              (QSet<QString>{app, lib("Preferences/com.vendor.editor.plist"),
                             lib("Preferences/ByHost/com.vendor.editor.0123456789AB.plist"),
                             lib("Caches/com.vendor.editor"), lib("Application Support/Editor"),
                             lib("Containers/com.vendor.editor"),
                             lib("Group Containers/ABCDE12345.com.vendor.editor"),
                             lib("LaunchAgents/com.vendor.editor.helper.plist"),
                             lib("LaunchDaemons/com.vendor.editor.helper.plist"),
                             lib("Logs/DiagnosticReports/Editor-2024-01-01-101010.ips"), lib("Logs/Editor.log")}));

    const auto& application = byPath[app];
    EXPECT_EQ(application.category, s("Application"));
    EXPECT_TRUE(application.isApplication);
    EXPECT_EQ(application.bundleID, s("Com.Vendor.Editor"));
    const auto& caches = byPath[lib("Caches/com.vendor.editor")];
    // The size is the room taken on disk, summed over the folder, not the sum of file lengths.
    EXPECT_EQ(caches.bytes, double(*DirectorySize::allocatedBytes(lib("Caches/com.vendor.editor"))));
    EXPECT_GE(caches.bytes, 29000);
    EXPECT_EQ(caches.confidence, Conf::high);
    EXPECT_EQ(caches.bundleID, s("com.vendor.editor"));
    EXPECT_FALSE(caches.isPersonal);
    const auto& containers = byPath[lib("Containers/com.vendor.editor")];
    EXPECT_TRUE(containers.isPersonal);
    EXPECT_TRUE(containers.needsFullDiskAccess);
    EXPECT_EQ(byPath[lib("Application Support/Editor")].confidence, Conf::medium);
    EXPECT_EQ(byPath[lib("Logs/DiagnosticReports/Editor-2024-01-01-101010.ips")].category, s("Diagnostics"));
    // The two files have the same name; only the folder decides that an administrator is needed.
    EXPECT_TRUE(byPath[lib("LaunchDaemons/com.vendor.editor.helper.plist")].needsAdministrator);
    EXPECT_FALSE(byPath[lib("LaunchAgents/com.vendor.editor.helper.plist")].needsAdministrator);
    for (const auto& item : items)
        EXPECT_FALSE(item.suppressDefaultSelection);

    // Largest first, and equal sizes by path. The comparison is strict, so the order is fully
    // fixed and doesn't depend on how the folders were listed.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const auto& a = items[i - 1];
        const auto& b = items[i];
        EXPECT_TRUE(a.bytes > b.bytes || (a.bytes == b.bytes && a.path < b.path)) << b.path.toStdString();
    }

    const auto withoutApp = AL::relatedItems(editor(app), home.path(), false, {});
    // Leaving out the application removes that one item and nothing else.
    EXPECT_EQ(withoutApp.size(), items.size() - 1);
}

TEST_F(FinderTest, RefusedIdentitiesYieldNothing)
{
    buildLibrary();
    // Each identity here differs from the working one in a single point, so the empty answer has
    // just that point as its cause: an Apple identifier, a system path or an empty identifier.
    AL::AppIdentity apple = editor(home("Applications/Editor.app"));
    apple.bundleID = s("com.apple.TextEdit");
    EXPECT_TRUE(AL::relatedItems(apple, home.path(), true, {}).isEmpty());
    AL::AppIdentity system = editor(s("/System/Applications/Editor.app"));
    EXPECT_TRUE(AL::relatedItems(system, home.path(), true, {}).isEmpty());
    AL::AppIdentity empty = editor();
    empty.bundleID.clear();
    EXPECT_TRUE(AL::relatedItems(empty, home.path(), true, {}).isEmpty());
    // A bundle outside the application folders is not offered; the search goes on.
    const auto items = AL::relatedItems(editor(home("Elsewhere/Editor.app")), home.path(), true, {});
    EXPECT_FALSE(items.isEmpty());
    for (const auto& item : items)
        EXPECT_FALSE(item.isApplication);
}

TEST_F(FinderTest, AdoptingEnginePathsByTable)
{
    buildLibrary();
    const QString app = home("Applications/Editor.app");
    const AL::AppIdentity id = editor(app);
    const QString h = home.path();
    // An empty expected path means refusal. Accepted paths come back in clean form: "~" is
    // expanded, doubled slashes, ".." and a trailing slash are gone. A relative path is refused,
    // since nothing says what it is relative to. Depth counts as well: "Application
    // Support/Editor" is an item, while "Editor/data" inside it and the Preferences folder itself
    // are not.
    const struct { QString path; QString expected; const char* category; } cases[] = {
        {lib("Application Support/Editor"), lib("Application Support/Editor"), "Application Support"},
        {lib("Application Support/Editor/data"), {}, ""},
        {lib("Preferences/ByHost/com.vendor.editor.0123456789AB.plist"),
         lib("Preferences/ByHost/com.vendor.editor.0123456789AB.plist"), "Preferences"},
        {lib("Preferences"), {}, ""},
        {lib("Logs/DiagnosticReports/Editor-2024-01-01-101010.ips"),
         lib("Logs/DiagnosticReports/Editor-2024-01-01-101010.ips"), "Diagnostics"},
        {s("~/Library/Caches/com.vendor.editor"), lib("Caches/com.vendor.editor"), "Caches"},
        {lib("Caches/../Caches/com.vendor.editor/"), lib("Caches/com.vendor.editor"), "Caches"},
        {h + s("//Library//Caches//com.vendor.editor"), lib("Caches/com.vendor.editor"), "Caches"},
        {s("Library/Caches/com.vendor.editor"), {}, ""},
        {lib("Caches/com.vendor.editor.0123456789ab"), {}, ""},   // a link
        {lib("WebKit/com.vendor.editor"), {}, ""},                // a link
        {lib("Cookies/com.vendor.editor.plist"), {}, ""},         // inside a linked folder
        {lib("Mail/com.vendor.editor"), {}, ""},
        {lib("Caches/com.other.app"), {}, ""},
        {lib("Preferences/com.apple.finder.plist"), {}, ""},
        {app, app, "Application"},
        {app + s("/"), app, "Application"},
    };
    for (const auto& c : cases) {
        // The path comes from outside, so it is judged by the identity and the disk anew; being
        // named by the engine is not enough.
        const auto item = AL::adopting(c.path, id, h, true, {});
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(item) << c.path.toStdString();
            continue;
        }
        ASSERT_TRUE(item) << c.path.toStdString();
        EXPECT_EQ(item->path, c.expected);
        EXPECT_EQ(item->category, s(c.category));
    }
    // The same path was accepted in the table; with the application left out of the request it no
    // longer is.
    EXPECT_FALSE(AL::adopting(app, id, h, false, {}));
    // The path lies below Logs as well as below Logs/DiagnosticReports; the more specific folder
    // has to give the category.
    const auto byHost = AL::libraryFolder(lib("Logs/DiagnosticReports/x"), h);
    ASSERT_TRUE(byHost);
    EXPECT_EQ(byHost->category, s("Diagnostics"));
    // Entry 2 must be Preferences, so these checks depend on the order of libraryFolders. A folder
    // relative to itself gives an empty list, and the next line shows that such an empty remainder
    // is no item to offer.
    EXPECT_EQ(AL::relativeComponents(lib("Preferences"), AL::libraryFolders().at(2), h), QStringList());
    EXPECT_FALSE(AL::isReviewDepth({}, AL::libraryFolders().at(2)));
    // ByHost adds one permitted level under Preferences. The same two components are too deep in
    // entry 1.
    EXPECT_TRUE(AL::isReviewDepth({s("ByHost"), s("x")}, AL::libraryFolders().at(2)));
    EXPECT_FALSE(AL::isReviewDepth({s("ByHost"), s("x")}, AL::libraryFolders().at(1)));
}

// Two installed applications whose identifiers differ by a name suffix: the
// shorter one's stem rule must not claim the longer one's folders.
TEST_F(FinderTest, AnotherInstalledApplicationsFoldersAreNeverClaimed)
{
    const QString h = home.path();
    const char* editorsOwn[] = {"Application Support/com.vendor.editor", "Preferences/com.vendor.editor.plist",
                                "Caches/com.vendor.editor"};
    // Each name is the longer identifier, some with a group or team prefix, a host part or an
    // ending. Cutting off .app would turn them into the editor's names.
    const char* appsOwn[] = {"Application Support/com.vendor.editor.app", "Caches/com.vendor.editor.app",
                             "Preferences/com.vendor.editor.app.plist",
                             "Group Containers/group.com.vendor.editor.app",
                             "Group Containers/ABCDE12345.com.vendor.editor.app",
                             "Preferences/ByHost/com.vendor.editor.app.0123456789AB.plist",
                             "Saved Application State/com.vendor.editor.app.savedState"};
    // Puts a file inside each path, so all of them are folders here, even those ending in .plist.
    for (const char* path : editorsOwn)
        writeBytes(lib(path) + s("/x"), "e");
    for (const char* path : appsOwn)
        writeBytes(lib(path) + s("/x"), "a");
    makeBundle(home("Applications/Editor.app"), s("com.vendor.editor"));
    makeBundle(home("Applications/EditorApp.app"), s("com.vendor.editor.app"));

    AL::AppIdentity editor = identity("com.vendor.editor", "Editor", home("Applications/Editor.app"));
    editor.teamID = s("ABCDE12345");
    // The spelling differs from the bundle's on disk, so telling the two applications apart must
    // ignore case too.
    AL::AppIdentity app = identity("Com.Vendor.Editor.App", "Editor App", home("Applications/EditorApp.app"));
    // Both have the same team, so the team prefix can't decide whose group container it is; the
    // identifier after it must.
    app.teamID = s("ABCDE12345");
    const QList<AL::AppIdentity> installed{editor, app};
    const auto under = [&](const auto& list) {
        QSet<QString> set;
        for (const char* path : list)
            set.insert(lib(path));
        return set;
    };

    // For "com.vendor.editor.app", the editor's rule sees its own identifier plus an ending, but
    // the second application's identifier fits the whole name. Passing the installed list is what
    // lets the closer owner win.
    const QStringList forEditor = paths(AL::relatedItems(editor, h, false, installed));
    EXPECT_EQ(QSet<QString>(forEditor.begin(), forEditor.end()), under(editorsOwn));
    const QStringList forApp = paths(AL::relatedItems(app, h, false, installed));
    EXPECT_EQ(QSet<QString>(forApp.begin(), forApp.end()), under(appsOwn));
    // Alone on the machine, the stem rule still finds the suffixed folder.
    EXPECT_TRUE(paths(AL::relatedItems(editor, h, false, {editor}))
                    .contains(lib("Application Support/com.vendor.editor.app")));

    // The engine's dry run naming the other application's folder is not adopted.
    for (const char* path : appsOwn)
        EXPECT_FALSE(AL::adopting(lib(path), editor, h, false, installed)) << path;
    // The editor's own folder still passes with the same installed list, so the refusals above are
    // not a blanket no.
    EXPECT_TRUE(AL::adopting(lib("Caches/com.vendor.editor"), editor, h, false, installed));
}

TEST_F(FinderTest, ByteCountAndItsCappedFallback)
{
    writeBytes(home("file"), QByteArray(5000, 'f'));
    writeBytes(home("tree/a"), QByteArray(100, 'a'));
    writeBytes(home("tree/sub/b"), QByteArray(200, 'b'));
    writeBytes(home("tree/.hidden"), QByteArray(300, 'h'));
    writeBytes(home("outside/big"), QByteArray(7000, 'o'));
    makeLink(home("outside"), home("tree/link"));
    makeLink(home("file"), home("filelink"));

    // At least, not exactly: a file can take more room than its length because space is given out
    // in blocks.
    EXPECT_GE(AL::byteCount(home("file")), 5000);
    // A link counts as nothing, although its target holds 5000 bytes.
    EXPECT_EQ(AL::byteCount(home("filelink")), 0);
    EXPECT_EQ(AL::byteCount(home("missing")), 0);
    EXPECT_EQ(AL::byteCount(home("tree")), double(*DirectorySize::allocatedBytes(home("tree"))));
    // A sparse file counts the room it takes, as du counts it, not its length.
    const QString sparse = home("disk.img");
    {
        // The length is 64 MiB, but only 8192 bytes are written, at the 32 MiB mark. The block
        // closes the file so that its data is handed to the system before it is measured.
        QFile holes(sparse);
        ASSERT_TRUE(holes.open(QIODevice::WriteOnly));
        ASSERT_TRUE(holes.resize(qint64(64) << 20));
        ASSERT_TRUE(holes.seek(qint64(32) << 20));
        ASSERT_EQ(holes.write(QByteArray(8192, 's')), 8192);
    }
    // Where the file system doesn't report allocation, these two checks would mean nothing, so
    // they are skipped.
    if (TestEnvironment::reportsAllocation(home.path())) {
        EXPECT_EQ(AL::byteCount(sparse), double(TestEnvironment::allocatedOf(sparse)));
        EXPECT_LT(AL::byteCount(sparse), double(qint64(1) << 20));
    }

    // A sizer that returns no value is how failure is told apart from a size of zero; it sends
    // byteCount to the walk.
    const AL::BulkSizer failing = [](const QString&) { return std::optional<qint64>(); };
    // 100 + 200 + 300, so the hidden file is included; following the link would have added 7000.
    EXPECT_EQ(AL::byteCount(home("tree"), failing), 600); // logical sizes, link not followed
    EXPECT_EQ(AL::walkedBytes(home("missing")), 0);
    // Entries in listing order: the cap stops the walk part-way.
    const double partial = AL::walkedBytes(home("tree"), 2);
    EXPECT_LT(partial, 600);
    EXPECT_EQ(AL::walkedBytes(home("tree"), 5), 600);
}

TEST_F(FinderTest, FallbackWalkStopsAfterTwentyThousandEntries)
{
    QDir().mkpath(home("many"));
    const QByteArray folder = QFile::encodeName(home("many/f"));
    // Fifty files more than the limit, with one byte in each, so the byte total is also the number
    // of files counted.
    for (int i = 0; i < AL::kFallbackWalkLimit + 50; ++i) {
        const int fd = ::open(QByteArray(folder + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    const AL::BulkSizer failing = [](const QString&) { return std::optional<qint64>(); };
    // Exactly the limit: the walk neither stops early nor runs on into the last fifty, and it
    // returns the partial sum instead of failing.
    EXPECT_EQ(AL::byteCount(home("many"), failing), AL::kFallbackWalkLimit);
}

TEST_F(FinderTest, ParallelCallsGiveTheSerialResults)
{
    buildLibrary();
    QList<AL::AppIdentity> identities;
    // Odd entries get another bundle ID, so calls with different right answers run side by side
    // and a mix-up between threads would show.
    for (int i = 0; i < 8; ++i) {
        AL::AppIdentity id = editor(home("Applications/Editor.app"));
        if (i % 2)
            id.bundleID = s("com.other.app");
        identities.append(id);
    }
    QList<QList<AL::LeftoverItem>> serial;
    for (const auto& id : identities)
        serial.append(AL::relatedItems(id, home.path(), true, {}));
    for (int round = 0; round < 3; ++round) {
        // Empties the remembered answers before each round, so the threads have to fill them at
        // the same time instead of only reading what the serial pass left.
        AL::clearEscapeAnswers();
        // blockingMapped keeps the order of its input, so the two lists can be compared entry by
        // entry.
        const QList<QList<AL::LeftoverItem>> parallel = QtConcurrent::blockingMapped(
            identities, [&](const AL::AppIdentity& id) { return AL::relatedItems(id, home.path(), true, {}); });
        EXPECT_EQ(parallel, serial);
    }
}

// Generated Library trees with links at random depths, protected roots and
// Apple names: whatever the finder offers, the guard with fresh facts allows.
TEST_F(FinderTest, GuardWithoutCacheAllowsEverythingOffered)
{
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing tree
    // comes up again on the next run.
    std::mt19937 random(20261216);
    // A mix of names that match, Apple's and another vendor's, and names of real Library folders,
    // which can therefore also turn up deep inside another folder.
    const QStringList names = {
        s("com.vendor.editor"), s("com.vendor.editor.plist"), s("com.vendor.editor.0123456789AB.plist"),
        s("group.com.vendor.editor"), s("ABCDE12345.com.vendor.editor"), s("Editor"), s("EditorBin"),
        s("com.apple.editor"), s("net.share.kit"), s("ByHost"), s("Editor-1.ips"), s("com.vendor.both"),
        s("Caches"), s("Preferences"), s("com.other.app")};
    for (int round = 0; round < 8; ++round) {
        TempHome tree;
        const QString libRoot = tree("Library");
        QStringList made;
        for (int n = 0; n < 40; ++n) {
            // Draws from the first fifteen folders, so the list must have at least that many.
            const auto& folder = AL::libraryFolders().at(int(random() % 15));
            QString path = libRoot + QLatin1Char('/') + folder.directory;
            const int depth = 1 + int(random() % 3);
            for (int d = 0; d < depth; ++d)
                path += QLatin1Char('/') + names.at(int(random() % names.size()));
            // One in four is a link, one in four a folder, and the other half are files. An
            // earlier draw may already hold the path or block it; the path is still recorded,
            // since refused and absent paths are useful input too.
            const int kind = int(random() % 4);
            if (kind == 0) {
                QDir().mkpath(tree.path() + s("/outside/") + QString::number(n));
                QDir().mkpath(QFileInfo(path).absolutePath());
                ::symlink(QFile::encodeName(tree("outside")).constData(), QFile::encodeName(path).constData());
            } else if (kind == 1) {
                QDir().mkpath(path);
            } else {
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("x");
            }
            made.append(path);
        }
        // A Library folder that is itself a link, now and then.
        if (round % 3 == 0) {
            // The real folder has to go first, or the link could not take its place. This happens
            // in rounds 0, 3 and 6.
            TestEnvironment::removeTree(QFile::encodeName(libRoot + s("/Logs")));
            QDir().mkpath(tree("outside/logs"));
            writeBytes(tree("outside/logs/com.vendor.editor.log"), "x");
            makeLink(tree("outside/logs"), libRoot + s("/Logs"));
            made.append(libRoot + s("/Logs/com.vendor.editor.log"));
        }
        // Adds roots that must not be removed, the system-wide Library and a relative path, none
        // of which a random draw would give.
        made.append({libRoot, libRoot + s("/Caches"), libRoot + s("/Preferences/ByHost"), s("/"), s("~"),
                     s("/Library/Caches"), s("../Library/Caches/com.vendor.editor")});
        makeBundle(tree("Applications/Editor.app"), s("com.vendor.editor"));
        const AL::AppIdentity id = editor(tree("Applications/Editor.app"));
        // Makes the finder judge this tree by what is on disk now, not by answers from an earlier
        // round.
        AL::clearEscapeAnswers();
        for (const auto& item : AL::relatedItems(id, tree.path(), true, {}))
            EXPECT_EQ(AL::pathRefusal(item.path, tree.path(), false), std::nullopt) << item.path.toStdString();
        for (const QString& path : made) {
            // A refusal by adopting is fine for any path. Only accepted ones are checked, and by
            // the path handed back, since that is the one a removal would use.
            if (const auto item = AL::adopting(path, id, tree.path(), true, {})) {
                EXPECT_EQ(AL::pathRefusal(item->path, tree.path(), false), std::nullopt) << item->path.toStdString();
            }
        }
    }
}
