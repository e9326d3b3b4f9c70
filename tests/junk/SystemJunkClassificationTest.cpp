/*
 * Checks how the engine's preview lines and the scanned candidates are merged into one
 * SystemJunkPlan: which rows are dropped, where the others are placed, how they would be removed
 * and whether they start ticked. The fixture keeps the inputs as fields. A test fills them, calls
 * assemble(), which hands all of them to the classifier at once, and then looks rows up by path or
 * compares sizes. Fields are read at the moment of that call, so they have to be set before it.
 * Paths are mostly plain text; the download host and device backup tests write files, because
 * there the result depends on what is on disk.
 */
#include "BackupFixtures.h"
#include "JunkTestSupport.h"

#include "junk/SystemJunkClassification.h"
#include "platform/PlatformTrash.h"


#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <thread>
#include "support/TestEnvironment.h"

namespace {

using JunkTestSupport::s;
using Item = SystemJunkPlan::Item;
using Protection = Item::Protection;

// Builds one preview line. The defaults describe a single file that counts in the total, so a test
// spells out count or countsInTotal only where it is about them.
CleanPlan::Item line(const QString& path, double bytes, qint64 count = 1, bool countsInTotal = true)
{
    CleanPlan::Item item;
    item.path = path;
    item.bytes = bytes;
    item.sizeKnown = true;
    item.count = count;
    item.countsInTotal = countsInTotal;
    item.isSelected = false; // the engine's own tick is never read
    return item;
}

// Sets only path, source and size. The optional fields stay unset until a test fills them, and
// that matters because an unset identifier is judged differently from one that is set but empty.
SystemJunkCandidate candidate(const QString& path, SystemJunkSource source, double bytes = 100)
{
    SystemJunkCandidate result;
    result.path = path;
    result.source = source;
    result.bytes = bytes;
    return result;
}

// A home folder on disk; the rules treat a home below /tmp like the fixture
// homes the program runs with.
class SystemJunkAssemble : public ::testing::Test {
protected:
    TestEnvironment::ThrowawayFolder dir{QStringLiteral("/tmp/larkspan-classify-XXXXXX")};
    // Initialised from dir, so dir has to stay declared above it: members are built in declaration
    // order.
    QString home = dir.path();
    CleanPlan preview;
    // Order counts: of several candidates for one path, the first that is not dropped is the one
    // listed.
    QList<SystemJunkCandidate> extras;
    QStringList whitelist;
    QStringList runningIDs;
    QStringList runningPaths;
    // Maps an app's identifier to the name a row shows as its owning app, such as
    // com.example.Editor to Editor.
    QHash<QString, QString> runningNames;

    // Gives an absolute path below the home. Expected paths use it even where the input was
    // written with "~", because the plan holds expanded paths.
    QString at(const char* relative) const { return home + QLatin1Char('/') + s(relative); }

    // Appends and never replaces, so a test that assembles in a loop has to empty preview between
    // rounds.
    void section(const QString& name, const QList<CleanPlan::Item>& items)
    {
        CleanPlan::Category category;
        category.name = name;
        category.items = items;
        preview.categories.append(category);
    }

    // With no arguments the plan takes its time and transcript from the preview; arguments given
    // here win over them. The zone is fixed to UTC so that dates in the texts do not shift with
    // the machine's own zone.
    SystemJunkPlan assemble(std::optional<QDateTime> generatedAt = std::nullopt, const QString& transcript = {}) const
    {
        return SystemJunkClassifier::assemble(preview, extras, whitelist, runningIDs, runningPaths, runningNames,
                                              home, generatedAt, transcript, true, QTimeZone::utc());
    }

    // Compares the path as exact text, so it has to be in the plan's form, without "~" or a
    // trailing slash. The result points into the plan and is valid only as long as that plan
    // lives; nullptr means that no category lists the path.
    static const Item* find(const SystemJunkPlan& plan, const QString& path)
    {
        for (const SystemJunkPlan::Category& category : plan.categories) {
            for (const Item& item : category.items) {
                if (item.path == path)
                    return &item;
            }
        }
        return nullptr;
    }

