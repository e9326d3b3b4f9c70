// The tests' own clean-up: a throwaway folder goes whole, by its bytes, and
// takes nothing that is not its own with it: not what a link points to. It
// goes through the program's own folder removal, whose tests show that it
// never reaches into a mount inside the folder.
#include "support/NativeFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

using TestEnvironment::ThrowawayFolder;

TEST(TestCleanUp, AThrowawayFolderGoesWithNamesThatAreNotUtf8PathsPastTheLimitAndLinksOut)
{
    ThrowawayFolder outside;
    ASSERT_TRUE(outside.isValid());
    const QByteArray kept = QFile::encodeName(outside.path()) + "/kept";
    ASSERT_TRUE(NativeFiles::put(kept, "kept"));
    QByteArray root;
    {
        ThrowawayFolder folder;
        ASSERT_TRUE(folder.isValid());
        root = QFile::encodeName(folder.path());
        for (const QByteArray& name : {QByteArray("caf\xe9"), QByteArray("\xff"), QByteArray("line\nbreak\xfe")}) {
            const QByteArray folder = root + '/' + name;
            ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
            ASSERT_TRUE(NativeFiles::put(folder + "/file\xed\xa0\x80", "x"));
        }
        const QByteArray toOutside = root + "/to-outside";
        const QByteArray toKept = root + "/to-kept";
        ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), toOutside.constData()), 0);
        ASSERT_EQ(::symlink(kept.constData(), toKept.constData()), 0);
        const NativeFiles::DeepChain deep = NativeFiles::makeDeepChain(root);
        ASSERT_GE(deep.bottom, 0);
        ::close(deep.bottom);
    }
    EXPECT_FALSE(NativeFiles::exists(root));
    EXPECT_EQ(NativeFiles::read(kept), QByteArray("kept"));
}

// The shared fixtures folder goes at the end of every run: a folder made
// from a pattern inside it must not need another test to have made it first.
TEST(TestCleanUp, AFolderFromAPatternMakesThePatternsFolderFirst)
{
    ThrowawayFolder outside;
    ASSERT_TRUE(outside.isValid());
    const QString missing = outside.path() + QStringLiteral("/shared/fixtures");
    {
        ThrowawayFolder folder(missing + QStringLiteral("/case-XXXXXX"));
        ASSERT_TRUE(folder.isValid());
        EXPECT_TRUE(folder.path().startsWith(missing + u'/'));
    }
    EXPECT_TRUE(QDir(missing).isEmpty());
}

} // namespace
