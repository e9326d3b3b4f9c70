/*
 * Checks which entries the native scanner offers and how it measures them, against real files in a
 * throwaway folder. The tests build trees with links, holes, hidden names and odd encodings, then
 * compare the returned paths with a list and the sizes with the blocks that the files take up. A
 * second fixture builds on the first with a small home and a system folder for whole scans. It
 * turns on fixture mode through an environment variable, which has to be set before a scan and
 * taken back after it, because that mode decides which folder is the Trash.
 */
#include "junk/SystemJunkNativeScanner.h"

#include "JunkTestSupport.h"
#include "system/files/DirectorySize.h"
#include "support/MountNamespace.h"
#include "support/VolumeType.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using JunkTestSupport::s;
using JunkTestSupport::writeBytes;

namespace {

using TestEnvironment::allocatedOf;

// The target may be missing, which is how the dangling links are made. A failed ASSERT in a helper
// like this ends the helper only; the calling test runs on.
void link(const QString& target, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

// With below given, that many characters are cut off without checking that they match, so the
// candidates have to lie below that folder. The remaining text starts with a slash.
QStringList pathsOf(const QList<SystemJunkCandidate>& candidates, const QString& below = {})
{
    QStringList paths;
    for (const SystemJunkCandidate& candidate : candidates)
        paths.append(below.isEmpty() ? candidate.path : candidate.path.mid(below.size()));
    return paths;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class SystemJunkNativeScannerTest : public ::testing::Test {
protected:
    TestEnvironment::ThrowawayFolder dir;
    QString at(const char* relative) const { return dir.path() + QLatin1Char('/') + s(relative); }
    void file(const char* relative, int bytes) { writeBytes(at(relative), QByteArray(bytes, 'x')); }
};

TEST_F(SystemJunkNativeScannerTest, ChildrenAreTheMeasuredEntriesThatAreNotLinksLanguagesHiddenOrEmpty)
{
    file("Caches/com.app.one/Cache.db", 20000);
    file("Caches/com.app.one/nested/more", 5000);
    file("Caches/log.txt", 3000);
    file("Caches/Base.lproj/Localizable.strings", 4000);
    // The capitals check that the language suffix is recognised without regard to case.
    file("Caches/English.LPROJ/Localizable.strings", 4000);
    file("Caches/.hidden-cache/data", 4000);
    file("Caches/empty-file", 0);
    QDir().mkpath(at("Caches/empty-folder"));
    file("elsewhere/big", 50000);
    // The links lead to a file of 50000 bytes, so following one would bring up an additional entry
    // with a size that is hard to miss.
    link(at("elsewhere"), at("Caches/folder-link"));
    link(at("elsewhere/big"), at("Caches/file-link"));
    link(at("nowhere"), at("Caches/dangling"));
    // A sparse file counts the room it takes, as du counts it: one of holes
    // only takes none and is not offered; one with a block written in its
    // holes counts that block.
    for (const char* name : {"Caches/sparse", "Caches/holed"}) {
        const int fd = ::open(QFile::encodeName(at(name)).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // Extending the file this way sets its length to 1 MiB without writing any data, which
        // leaves it as one hole.
        ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
        if (QByteArray(name).endsWith("holed")) {
            // One 4096-byte piece is written at offset 524288, in the middle of the file. The
            // length stays 1 MiB, so a size taken from the length would differ clearly from one
            // taken from the blocks.
            ASSERT_EQ(::pwrite(fd, QByteArray(4096, 'x').constData(), 4096, 1 << 19), 4096);
        }
        ::close(fd);
    }
    // Where the file system keeps no block counts of its own, a file with
    // content and no blocks counts whole blocks of its length instead.
    const bool reportsAllocation = TestEnvironment::reportsAllocation(at("Caches"));
    if (reportsAllocation) {
        // The expectations below need a real hole, so the test stops here on a file system that
        // fills holes with blocks.
        ASSERT_EQ(allocatedOf(at("Caches/sparse")), 0) << "this file system fills holes";
        ASSERT_LT(allocatedOf(at("Caches/holed")), 1 << 20);
    }
    // A name that is not UTF-8 has no path text: not offered.
    const QByteArray badName = QFile::encodeName(at("Caches")) + "/bad\xff";
    const int bad = ::open(badName.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(bad, 0);
    // The file needs content: an empty one would be left out for its size, and its name would not
    // be put to the test.
    ASSERT_EQ(::write(bad, QByteArray(4096, 'x').constData(), 4096), 4096);
    ::close(bad);

    const QString folder = at("Caches");
    const QList<SystemJunkCandidate> found = SystemJunkNativeScanner::children(folder, SystemJunkSource::native, false);
    QStringList expectedNames{s("/com.app.one"), s("/holed"), s("/log.txt")};
    if (!reportsAllocation)
        expectedNames << s("/sparse");
    EXPECT_EQ(sorted(pathsOf(found, folder)), expectedNames);

    for (const SystemJunkCandidate& candidate : found) {
        EXPECT_TRUE(candidate.sizeKnown);
        // An entry counts as one item, even com.app.one, which holds two files.
        EXPECT_EQ(candidate.count, 1);
        EXPECT_TRUE(candidate.lastUsed.has_value());
        EXPECT_EQ(candidate.source, SystemJunkSource::native);
        EXPECT_FALSE(candidate.sectionName || candidate.simulatorIdentifier || candidate.name || candidate.sourceHost
                     || candidate.selectionOverride);
        EXPECT_TRUE(candidate.countsInTotal);
        // A folder's size is the sum of its files' blocks, nested ones included; the blocks of the
        // folders themselves are not added.
        if (candidate.path.endsWith(QLatin1String("com.app.one")))
            EXPECT_EQ(candidate.bytes, double(allocatedOf(at("Caches/com.app.one/Cache.db"))
                                              + allocatedOf(at("Caches/com.app.one/nested/more"))));
        else if (candidate.path.endsWith(QLatin1String("holed")))
            EXPECT_EQ(candidate.bytes, double(allocatedOf(at("Caches/holed"))));
        else if (candidate.path.endsWith(QLatin1String("sparse")))
            EXPECT_EQ(candidate.bytes, double(1 << 20));
        else
            EXPECT_EQ(candidate.bytes, double(allocatedOf(at("Caches/log.txt"))));
    }

    // Asking for hidden names adds .hidden-cache and nothing else, hence one more entry than
    // before. Links, language folders and empty entries stay out in this mode too.
    const QList<SystemJunkCandidate> withHidden =
        SystemJunkNativeScanner::children(folder, SystemJunkSource::artifact, true);
    EXPECT_TRUE(pathsOf(withHidden, folder).contains(s("/.hidden-cache")));
    EXPECT_EQ(withHidden.size(), expectedNames.size() + 1);
    EXPECT_EQ(withHidden.first().source, SystemJunkSource::artifact);

    EXPECT_TRUE(SystemJunkNativeScanner::children(at("missing"), SystemJunkSource::native, false).isEmpty());
    // A file has no children, so asking for them gives an empty list, just as for a missing
    // folder.
    EXPECT_TRUE(SystemJunkNativeScanner::children(at("Caches/log.txt"), SystemJunkSource::native, false).isEmpty());
    ::unlink(badName.constData());
}

TEST_F(SystemJunkNativeScannerTest, MountPointsInAFolderAreNotItsEntries)
{
    file("elsewhere/precious", 8000);
    QDir().mkpath(at("Caches/bound"));
    QDir().mkpath(at("Logs/volume"));
    // One entry per folder: a listing of one is measured on the calling
    // thread, and a forked child has no thread pool to hand work to.
    const QByteArray report = MountNamespace::inChild(
        [&] {
            if (!MountNamespace::bind(at("elsewhere"), at("Caches/bound")) || !MountNamespace::tmpfs(at("Logs/volume")))
                return false;
            // Without this file the volume would be left out for being empty, whether or not mount
            // points are recognised.
            writeBytes(at("Logs/volume/x"), QByteArray(8000, 'x'));
            return true;
        },
        [&]() -> QByteArray {
            // The child works on its own copy of the memory, so nothing it assigns reaches the
            // test and the findings have to travel back as bytes. Using the paths as the report
            // makes a failure name the folder that was listed by mistake.
            QByteArray found;
            for (const char* folder : {"Caches", "Logs"})
                for (const SystemJunkCandidate& entry : SystemJunkNativeScanner::children(at(folder), SystemJunkSource::native, false))
                    found += entry.path.toUtf8() + "; ";
            return found;
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
    // Without the mounts, the same folders are entries.
    file("Caches/bound/own", 8000);
    // The same folder with content of its own is listed, so it was the mount that kept it out
    // before, not its name or place.
    EXPECT_EQ(SystemJunkNativeScanner::children(at("Caches"), SystemJunkSource::native, false).size(), 1);
}

TEST_F(SystemJunkNativeScannerTest, SingleItemsExistOccupySpaceAndAreNotLinks)
{
    file("cache/data", 9000);
    QDir().mkpath(at("empty"));
    link(at("cache"), at("cache-link"));
    link(at("nowhere"), at("dangling"));

    const QList<SystemJunkCandidate> found = SystemJunkNativeScanner::single(at("cache"), SystemJunkSource::native);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().path, at("cache"));
    EXPECT_EQ(found.first().bytes, double(allocatedOf(at("cache/data"))));
    // Each name fails for another reason: nothing there, no space taken, a link to a folder with
    // content, and a link to nothing.
    for (const char* nothing : {"missing", "empty", "cache-link", "dangling"})
        EXPECT_TRUE(SystemJunkNativeScanner::single(at(nothing), SystemJunkSource::native).isEmpty()) << nothing;
}

TEST_F(SystemJunkNativeScannerTest, SizesFollowNoLinksButAFolderLinkIsWalkedWhenAskedDirectly)
{
    file("tree/a", 10000);
    file("tree/.hidden/b", 7000);
    file("outside/c", 30000);
    link(at("outside"), at("tree/inner-link"));
    link(at("tree"), at("tree-link"));
    // A folder whose name is not UTF-8 counts like any other, also behind the
    // link (removed by its bytes: QTemporaryDir cannot decode it).
    const QByteArray odd = QFile::encodeName(at("tree")) + "/caf\xe9";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    const QByteArray oddFile = odd + "/d";
    // The guard also runs when an ASSERT leaves the test early. The file has to go first, because
    // rmdir removes only empty folders.
    const auto removeOdd = qScopeGuard([&] {
        ::unlink(oddFile.constData());
        ::rmdir(odd.constData());
    });
    const int fd = ::open(oddFile.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, QByteArray(20000, 'x').constData(), 20000), 20000);
    ::close(fd);
    struct stat oddStat {};
    ASSERT_EQ(::lstat(oddFile.constData(), &oddStat), 0);
    // st_blocks counts units of 512 bytes whatever the file system's block size is. The file in
    // outside is missing from this sum on purpose, since only a link inside the tree leads to it.
    const double tree = double(allocatedOf(at("tree/a")) + allocatedOf(at("tree/.hidden/b"))
                               + qint64(oddStat.st_blocks) * 512);

    EXPECT_EQ(SystemJunkNativeScanner::allocatedSize(at("tree")), tree);
    EXPECT_EQ(SystemJunkNativeScanner::allocatedSize(at("tree/a")), double(allocatedOf(at("tree/a"))));
    // Here a link counts nothing, even one to a folder with content. directoryAllocatedSize()
    // below differs in this one respect: it walks the folder behind a link that it is given
    // directly.
    EXPECT_EQ(SystemJunkNativeScanner::allocatedSize(at("tree-link")), 0);
    EXPECT_EQ(SystemJunkNativeScanner::allocatedSize(at("missing")), 0);

    // The walk refuses the link; the folder behind it is walked from its own
    // path, still without following the link inside.
    EXPECT_FALSE(DirectorySize::allocatedBytes(at("tree-link")).has_value());
    EXPECT_EQ(SystemJunkNativeScanner::directoryAllocatedSize(at("tree-link")), tree);
    EXPECT_EQ(SystemJunkNativeScanner::directoryAllocatedSize(at("tree")), tree);
    // The plain file gives 0 because this call measures folders only, while allocatedSize() above
    // returns the file's blocks.
    EXPECT_EQ(SystemJunkNativeScanner::directoryAllocatedSize(at("tree/a")), 0);
    EXPECT_EQ(SystemJunkNativeScanner::directoryAllocatedSize(at("missing")), 0);
}

TEST_F(SystemJunkNativeScannerTest, LastUsedIsTheAccessDateOfTheItemItself)
{
    file("item", 10);
    link(at("item"), at("item-link"));
    // The two dates are far apart, so reading the modification date by mistake would fail. The
    // 250000000 nanoseconds are the 250 milliseconds at the end of the expected 1700000000250.
    const timespec times[2] = {{1700000000, 250000000}, {1600000000, 0}}; // access, modification
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(at("item")).constData(), times, 0), 0);
    const timespec linkTimes[2] = {{1500000000, 0}, {1400000000, 0}};
    // AT_SYMLINK_NOFOLLOW stamps the link itself; without it the call would overwrite the dates
    // just given to the item.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(at("item-link")).constData(), linkTimes, AT_SYMLINK_NOFOLLOW),
              0);

    EXPECT_EQ(SystemJunkNativeScanner::lastUsed(at("item")), QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC));
    EXPECT_EQ(SystemJunkNativeScanner::lastUsed(at("item-link")), QDateTime::fromMSecsSinceEpoch(1500000000000, Qt::UTC));
    EXPECT_EQ(SystemJunkNativeScanner::lastUsed(at("missing")), std::nullopt);
}

// In fixture mode, as the fixture keeps its own Trash in its home.
class SystemJunkScanTest : public SystemJunkNativeScannerTest {
protected:
    // Held by pointer so that SetUp can create it after the runtime reset and TearDown can end it
    // before the next one.
    std::unique_ptr<TestEnvironment::ScopedEnv> fixture;