    // Keeps the plan's order, so comparing the list checks the sorting as well as the values.
    static QList<double> sizes(const SystemJunkPlan& plan, JunkCategory kind)
    {
        QList<double> result;
        for (const SystemJunkPlan::Category& category : plan.categories) {
            if (category.kind == kind) {
                for (const Item& item : category.items)
                    result.append(item.bytes);
            }
        }
        return result;
    }
};

} // namespace

TEST_F(SystemJunkAssemble, EngineLinesWinRepeatsAndSortLargestFirstKeepingArrival)
{
    section(s("User app cache"), {line(at("Library/Caches/com.example.a"), 5, 0),
                                  line(at("Library/Caches/com.example.b"), 9, 3),
                                  line(at("Library/Caches/com.example.c"), 5)});
    // The trailing slash on a and the "~" on c are only other spellings of engine paths, so their
    // 777 and 1 are ignored. Both spellings of d are one path as well, and the first, with 2
    // bytes, is kept. That leaves 5, 9, 5 and 2, sorted to 9, 5, 5, 2.
    extras = {candidate(at("Library/Caches/com.example.a/"), SystemJunkSource::native, 777),
              candidate(s("~/Library/Caches/com.example.c"), SystemJunkSource::native, 1),
              candidate(s("~/Library/Caches/com.example.d"), SystemJunkSource::native, 2),
              candidate(s("~/Library/Caches/com.example.d/"), SystemJunkSource::native, 3)};
    const SystemJunkPlan plan = assemble();

    ASSERT_EQ(plan.categories.size(), 1);
    EXPECT_EQ(plan.categories[0].kind, JunkCategory::userCaches);
    EXPECT_EQ(sizes(plan, JunkCategory::userCaches), (QList<double>{9, 5, 5, 2}));
    const QList<Item>& items = plan.categories[0].items;
    // Both a and c have 5 bytes, so nothing but their arrival decides that a stands before c.
    EXPECT_EQ(items[1].path, at("Library/Caches/com.example.a"));
    EXPECT_EQ(items[2].path, at("Library/Caches/com.example.c"));

    const Item& first = items[1];
    EXPECT_EQ(first.removal, JunkRemoval::engine());
    EXPECT_EQ(first.count, 1); // a count of 0 reads as one file
    EXPECT_EQ(first.safety, JunkSafety::safe);
    EXPECT_TRUE(first.isSelected); // the engine's tick is not carried over
    EXPECT_EQ(items[0].count, 3);
    // Only a candidate named d, so it goes to the Trash instead of through the engine, and its
    // path is listed with the home written out.
    EXPECT_EQ(items[3].removal, JunkRemoval::trash());
    EXPECT_EQ(items[3].path, at("Library/Caches/com.example.d"));
}

TEST_F(SystemJunkAssemble, FirstCandidateWinsAcrossAManyThousandCandidateScan)
{
    // Enough candidates to be judged on several threads: every path arrives
    // three times, the first time in a dropped form (a localisation section),
    // then twice with different sizes; the second arrival must win.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1500; ++i) {
            // The size tells the rounds apart: index 7 has 7 bytes in the first round, 10007 in
            // the second and 20007 in the third. A wrong winner therefore shows in the bytes
            // alone.
            SystemJunkCandidate c = candidate(at("Library/Caches/com.example.app%1").arg(i),
                                              SystemJunkSource::native, double(round * 10000 + i));
            if (round == 0)
                c.sectionName = s("Language resources");
            extras.append(c);
        }
    }
    const SystemJunkPlan plan = assemble();
    const QList<Item> items = plan.items();
    // The 4500 candidates name 1500 different paths, and each of those may be listed only once.
    ASSERT_EQ(items.size(), 1500);
    for (const Item& item : items) {
        // Searching from the end finds the "app" of the last path component even if the random
        // folder name contains one too; adding 3 skips its letters, so com.example.app42 gives 42.
        const int index = item.path.mid(item.path.lastIndexOf(QLatin1String("app")) + 3).toInt();
        EXPECT_EQ(item.bytes, double(10000 + index)) << item.path.toStdString();
    }
    // Sorted largest first, the top row is index 1499 of the second round, 10000 + 1499 = 11499,
    // and the bottom row is index 0 with 10000.
    EXPECT_EQ(items.first().bytes, 11499.0);
    EXPECT_EQ(items.last().bytes, 10000.0);
}

