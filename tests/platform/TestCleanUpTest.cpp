// The tests' own clean-up: a throwaway folder goes whole, by its bytes, and
// takes nothing that is not its own with it: not what a link points to, and
// not what is mounted inside it (a bind mount of the same file system shows
// someone's files under the test's folder with the same device number).
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using TestEnvironment::ThrowawayFolder;

bool cleanUpPut(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

QByteArray cleanUpRead(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
}

bool cleanUpExists(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

TEST(TestCleanUp, AThrowawayFolderGoesWithNamesThatAreNotUtf8PathsPastTheLimitAndLinksOut)
{
    ThrowawayFolder outside;
    ASSERT_TRUE(outside.isValid());
    const QByteArray kept = QFile::encodeName(outside.path()) + "/kept";
    ASSERT_TRUE(cleanUpPut(kept, "kept"));
    QByteArray root;
    {
        ThrowawayFolder folder;
        ASSERT_TRUE(folder.isValid());
        root = QFile::encodeName(folder.path());
        for (const QByteArray& name : {QByteArray("caf\xe9"), QByteArray("\xff"), QByteArray("line\nbreak\xfe")}) {
            const QByteArray folder = root + '/' + name;
            ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
            ASSERT_TRUE(cleanUpPut(folder + "/file\xed\xa0\x80", "x"));
        }
        const QByteArray toOutside = root + "/to-outside";
        const QByteArray toKept = root + "/to-kept";
        ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), toOutside.constData()), 0);
        ASSERT_EQ(::symlink(kept.constData(), toKept.constData()), 0);
        // Deeper than the longest path the system takes whole.
        const std::string component(200, 'd');
        int at = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < 25 && at >= 0; ++level) {
            ASSERT_EQ(::mkdirat(at, component.c_str(), 0700), 0);
            const int next = ::openat(at, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
        }
        ASSERT_GE(at, 0);
        ::close(at);
    }
    EXPECT_FALSE(cleanUpExists(root));
    EXPECT_EQ(cleanUpRead(kept), QByteArray("kept"));
}

// In a child with a mount namespace of its own, someone's folder (or file) is
// bound into a test's folder, or over the folder itself, and the folder is
// removed: what the mount shows keeps every item, and the removal says that
// something stayed.
TEST(TestCleanUp, ARemovalNeverReachesIntoAnotherMount)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& tree, const QString& theirs)> mount;
        bool oursShows; // whether the tree's own items are still reached (not hidden by the mount)
    };
    const Case cases[] = {
        {"their folder bound inside",
         [](const QString& tree, const QString& theirs) { return MountNamespace::bind(theirs, tree + "/inner/shown"); },
         true},
        {"their folder bound over the folder itself",
         [](const QString& tree, const QString& theirs) { return MountNamespace::bind(theirs, tree); }, false},
        {"their file bound over a file inside",
         [](const QString& tree, const QString& theirs) {
             return MountNamespace::bind(theirs + "/Documents/letter.txt", tree + "/inner/note.txt");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowawayFolder place;
        ASSERT_TRUE(place.isValid());
        const QString tree = place.path() + "/tree";
        const QString theirs = place.path() + "/theirs";
        const QByteArray letter = QFile::encodeName(theirs) + "/Documents/letter.txt";
        for (const QString& folder : {QString(tree + "/inner/shown"), QString(tree + "/plain"), QString(theirs + "/Documents")})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(cleanUpPut(letter, "dear"));
        ASSERT_TRUE(cleanUpPut(QFile::encodeName(tree) + "/inner/note.txt", "ours"));
        ASSERT_TRUE(cleanUpPut(QFile::encodeName(tree) + "/plain/cache.bin", "ours"));
        const QByteArray report = MountNamespace::inChild(
            [&] { return c.mount(tree, theirs); },
            [&] {
                QByteArray problems;
                if (TestEnvironment::removeTree(QFile::encodeName(tree)))
                    problems += "said the whole tree went; ";
                if (cleanUpRead(letter) != "dear")
                    problems += "their letter went; ";
                if (!cleanUpExists(QFile::encodeName(theirs) + "/Documents"))
                    problems += "their folder went; ";
                if (c.oursShows && cleanUpExists(QFile::encodeName(tree) + "/plain"))
                    problems += "our own items stayed; ";
                return problems;
            });
        if (report == "skip")
            GTEST_SKIP() << "mounts are not allowed here";
        EXPECT_TRUE(report.isEmpty()) << report.constData();
        EXPECT_EQ(cleanUpRead(letter), QByteArray("dear"));
    }
}

} // namespace