    void TearDown() override
    {
        // The variable goes first, so that the runtime is reset in an environment that no longer
        // names this home.
        fixture.reset();
        LarkspanRuntime::resetForTesting();
    }
    void SetUp() override
    {
        // The runtime is reset before the variable is set, so nothing kept from an earlier test
        // decides the mode.
        LarkspanRuntime::resetForTesting();
        fixture = std::make_unique<TestEnvironment::ScopedEnv>("LARKSPAN_FIXTURE_HOME", at("home").toUtf8());
        file("home/Library/Caches/com.app/cache", 5000);
        file("home/Library/Logs/app.log", 5000);
        file("home/Library/Developer/Xcode/DerivedData/Project-abc/Build/out", 5000);
        file("home/Library/Application Support/MobileSync/Backup/00008101-device/Manifest.db", 5000);
        file("home/Library/Application Support/Spotify/PersistentCache/Storage/blob", 5000);
        file("home/Library/Application Support/Adobe/Common/Media Cache Files/clip.cfa", 5000);
        file("home/.gradle/caches/modules/jar", 5000);
        file("home/.Trash/old.zip", 5000);
        // Takes up space like old.zip beside it, yet the expected lists hold only old.zip, because
        // hidden names in the Trash are not offered.
        file("home/.Trash/.DS_Store", 5000);
        file("system/Caches/com.system.cache/x", 5000);
        file("system/Logs/system.log", 5000);
    }
    // Passes the fixture's own system folder, so the result does not depend on what the machine
    // keeps in its own.
    QList<SystemJunkCandidate> scan(bool includeSystemLocations, bool deepCaches)
    {
        return SystemJunkNativeScanner::scan(at("home"), includeSystemLocations, deepCaches, at("system"));
    }
};

TEST_F(SystemJunkScanTest, TheDeepScanAddsCachesLogsSystemLocationsAndBuildProductsFirst)
{
    // The lists are compared unsorted, so their order is part of the check: caches, logs, system
    // locations and build products come before the entries that are found in either mode.
    const QStringList deep{s("/home/Library/Caches/com.app"),
                           s("/home/Library/Logs/app.log"),
                           s("/system/Caches/com.system.cache"),
                           s("/system/Logs/system.log"),
                           s("/home/Library/Developer/Xcode/DerivedData/Project-abc")};
    const QStringList always{s("/home/Library/Application Support/MobileSync/Backup/00008101-device"),
                             s("/home/Library/Application Support/Spotify/PersistentCache"),
                             s("/home/Library/Application Support/Adobe/Common/Media Cache Files"),
                             s("/home/.gradle/caches"),
                             s("/home/.Trash/old.zip")};
    EXPECT_EQ(pathsOf(scan(true, true), dir.path()), deep + always);
    // Without system locations the entries at index 2 and 3 drop out: mid(0, 2) keeps the home's
    // caches and logs, and mid(4) keeps the build products.
    EXPECT_EQ(pathsOf(scan(false, true), dir.path()), deep.mid(0, 2) + deep.mid(4) + always);
    // System locations were asked for here too, but they belong to the deep scan and add nothing
    // without it.
    EXPECT_EQ(pathsOf(scan(true, false), dir.path()), always);
    for (const SystemJunkCandidate& candidate : scan(true, true)) {
        EXPECT_EQ(candidate.source, SystemJunkSource::native);
        EXPECT_GT(candidate.bytes, 0);
    }
}

TEST_F(SystemJunkScanTest, MissingFoldersAddNothing)
{
    EXPECT_TRUE(SystemJunkNativeScanner::scan(at("no-home"), true, true, at("no-system")).isEmpty());
    // Without Library only the entries outside it are left, the system folder's two, the Gradle
    // caches and the Trash, and they keep their order.
    TestEnvironment::removeTree(QFile::encodeName(at("home/Library")));
    EXPECT_EQ(pathsOf(scan(true, true), dir.path()),
              (QStringList{s("/system/Caches/com.system.cache"), s("/system/Logs/system.log"), s("/home/.gradle/caches"),
                           s("/home/.Trash/old.zip")}));
}

TEST_F(SystemJunkNativeScannerTest, OutsideFixtureModeTheTrashEntriesAreThePlatformTrashs)
{
    LarkspanRuntime::resetForTesting();
    // Every real move lands in the platform Trash; a ".Trash" in the home is
    // an ordinary folder there.
    file("home/.Trash/not-the-trash.zip", 5000);
    const QString trash = PlatformTrash::trashFolder();
    // Makes sure that the Trash lies in the test environment's home before a file is written to
    // it, so that no real Trash is touched.
    ASSERT_TRUE(trash.startsWith(TestEnvironment::home() + "/"));
    writeBytes(trash + "/moved.zip", QByteArray(5000, 'x'));
    EXPECT_EQ(SystemJunkNativeScanner::trashFolder(at("home")), trash);
    QStringList paths;
    for (const SystemJunkCandidate& candidate : SystemJunkNativeScanner::scan(at("home"), false, false, at("system")))
        paths << candidate.path;
    // Only the platform Trash's file may appear; not-the-trash.zip takes the same space and would
    // be listed if the home's own folder were read.
    EXPECT_EQ(paths, QStringList{trash + "/moved.zip"});
    // The platform Trash is not inside dir, so the fixture's clean-up would leave this file behind
    // for later tests.
    QFile::remove(trash + "/moved.zip");
}

} // namespace