TEST_F(SystemJunkAssemble, PlacesThatMustStayAreNotListed)
{
    // Only /Library/Caches/com.example.x, the line with 4 bytes, is kept. The rest stand for one
    // reason each to drop a line: a document, a path below /System, a preference file, a com.apple
    // cache, a localisation folder or something inside one, the caches folder itself, a relative
    // path and an empty path.
    section(s("Caches"), {line(at("Documents/report.pdf"), 1), line(s("/System/Library/Caches/x"), 1),
                          line(at("Library/Preferences/com.example.plist"), 1),
                          line(s("/Library/Caches/com.apple.x"), 1), line(s("/Library/Caches/com.example.x"), 4),
                          line(at("Library/Caches/en.lproj"), 1),
                          line(at("Library/Caches/com.example.y/fr.lproj/Localizable.strings"), 1),
                          line(at("Library/Caches"), 1), line(s("relative/path"), 1), line(QString(), 1)});
    // The path is an ordinary cache that is accepted from a candidate further down, so it is the
    // section name that drops this line.
    section(s("Language files"), {line(at("Library/Caches/com.example.lang"), 1)});
    // The identifier set on the next line does not rescue this candidate: a path below /System is
    // dropped for a runtime too.
    extras = {candidate(s("/System/Library/Developer/CoreSimulator/Volumes/iOS_21A"), SystemJunkSource::simulator)};
    extras.last().simulatorIdentifier = s("RUNTIME-1");
    // A dropped path does not count as seen: the later candidate is listed.
    extras.append(candidate(at("Library/Caches/com.example.lang"), SystemJunkSource::native, 6));

    const SystemJunkPlan plan = assemble();
    EXPECT_EQ(plan.items().size(), 2);
    const Item* systemCache = find(plan, s("/Library/Caches/com.example.x"));
    ASSERT_NE(systemCache, nullptr);
    EXPECT_EQ(systemCache->category, JunkCategory::systemCaches);
    EXPECT_TRUE(systemCache->isSelected);
    const Item* lateCandidate = find(plan, at("Library/Caches/com.example.lang"));
    ASSERT_NE(lateCandidate, nullptr);
    // Removal by Trash shows that the row was made from the candidate and not from the dropped
    // engine line.
    EXPECT_EQ(lateCandidate->removal, JunkRemoval::trash());
}

