// The store on the demo home, in fixture mode, as the demo runs it.
#include "DuplicatesMoveFixture.h"

#include "duplicates/rules/DuplicatesCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "support/DemoHome.h"
#include "system/protection/StartupDiskRoot.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QSet>

#include <memory>
#include "support/TestEnvironment.h"

namespace {

using namespace DuplicatesMoveFixture;

// A fresh copy of the demo home adopted as the fixture home, as the demo
// launches, and a store over its Downloads, Documents and Desktop, scanned by
// the real scanner.
struct DemoScene {
    TestEnvironment::ThrowawayFolder folder{LarkspanRuntime::unitTestFixturesFolder() + QStringLiteral("/duplicates-XXXXXX")};
    QString home = folder.path() + QStringLiteral("/home");
    std::unique_ptr<DuplicatesStore> store;

    DemoScene() { LarkspanRuntime::resetForTesting(); }
    ~DemoScene()
    {
        store.reset();
        LarkspanRuntime::resetForTesting();
    }
    void scan()
    {
        ASSERT_TRUE(folder.isValid());
        QString problem;
        ASSERT_TRUE(DemoHome::make(home, false, &problem)) << problem.toStdString();
        LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), home}, {});
        const QString support = home + QStringLiteral("/Library/Application Support/Larkspan");
        DuplicatesStore::Functions f;
        f.toastClock = [](bool) {};
        store = std::make_unique<DuplicatesStore>(support, f);
        for (const char* name : {"Downloads", "Documents", "Desktop"}) {
            store->removeFolder(support + QLatin1Char('/') + s(name));
            store->addFolder(home + QLatin1Char('/') + s(name));
        }
        TestEnvironment::drainPools();
        store->scan();
        ASSERT_TRUE(TestEnvironment::waitUntil([this] { return store->phase() != DuplicatesPhase::scanning; }));
        ASSERT_EQ(store->phase(), DuplicatesPhase::results) << store->notice().toStdString();
    }
};

// The demo home, scanned by the real scanner in fixture mode: the copies it
// lays out, the links left out, a keep rule.
TEST(DuplicatesDemoHome, TheDemoHomeScanned)
{
    DemoScene scene;
    scene.scan();
    if (HasFatalFailure())
        return;
    const QString& home = scene.home;
    DuplicatesStore& store = *scene.store;
    ASSERT_EQ(store.groups().size(), 2);
    EXPECT_EQ(DuplicatesNaming::name(store.groups()[0]), s("Interview.m4a"));
    EXPECT_EQ(store.groups()[0].members.size(), 2); // neither link is another copy
    EXPECT_EQ(store.groups()[1].members.size(), 3);
    EXPECT_EQ(store.reclaimableBytes(), 9'000'000);
    // A photo of the export's very size but other bytes is no copy.
    for (const DuplicateGroup& group : store.groups())
        for (const DuplicateFile& file : group.members)
            EXPECT_FALSE(file.path.text().endsWith(QLatin1String("IMG_2042.jpg")));
    ASSERT_TRUE(QFileInfo(home + QStringLiteral("/Documents/IMG_2042.jpg")).size() == 2'000'000);
    bool linksSkipped = false;
    for (const DuplicateSkip& skip : store.skips())
        linksSkipped |= skip.path.endsWith(QLatin1String("Interview alias.m4a")) && skip.reason == DuplicateSkipReason::symlink;
    EXPECT_TRUE(linksSkipped);

    // The recording's two copies share their time: the rule leaves them.
    store.apply(DuplicateKeepRule::oldest(), true);
    ASSERT_EQ(store.ticks().size(), 2);

    // The ticked copies lie in the personal folders the cleaning route
    // keeps: they still land in the fixture's Trash.
    const QSet<QString> ticked = store.ticks();
    const QDir trash(home + QStringLiteral("/.Trash"));
    const qsizetype trashedBefore = trash.entryList(QDir::Files).size();
    store.requestMove();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.sheet().has_value(); }));
    waitFor(store.confirmChoice(DuplicatesConfirmKey::confirmMove));
    EXPECT_TRUE(store.banner().isEmpty()) << store.banner().toStdString();
    for (const QString& path : ticked)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(trash.entryList(QDir::Files).size(), trashedBefore + 2);
}

// In the demo home too, a ticked copy the shared protection rules keep now
// (one the fixture's running programs name, one the kernel's swap table
// names) stays, and the banner says so; the other ticked copy goes.
TEST(DuplicatesDemoHome, ACopyThatBecameProtectedAfterTheScanStays)
{
    struct Case {
        const char* name;
        std::function<void(const QString& copy)> protect;
    };
    const QList<Case> cases{
        {"a program started from it",
         [](const QString& copy) {
             LarkspanRuntime::changeDoublesForTesting([copy](LarkspanRuntime::Doubles& doubles) {
                 doubles.runningApps.bundlePaths = {copy};
                 doubles.runningApps.bundleIDs = {QFileInfo(copy).fileName()};
             });
         }},
        {"an active swap file",
         [](const QString& copy) {
             const QByteArray table = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                 + QFile::encodeName(copy).replace(" ", "\\040") + "\tfile\t\t40\t\t0\t\t-2\n";
             StartupDiskRoot::setSwapTableForTesting([table] { return table; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> noSwap(nullptr, [](void*) { StartupDiskRoot::setSwapTableForTesting({}); });
        DemoScene scene;
        scene.scan();
        if (HasFatalFailure())
            return;
        DuplicatesStore& store = *scene.store;
        store.apply(DuplicateKeepRule::oldest(), true);
        ASSERT_EQ(store.ticks().size(), 2);
        QStringList ticked = store.ticks().values();
        ticked.sort();
        const QString kept = ticked[0], goes = ticked[1];
        c.protect(kept);

        store.requestMove();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.sheet().has_value(); }));
        waitFor(store.confirmChoice(DuplicatesConfirmKey::confirmMove));
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
        EXPECT_FALSE(QFileInfo::exists(goes)) << goes.toStdString();
        EXPECT_EQ(store.banner(), DuplicatesCopy::protectedNow({QFileInfo(kept).fileName()}));
        EXPECT_FALSE(store.outcome().has_value());
        EXPECT_EQ(store.ticks(), QSet<QString>{kept});
        EXPECT_EQ(store.undoItems().size(), 1);
        if (!store.undoItems().isEmpty()) {
            EXPECT_EQ(store.undoItems()[0].copy.path.text(), goes);
        }
    }
}

} // namespace
