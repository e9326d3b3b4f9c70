// The store on the demo home, in fixture mode, as the demo runs it.
#include "DuplicatesMoveFixture.h"

#include "duplicates/rules/DuplicatesNaming.h"
#include "support/DemoHome.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

namespace {

using namespace DuplicatesMoveFixture;

// The demo home, scanned by the real scanner in fixture mode: the copies it
// lays out, the links left out, a keep rule.
TEST(DuplicatesDemoHome, TheDemoHomeScanned)
{
    const QString fixtures = LarkspanRuntime::unitTestFixturesFolder();
    QDir().mkpath(fixtures);
    QTemporaryDir folder(fixtures + QStringLiteral("/duplicates-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path() + QStringLiteral("/home");
    QString problem;
    ASSERT_TRUE(DemoHome::make(home, false, &problem)) << problem.toStdString();
    LarkspanRuntime::resetForTesting();
    TestEnvironment::ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", home.toUtf8());
    {
        const QString support = home + QStringLiteral("/Library/Application Support/Larkspan");
        DuplicatesStore::Functions f;
        f.toastClock = [](bool) {};
        DuplicatesStore store(support, f);
        for (const char* name : {"Downloads", "Documents", "Desktop"}) {
            store.removeFolder(support + QLatin1Char('/') + s(name));
            store.addFolder(home + QLatin1Char('/') + s(name));
        }
        store.scan();
        ASSERT_TRUE(TestEnvironment::waitUntil([&store] { return store.phase() != DuplicatesPhase::scanning; }));
        ASSERT_EQ(store.phase(), DuplicatesPhase::results) << store.notice().toStdString();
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
        ASSERT_TRUE(store.sheet().has_value());
        waitFor(store.confirmChoice(DuplicatesConfirmKey::confirmMove));
        EXPECT_TRUE(store.banner().isEmpty()) << store.banner().toStdString();
        for (const QString& path : ticked)
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(trash.entryList(QDir::Files).size(), trashedBefore + 2);
    }
    LarkspanRuntime::resetForTesting();
}

} // namespace