TEST_F(SystemJunkAssemble, CategoriesSafetyAndRemovalByRow)
{
    // One candidate with its expected placement. Removal and tick have no column because the
    // checks below derive them from source, safety and category.
    struct Row {
        const char* path;
        SystemJunkSource source;
        const char* section;
        JunkCategory category;
        JunkSafety safety;
    };
    // The location alone does not settle the category: report.pkg lies in the caches folder and
    // still belongs to the installers, which wait for a review, while the cache folder beside it
    // is safe and ticked.
    const std::vector<Row> rows = {
        {"~/.Trash/old.zip", SystemJunkSource::native, "", JunkCategory::trash, JunkSafety::safe},
        {"~/Library/Caches/com.example.x/GPUCache", SystemJunkSource::native, "", JunkCategory::userCaches,
         JunkSafety::safe},
        {"~/Library/Application Support/Slack/Code Cache", SystemJunkSource::engine, "", JunkCategory::appCaches,
         JunkSafety::safe},
        {"~/Library/Logs/com.example.x", SystemJunkSource::native, "", JunkCategory::userLogs, JunkSafety::safe},
        {"/Library/Logs/DiagnosticReports", SystemJunkSource::engine, "", JunkCategory::systemLogs,
         JunkSafety::safe},
        {"~/Library/Developer/Xcode/DerivedData/App-abcdef0123456789", SystemJunkSource::engine, "",
         JunkCategory::developer, JunkSafety::safe},
        {"~/Library/Developer/Toolchains/x", SystemJunkSource::artifact, "Developer Junk", JunkCategory::developer,
         JunkSafety::safe},
        {"~/Library/Caches/report.pkg", SystemJunkSource::native, "", JunkCategory::installers, JunkSafety::review},
        {"~/Downloads/tool.zip.dmg", SystemJunkSource::installer, "Installers", JunkCategory::installers,
         JunkSafety::review},
        {"~/Library/Application Support/MobileSync/Backup/abc", SystemJunkSource::native, "",
         JunkCategory::deviceBackups, JunkSafety::review},
    };
    for (const Row& row : rows) {
        SystemJunkCandidate c = candidate(s(row.path), row.source);
        // An empty text in the table means that the candidate has no section at all, so
        // sectionName stays unset instead of holding an empty name.
        if (*row.section)
            c.sectionName = s(row.section);
        extras.append(c);
    }
    const SystemJunkPlan plan = assemble();
    ASSERT_EQ(plan.items().size(), qsizetype(rows.size()));
    for (const Row& row : rows) {
        // The table writes paths with "~" while the plan holds them expanded, so the key goes
        // through the classifier's own normalize().
        const Item* item = find(plan, SystemJunkClassifier::normalize(s(row.path), home));
        ASSERT_NE(item, nullptr) << row.path;
        EXPECT_EQ(item->category, row.category) << row.path;
        EXPECT_EQ(item->safety, row.safety) << row.path;
        EXPECT_EQ(item->removal,
                  row.source == SystemJunkSource::engine ? JunkRemoval::engine() : JunkRemoval::trash())
            << row.path;
        // Trash items are listed but never ticked; review items wait for the user.
        EXPECT_EQ(item->isSelected, row.safety == JunkSafety::safe && row.category != JunkCategory::trash)
            << row.path;
    }
    // The owning app is the front part of the DerivedData folder's name: App-abcdef0123456789
    // gives App.
    EXPECT_EQ(find(plan, at("Library/Developer/Xcode/DerivedData/App-abcdef0123456789"))->owningApp, s("App"));
}

TEST_F(SystemJunkAssemble, WhateverLiesInATrashIsOnlyTheTrashRows)
{
    // Installers, backups, caches and runtimes that lie in the home's
    // ".Trash", the platform Trash or a drive's Trash are never offered as
    // anything else, so ticking a whole category never puts them in a clean.
    const QString platformTrash = PlatformTrash::trashFolder();
    // The names imitate what the other rules look for, namely disk images, packages, an app cache,
    // a device backup and a build folder, spread over the three kinds of Trash.
    const QStringList paths{at(".Trash/setup.dmg"), platformTrash + "/setup.dmg", platformTrash + "/tool.pkg",
                            platformTrash + "/Library/Caches/com.example.x",
                            platformTrash + "/MobileSync/Backup/00008101-device",
                            platformTrash + "/node_modules", s("/media/ann/USB/.Trash-1000/files/image.iso")};
    for (const QString& path : paths)
        extras.append(candidate(path, SystemJunkSource::native));
    extras.append(candidate(platformTrash + "/installer.pkg", SystemJunkSource::installer));
    extras.append(candidate(platformTrash + "/project/node_modules", SystemJunkSource::artifact));
    SystemJunkCandidate runtime = candidate(platformTrash + "/iOS_21A", SystemJunkSource::simulator);
    runtime.simulatorIdentifier = s("RUNTIME-9");
    extras.append(runtime);
    section(s("Installers"), {line(platformTrash + "/engine.dmg", 7)});

    SystemJunkPlan plan = assemble();
    ASSERT_EQ(plan.categories.size(), 1);
    EXPECT_EQ(plan.categories.first().kind, JunkCategory::trash);
    // Seven native paths and the installer, artifact, runtime and engine rows make eleven. None
    // may be dropped or merged, since a Trash row still has to be shown.
    EXPECT_EQ(plan.items().size(), paths.size() + 4);
    for (const Item& item : plan.items()) {
        EXPECT_EQ(item.category, JunkCategory::trash) << qPrintable(item.path);
        EXPECT_FALSE(item.isSelected) << qPrintable(item.path);
        // If the row kept its simulator removal, ticking it could delete the runtime itself and
        // not just leave a Trash item alone.
        EXPECT_NE(item.removal, JunkRemoval::simulator(s("RUNTIME-9"))) << qPrintable(item.path);
    }
    // Toggling goes through all the kinds, though the plan holds only the trash category, so it
    // also covers kinds that are absent. The request has to stay empty afterwards, in its paths as
    // well as in its runtime identifiers.
    for (JunkCategory kind : kAllJunkCategories)
        plan.toggleCategory(kind);
    EXPECT_TRUE(plan.cleanRequest().paths.isEmpty());
    EXPECT_TRUE(plan.cleanRequest().runtimeIdentifiers.isEmpty());
    EXPECT_EQ(plan.selectedBytes(), 0);
}

