// A folder the program made for itself goes whole, by names relative to open
// folders, and takes nothing that is not its own: not what a link points to,
// not what is mounted inside it or over it (a bind mount of the same file
// system has the same device number; only the mount tells it apart).
#include "platform/FolderRemoval.h"

#include "support/MountNamespace.h"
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

#include <functional>

namespace {

using TestEnvironment::ThrowawayFolder;

TEST(FolderRemoval, TakesTheWholeFolderByItsBytesButNotWhatALinkNames)
{
    ThrowawayFolder place;
    ASSERT_TRUE(place.isValid());
    const QByteArray root = QFile::encodeName(place.path());
    const QByteArray kept = root + "/kept";
    const QByteArray staged = root + "/staged";
    ASSERT_TRUE(NativeFiles::put(kept, "kept"));
    ASSERT_EQ(::mkdir(staged.constData(), 0700), 0);
    const QByteArray odd = staged + "/caf\xe9";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    ASSERT_TRUE(NativeFiles::put(odd + "/file\xff", "x"));
    const QByteArray link = staged + "/link";
    ASSERT_EQ(::symlink(kept.constData(), link.constData()), 0);
    const NativeFiles::DeepChain deep = NativeFiles::makeDeepChain(staged);
    ASSERT_GE(deep.bottom, 0);
    ::close(deep.bottom);

    EXPECT_TRUE(FolderRemoval::removeTree(QFile::decodeName(staged)));
    EXPECT_FALSE(NativeFiles::exists(staged));
    EXPECT_EQ(NativeFiles::read(kept), QByteArray("kept"));
    EXPECT_TRUE(FolderRemoval::removeTree(QFile::decodeName(staged))) << "nothing there is nothing left";

    // A folder whose own name is not UTF-8 goes by its bytes (its decoded
    // name would name another folder).
    const QByteArray oddStaged = root + "/staged\xff";
    ASSERT_EQ(::mkdir(oddStaged.constData(), 0700), 0);
    ASSERT_TRUE(NativeFiles::put(oddStaged + "/file", "x"));
    EXPECT_TRUE(FolderRemoval::removeNativeTree(oddStaged));
    EXPECT_FALSE(NativeFiles::exists(oddStaged));
    EXPECT_EQ(NativeFiles::read(kept), QByteArray("kept"));
}

// In a child with a mount namespace of its own, someone's folder (or file) is
// bound into the folder or over it, and the folder is removed: what the mount
// shows keeps every item, and the removal says that something stayed.
TEST(FolderRemoval, NeverReachesIntoAnotherMount)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& staged, const QString& theirs)> mount;
        bool oursShows; // whether the folder's own items are still reached (not hidden by the mount)
    };
    const Case cases[] = {
        {"their folder bound inside",
         [](const QString& staged, const QString& theirs) { return MountNamespace::bind(theirs, staged + "/inner/shown"); },
         true},
        {"their folder bound over the folder itself",
         [](const QString& staged, const QString& theirs) { return MountNamespace::bind(theirs, staged); }, false},
        {"their file bound over a file inside",
         [](const QString& staged, const QString& theirs) {
             return MountNamespace::bind(theirs + "/Documents/letter.txt", staged + "/inner/note.txt");
         },
         true},
        {"another file system inside, holding a bind mount of theirs",
         [](const QString& staged, const QString& theirs) {
             return MountNamespace::tmpfs(staged + "/inner/shown") && QDir().mkpath(staged + "/inner/shown/bound")
                 && MountNamespace::bind(theirs, staged + "/inner/shown/bound");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowawayFolder place;
        ASSERT_TRUE(place.isValid());
        const QString staged = place.path() + "/staged";
        const QString theirs = place.path() + "/theirs";
        const QByteArray letter = QFile::encodeName(theirs) + "/Documents/letter.txt";
        for (const QString& folder :
             {QString(staged + "/inner/shown"), QString(staged + "/plain"), QString(theirs + "/Documents")})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(NativeFiles::put(letter, "dear"));
        ASSERT_TRUE(NativeFiles::put(QFile::encodeName(staged) + "/inner/note.txt", "ours"));
        ASSERT_TRUE(NativeFiles::put(QFile::encodeName(staged) + "/plain/cache.bin", "ours"));
        const QByteArray report = MountNamespace::inChild(
            [&] { return c.mount(staged, theirs); },
            [&] {
                QByteArray problems;
                if (FolderRemoval::removeTree(staged))
                    problems += "said the whole folder went; ";
                if (NativeFiles::read(letter) != "dear")
                    problems += "their letter went; ";
                if (!NativeFiles::exists(QFile::encodeName(theirs) + "/Documents"))
                    problems += "their folder went; ";
                if (c.oursShows && NativeFiles::exists(QFile::encodeName(staged) + "/plain"))
                    problems += "the folder's own items stayed; ";
                return problems;
            });
        if (report == "skip")
            GTEST_SKIP() << "mounts are not allowed here";
        EXPECT_TRUE(report.isEmpty()) << report.constData();
        EXPECT_EQ(NativeFiles::read(letter), QByteArray("dear"));
    }
}

} // namespace
