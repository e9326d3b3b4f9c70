#include "diskmap/SpaceMapStore.h"
#include "platform/HostLayout.h"
#include "system/LarkspanRuntime.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using TestEnvironment::ScopedEnv;
using TestEnvironment::s;

TEST(SpaceMapStore, TrashConfirmationTable)
{
    const QStringList ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const struct {
        QStringList names;
        qint64 bytes;
        const char* question;
    } cases[] = {
        {{}, 0, "Move this item (0 B) to the Trash?"},
        {{}, 4096, "Move this item (4.1 KB) to the Trash?"},
        {{"Movies"}, 1'500'000'000, "Move “Movies” (1.5 GB) to the Trash?"},
        {{"a", "b"}, 999, "Move “a” and “b” (999 B) to the Trash?"},
        {{"a", "b", "c"}, 1000, "Move “a”, “b” and “c” (1.0 KB) to the Trash?"},
        {{"a", "b", "c", "d"}, 2'000'000, "Move “a”, “b”, “c” and 1 more (2.0 MB) to the Trash?"},
        {ten, 0, "Move “a”, “b”, “c” and 7 more (0 B) to the Trash?"},
        {{"line\nbreak"}, 1, "Move “line\nbreak” (1 B) to the Trash?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpaceMapStore::trashConfirmation(c.names, c.bytes), s(c.question)) << c.question;
}

TEST(SpaceMapStore, ForLaunchFollowsFixtureMode)
{
    LarkspanRuntime::resetForTesting();
    {
        const auto store = SpaceMapStore::forLaunch();
        EXPECT_EQ(store->scanRoot(), HostLayout::current().dataVolume);
        EXPECT_EQ(store->home(), QDir::cleanPath(QDir::homePath()));
    }
    QTemporaryDir fixture(TestEnvironment::home() + "/fixture-XXXXXX");
    ScopedEnv env("LARKSPAN_FIXTURE_HOME", (fixture.path() + "/").toUtf8());
    const auto store = SpaceMapStore::forLaunch();
    EXPECT_EQ(store->scanRoot(), QDir::cleanPath(fixture.path()));
    EXPECT_EQ(store->home(), store->scanRoot());
    LarkspanRuntime::resetForTesting();
}

} // namespace