// The three candidates differ in their identifier: filled, empty and unset. A set identifier, even
// an empty one, makes the row a risky one that is removed through the simulator; without it the
// folder is judged like other developer files, safe and moved to the Trash.
TEST_F(SystemJunkAssemble, SimulatorRuntimes)
{
    // This runtime has no folder, so a text starting with "runtime:" serves as its path. It is
    // listed under that text unchanged, although a relative path from an engine line is dropped.
    SystemJunkCandidate pathless = candidate(s("runtime:RUNTIME-1"), SystemJunkSource::simulator, 9e9);
    pathless.simulatorIdentifier = s("RUNTIME-1");
    pathless.name = s("iOS 17.0");
    SystemJunkCandidate emptyIdentifier =
        candidate(s("~/Library/Developer/CoreSimulator/Volumes/iOS_20A"), SystemJunkSource::simulator);
    // Assigning a null string still gives the optional a value, and that is the whole difference
    // from noIdentifier.
    emptyIdentifier.simulatorIdentifier = QString();
    SystemJunkCandidate noIdentifier =
        candidate(s("~/Library/Developer/CoreSimulator/Volumes/iOS_19A"), SystemJunkSource::simulator);
    extras = {pathless, emptyIdentifier, noIdentifier};

    const SystemJunkPlan plan = assemble();
    const Item* runtime = find(plan, s("runtime:RUNTIME-1"));
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->category, JunkCategory::developer);
    EXPECT_EQ(runtime->safety, JunkSafety::risky);
    EXPECT_FALSE(runtime->isSelected);
    EXPECT_EQ(runtime->owningApp, s("Simulator"));
    EXPECT_EQ(runtime->removal, JunkRemoval::simulator(s("RUNTIME-1")));
    // The title comes from the candidate's name, since the path would say nothing to a user.
    EXPECT_EQ(runtime->title(), s("iOS 17.0"));

    const Item* empty = find(plan, at("Library/Developer/CoreSimulator/Volumes/iOS_20A"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->category, JunkCategory::developer);
    EXPECT_EQ(empty->safety, JunkSafety::risky);
    EXPECT_FALSE(empty->isSelected);
    EXPECT_EQ(empty->removal, JunkRemoval::simulator(QString()));

    const Item* plain = find(plan, at("Library/Developer/CoreSimulator/Volumes/iOS_19A"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->safety, JunkSafety::safe);
    EXPECT_EQ(plain->removal, JunkRemoval::trash());
}

TEST_F(SystemJunkAssemble, ProtectionsOverridesAndUncountedLines)
{
    // The third line is not counted in the total. It gets no protection but still starts unticked,
    // and the flag is passed on to the plan.
    section(s("Caches"), {line(at("Library/Caches/com.example.Editor"), 10),
                          line(at("Library/Caches/com.example.Editor.helper"), 10),
                          line(at("Library/Caches/com.example.other"), 10, 1, false),
                          line(at("Library/Caches/Bundled.app/cache"), 10)});
    // The two overrides work against the defaults: a safe row that would be ticked is left
    // unticked, and an installer that would wait for a review is ticked. Only the tick changes;
    // the safety level stays as the rules set it.
    SystemJunkCandidate artifact = candidate(at("Library/Developer/Xcode/DerivedData/x"), SystemJunkSource::artifact);
    artifact.selectionOverride = false;
    SystemJunkCandidate forced = candidate(s("~/Library/Caches/thing.dmg"), SystemJunkSource::native);
    forced.selectionOverride = true;
    extras = {artifact, forced};
    // Written in capitals to show that identifiers are matched without regard to case; the row is
    // still given the name Editor, which is stored under the other spelling.
    runningIDs = {s("COM.EXAMPLE.EDITOR")};
    runningNames = {{s("com.example.Editor"), s("Editor")}};
    // A running bundle covers what lies inside it, so Bundled.app protects Bundled.app/cache.
    runningPaths = {s("~/Library/Caches/Bundled.app")};
    // Whitelist entries are trimmed, expanded from "~" and freed of a trailing slash before they
    // are compared. The blank entry must match nothing, which com.example.other confirms by having
    // no protection.
    whitelist = {s("  ~/Library/Caches/com.example.Editor.helper/ "), s("   ")};

    const SystemJunkPlan plan = assemble();
    const Item* editor = find(plan, at("Library/Caches/com.example.Editor"));
    EXPECT_EQ(editor->protection, Protection::runningApp);
    EXPECT_FALSE(editor->isSelected);
    EXPECT_EQ(editor->owningApp, s("Editor"));
    const Item* helper = find(plan, at("Library/Caches/com.example.Editor.helper"));
    EXPECT_EQ(helper->protection, Protection::whitelist);
    EXPECT_FALSE(helper->isSelected);
    EXPECT_EQ(find(plan, at("Library/Caches/Bundled.app/cache"))->protection, Protection::runningApp);

    const Item* uncounted = find(plan, at("Library/Caches/com.example.other"));
    EXPECT_EQ(uncounted->protection, std::nullopt);
    EXPECT_FALSE(uncounted->isSelected);
    EXPECT_FALSE(uncounted->countsInTotal);

    const Item* derived = find(plan, at("Library/Developer/Xcode/DerivedData/x"));
    EXPECT_EQ(derived->category, JunkCategory::developer);
    EXPECT_EQ(derived->safety, JunkSafety::safe);
    EXPECT_FALSE(derived->isSelected);
    const Item* installer = find(plan, at("Library/Caches/thing.dmg"));
    EXPECT_EQ(installer->safety, JunkSafety::review);
    EXPECT_TRUE(installer->isSelected);
}

TEST_F(SystemJunkAssemble, InstallersCarryTheirDownloadHost)
{
    const QString dmg = at("Downloads/app.dmg");
    const QString pkg = at("Downloads/tool.pkg");
    JunkTestSupport::writeBytes(dmg, "disk image");
    JunkTestSupport::writeBytes(pkg, "package");
    // The cache gets the same origin attribute as the disk image, so its missing host at the end
    // can only be due to its category.
    JunkTestSupport::writeBytes(at("Library/Caches/com.example.cache"), "cache");
    const QByteArray origin = "https://downloads.Example.com/files/app.dmg";
    for (const QString& path : {dmg, at("Library/Caches/com.example.cache")}) {
        // The host is read from this attribute of the file itself, so the file has to exist by
        // now. Not every file system accepts user attributes, and without them there is nothing to
        // test.
        if (::lsetxattr(QFile::encodeName(path).constData(), "user.xdg.origin.url", origin.constData(),
                        size_t(origin.size()), 0)
            != 0)
            GTEST_SKIP() << "the temporary folder's file system has no user attributes";
    }
    section(s("Installers"), {line(dmg, 50), line(at("Library/Caches/com.example.cache"), 5)});
    SystemJunkCandidate known = candidate(pkg, SystemJunkSource::installer);
    // The package has no attribute, so this host can only come from the candidate, and it has to
    // reach the plan as it stands.
    known.sourceHost = s("vendor.example.org");
    known.sectionName = s("Installers");
    extras = {known};

    const SystemJunkPlan plan = assemble();
    const Item* image = find(plan, dmg);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->category, JunkCategory::installers);
    EXPECT_EQ(image->safety, JunkSafety::review);
    EXPECT_FALSE(image->isSelected);
    // Only the host part of the address is kept, in lower case: downloads.Example.com with its
    // scheme and path becomes downloads.example.com.
    EXPECT_EQ(image->sourceHost, s("downloads.example.com"));
    EXPECT_EQ(find(plan, pkg)->sourceHost, s("vendor.example.org"));
    // Only installers carry a host.
    EXPECT_EQ(find(plan, at("Library/Caches/com.example.cache"))->sourceHost, std::nullopt);
}

TEST_F(SystemJunkAssemble, DeviceBackupsAreNamedAfterTheirDevicesInEitherEncoding)
{
    using namespace BackupFixtures;
    // Both rounds describe the same device in the same home and differ only in how the property
    // lists are encoded, so the expected texts are identical.
    for (Encoding encoding : {Encoding::xml, Encoding::binary}) {
        const QString folder = writeBackup(home, s("00008030-AB"),
                                           {{"Device Name", s("Ann’s iPhone")},
                                            {"Product Type", s("iPhone15,2")},
                                            {"Last Backup Date", QDateTime(QDate(2024, 2, 29), QTime(8, 0), QTimeZone::utc())},
                                            {"Target Identifier", s("00008030-AB")}},
                                           {{"IsEncrypted", false}}, encoding);
        // section() appends, so without this the second round would carry the backup's line twice.
        preview = {};
        section(s("iOS device backups"), {line(folder, 4096)});
        const SystemJunkPlan plan = assemble();
        ASSERT_EQ(plan.categories.size(), 1);
        const Item& backup = plan.categories[0].items[0];
        EXPECT_EQ(backup.category, JunkCategory::deviceBackups);
        EXPECT_EQ(backup.safety, JunkSafety::review);
        EXPECT_FALSE(backup.isSelected);
        EXPECT_EQ(backup.title(), s("Ann’s iPhone"));
        // The detail is put together from three parts: the model name for iPhone15,2, the day of
        // the last backup in the UTC zone that assemble() passes, and the note about this being
        // the only backup.
        EXPECT_EQ(backup.detail,
                  s("iPhone 14 Pro · last backed up 29 Feb 2024. This is the only backup of this device on this Mac"));
    }
}

TEST_F(SystemJunkAssemble, PlanFieldsAndOffTheGuiThread)
{
    preview.transcript = s("dry run output");
    preview.generatedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc());
    // With no lines and no candidates the plan still counts as a finished scan; time and
    // transcript come from the preview because no arguments are given.
    SystemJunkPlan empty = assemble();
    EXPECT_TRUE(empty.didScan);
    EXPECT_TRUE(empty.categories.isEmpty());
    EXPECT_EQ(empty.transcript, s("dry run output"));
    EXPECT_EQ(empty.generatedAt, preview.generatedAt);
    EXPECT_EQ(empty.home, home);

    const QDateTime later(QDate(2025, 3, 2), QTime(9, 0), QTimeZone::utc());
    const SystemJunkPlan given = assemble(later, s("kept transcript"));
    // The preview still holds its own transcript and time here, so these checks show that the
    // arguments win.
    EXPECT_EQ(given.transcript, s("kept transcript"));
    EXPECT_EQ(given.generatedAt, later);

    section(s("Caches"), {line(at("Library/Caches/com.example.a"), 1)});
    const SystemJunkPlan direct = assemble();
    // The pool may run a task on the waiting thread; a thread of its own
    // shows that nothing in the assembly needs the GUI thread.
    SystemJunkPlan pooled;
    std::thread worker([this, &pooled] { pooled = assemble(); });
    // The join orders the worker's write to pooled before the comparison. The inputs need no lock,
    // because assemble() only reads them and the test changes nothing while the worker runs.
    worker.join();
    EXPECT_EQ(pooled, direct);
}
