/*
 * Checks the measuring of the disk space that a folder tree takes, by building trees and comparing
 * the answer with the allocated size of the files put in them, or with du. The trees hold links,
 * holes, names that are not UTF-8, closed folders, mounts and very deep paths. Tests that need
 * mounts or fewer rights measure in a forked child, which sends its answer back through a pipe, so
 * the test process keeps its own mounts and capabilities. Where the system does not allow that
 * setup, they are skipped. The last test covers the parallel map by itself.
 */
#include "support/NativeFiles.h"
#include "support/OddNameTree.h"
#include "support/VolumeType.h"
#include "support/TestEnvironment.h"
#include "system/files/DirectorySize.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <optional>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

using TestEnvironment::allocatedOf;
using TestEnvironment::writeFile;

// Runs `work` in a forked child (which may change its mount namespace or drop
// its capabilities without touching this process) and returns its answer:
// nullopt for an absent result, `skipped` when the child could not set up.
struct ChildAnswer {
    // When true, no measurement took place, and the empty bytes say nothing about the tree.
    bool skipped = false;
    std::optional<qint64> bytes;
};

// Three outcomes reach the caller. A failed pipe, fork or setUp gives skipped; a finished child
// gives what work returned, present or absent; and a child that sends no whole message in time is
// killed and recorded as a test failure.
ChildAnswer inChild(const std::function<bool()>& setUp, const std::function<std::optional<qint64>()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {true, std::nullopt};
    const pid_t pid = ::fork();
    // The child must end in _exit and never return from here: otherwise it would run the fixture's
    // teardown and the exit handlers as a second copy of the test, and remove the folder the
    // parent still uses.
    if (pid == 0) {
        ::close(fds[0]);
        // An empty folder sends {2, 0} and an absent result {1, 0}, so the two stay apart; {0, 0}
        // remains when setUp fails.
        qint64 message[2] = {0, 0}; // status (0 skipped, 1 absent, 2 value), value
        if (setUp()) {
            const std::optional<qint64> bytes = work();
            message[0] = bytes ? 2 : 1;
            message[1] = bytes.value_or(0);
        }
        (void)!::write(fds[1], message, sizeof message);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildAnswer answer{true, std::nullopt};
    pollfd ready{fds[0], POLLIN, 0};
    qint64 message[2] = {0, 0};
    // The parent has closed its own write end, so poll also wakes when the child dies without
    // writing; read then returns 0 and the failure branch runs instead of waiting out the time
    // limit. A message this small is written to a pipe in one piece.
    if (pid > 0 && ::poll(&ready, 1, TestEnvironment::patienceMs()) == 1 && ::read(fds[0], message, sizeof message) == sizeof message) {
        answer.skipped = message[0] == 0;
        if (message[0] == 2)
            answer.bytes = message[1];
    } else if (pid > 0) {
        ADD_FAILURE() << "the measuring child did not answer in time";
        ::kill(pid, SIGKILL);
        // The answer starts out as skipped; without this line a hung child would look like a
        // system that does not allow the setup.
        answer.skipped = false;
    }
    ::close(fds[0]);
    // After a failed fork pid is -1, and waitpid(-1) would wait for any child of the process.
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return answer;
}

// Root reads every folder whatever its mode; without capabilities it cannot.
bool dropCapabilities()
{
    // The 0 stands for the calling thread. Version 3 takes two data blocks of 32 capability bits
    // each, and zeros in both clear the effective, permitted and inheritable sets.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

class DirectorySizeTest : public ::testing::Test {
protected:
    // Removed by its bytes however a test ends: trees here hold names that
    // are not UTF-8 and paths past the system's limit.
    TestEnvironment::ThrowawayFolder dir;
    QString root() const { return dir.path(); }
};

TEST_F(DirectorySizeTest, SumsAllocatedBytesOfRegularFilesOnly)
{
    writeFile(root() + "/a.bin", 10000);
    writeFile(root() + "/sub/b.bin", 50000);
    writeFile(root() + "/sub/deeper/.hidden", 3000);
    // If the walk followed links, this one would add the whole of /usr, and the next would count
    // a.bin a second time.
    ASSERT_EQ(::symlink("/usr", QFile::encodeName(root() + "/sub/link-to-usr").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/a.bin").constData(),
                        QFile::encodeName(root() + "/file-link").constData()), 0);
    QDir().mkpath(root() + "/empty");

    const qint64 expected = allocatedOf(root() + "/a.bin") + allocatedOf(root() + "/sub/b.bin")
                            + allocatedOf(root() + "/sub/deeper/.hidden");
    EXPECT_EQ(DirectorySize::allocatedBytes(root()), expected);
}

TEST_F(DirectorySizeTest, HardLinksCountOncePerLink)
{
    writeFile(root() + "/original", 8192);
    ASSERT_EQ(::link(QFile::encodeName(root() + "/original").constData(),
                     QFile::encodeName(root() + "/second").constData()), 0);
    // Both names lead to one inode that takes its blocks once, yet the walk keeps no record of
    // inodes it has seen and adds them for each name.
    EXPECT_EQ(DirectorySize::allocatedBytes(root()), 2 * allocatedOf(root() + "/original"));
}

TEST_F(DirectorySizeTest, AbsentWhenTheWalkCannotStart)
{
    writeFile(root() + "/plain", 10);
    QDir().mkpath(root() + "/real");
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/real").constData(),
                        QFile::encodeName(root() + "/folder-link").constData()), 0);
    EXPECT_FALSE(DirectorySize::allocatedBytes(root() + "/plain").has_value());
    // The root itself is not followed either: a link to a readable folder gives no result.
    EXPECT_FALSE(DirectorySize::allocatedBytes(root() + "/folder-link").has_value());
    EXPECT_FALSE(DirectorySize::allocatedBytes(root() + "/missing").has_value());
    // An empty folder is a measured zero, which callers can tell from an absent result.
    EXPECT_EQ(DirectorySize::allocatedBytes(root() + "/real"), 0);
}

// A sparse file counts the room it takes, as du and the Disk Map count it:
// one of holes only takes none, one with a written block that block, also
// through the artifact sizer.
TEST_F(DirectorySizeTest, ASparseFileCountsTheRoomItTakes)
{
    // Lengthening a new file with ftruncate writes no data, so it gets a size but, where the file
    // system keeps holes, no blocks.
    const auto holes = [this](const char* name, qint64 length) {
        const QString path = root() + "/" + name;
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, length), 0);
        ::close(fd);
        return path;
    };
    const QString hollow = holes("hollow.zip", qint64(200) << 20);
    const QString tiny = holes("tiny", 1);
    const QString holed = holes("sub-holed.img", qint64(10) << 20);
    {
        // ReadWrite keeps the 10 MiB length; WriteOnly alone would make QFile truncate the file
        // first.
        QFile write(holed);
        ASSERT_TRUE(write.open(QIODevice::ReadWrite));
        // The 8 KiB land at offset 5 MiB, so there is a hole before them and another after them.
        ASSERT_TRUE(write.seek(qint64(5) << 20));
        ASSERT_EQ(write.write(QByteArray(8192, 'x')), 8192);
    }
    ASSERT_FALSE(TestEnvironment::volumeTypeOf(root()).empty());
    if (!TestEnvironment::reportsAllocation(root()))
        GTEST_SKIP() << "the temporary folder is on " << TestEnvironment::volumeTypeOf(root())
                     << ", which reports no allocation of its own";
    // The comparison below proves something only if the holes really take no room, so this is
    // checked first.
    ASSERT_EQ(allocatedOf(hollow) + allocatedOf(tiny), 0) << "this file system fills holes";
    ASSERT_GT(allocatedOf(holed), 0);
    // Under 1 MiB for a file 10 MiB long: the write in the middle has not filled the holes.
    ASSERT_LT(allocatedOf(holed), qint64(1) << 20);

    const qint64 du = allocatedOf(holed);
    EXPECT_EQ(DirectorySize::allocatedBytes(root()), du);
    EXPECT_EQ(DirectorySize::folderSizes({QFile::encodeName(root())}), std::vector<double>{double(du)});
}

TEST_F(DirectorySizeTest, EntersFolderNamesThatAreNotUtf8AndSurvivesLoops)
{
    // Built as bytes, because \xff\xfe is not valid UTF-8 and would not come back unchanged from a
    // QString.
    const QByteArray badName = QFile::encodeName(root()) + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(badName.constData(), 0700), 0);
    const QByteArray badFile = badName + "/inside";
    const int fd = ::open(badFile.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, QByteArray(4096, 'x').constData(), 4096), 4096);
    ::close(fd);
    writeFile(root() + "/good/inside", 4096);
    // A pair of links pointing at each other, and one pointing back up: never followed.
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(root() + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(root() + "/loop-b").constData()), 0);
    ASSERT_EQ(::symlink("..", QFile::encodeName(root() + "/good/up").constData()), 0);
    struct stat bad {};
    ASSERT_EQ(::lstat(badFile.constData(), &bad), 0);
    // st_blocks counts units of 512 bytes whatever block size the file system uses, so 8 of them
    // make 4096 bytes.
    EXPECT_EQ(DirectorySize::allocatedBytes(root()),
              allocatedOf(root() + "/good/inside") + qint64(bad.st_blocks) * 512);
    // A folder given by its bytes is walked the same.
    EXPECT_EQ(DirectorySize::allocatedBytes(badName), qint64(bad.st_blocks) * 512);
}

TEST(DirectorySizePropertyTest, TreesWithNamesThatAreNotUtf8AddUpAsDuCountsThem)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const OddNameTree tree(seed);
        ASSERT_TRUE(tree.built());
        // Every link of a file counts here, as with du -l; folders and links
        // hold no file space of their own.
        const std::optional<qint64> du = diskUsage(tree.root(), true);
        if (!du)
            GTEST_SKIP() << "du cannot be run here";
        // The du total also holds the folders and symbolic links themselves, which the walk leaves
        // out. For example, 40960 from du less 4096 for the root, 8192 for the other folders and 0
        // for links leaves 28672 for the files.
        const qint64 expected = *du - allocatedOf(tree.root()) - tree.folderBytes() - tree.linkBytes();
        EXPECT_EQ(DirectorySize::allocatedBytes(tree.root()), expected);
        EXPECT_EQ(DirectorySize::allocatedBytes(tree.nativeRoot()), expected);
    }
}

TEST_F(DirectorySizeTest, UnreadableSubfolderAddsNothingButAnUnreadableRootIsAbsent)
{
    writeFile(root() + "/readable/a", 8192);
    writeFile(root() + "/closed/b", 8192);
    writeFile(root() + "/closed/deeper/c", 8192);
    // Clearing the mode of this one folder is enough: without search permission on it, nothing
    // below can be reached, whatever mode deeper and the files have.
    ASSERT_EQ(::chmod(QFile::encodeName(root() + "/closed").constData(), 0), 0);

    const QString tree = root();
    // No check that could leave the test stands between here and the second chmod, so the folder
    // is opened again before any skip or failure ends the test.
    const ChildAnswer walked = inChild(dropCapabilities, [&] { return DirectorySize::allocatedBytes(tree); });
    const ChildAnswer closedRoot =
        inChild(dropCapabilities, [&] { return DirectorySize::allocatedBytes(tree + "/closed"); });
    ::chmod(QFile::encodeName(root() + "/closed").constData(), 0700);
    if (walked.skipped)
        GTEST_SKIP() << "capabilities cannot be dropped here";
    EXPECT_EQ(walked.bytes, allocatedOf(root() + "/readable/a"));
    // Without this check, a child that could not drop its capabilities would pass the next line,
    // as its bytes are absent too.
    EXPECT_FALSE(closedRoot.skipped);
    EXPECT_FALSE(closedRoot.bytes.has_value());
}

TEST_F(DirectorySizeTest, AFolderMountedInsideItselfIsWalkedOnce)
{
    writeFile(root() + "/top/file", 8192);
    writeFile(root() + "/top/inner/other", 4096);
    QDir().mkpath(root() + "/top/inner/loop");
    const QByteArray source = QFile::encodeName(root() + "/top");
    const QByteArray target = QFile::encodeName(root() + "/top/inner/loop");

    // The bind is not recursive, so top shows up once more inside loop, with an empty loop folder
    // of its own; a walk that went in would count both files twice. Making the mounts private
    // comes before the bind, since a shared / would pass the new mount on to the parent's
    // namespace.
    const ChildAnswer answer = inChild(
        [&] {
            // A mount namespace of the child's own: the loop vanishes with it.
            return ::unshare(CLONE_NEWNS) == 0
                   && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                   && ::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0;
        },
        [&] { return DirectorySize::allocatedBytes(root() + "/top"); });
    if (answer.skipped)
        GTEST_SKIP() << "bind mounts are not allowed here";
    EXPECT_EQ(answer.bytes, allocatedOf(root() + "/top/file") + allocatedOf(root() + "/top/inner/other"));
}

TEST_F(DirectorySizeTest, OtherMountsInsideTheTreeAreNotEntered)
{
    writeFile(root() + "/top/file", 8192);
    QDir().mkpath(root() + "/top/volume");
    QDir().mkpath(root() + "/top/bound");
    // This lies outside top and can be reached from there only through the bind mount, so its 64
    // KiB in the result would show that the mount was entered.
    writeFile(root() + "/other/big", 65536);
    const QByteArray volume = QFile::encodeName(root() + "/top/volume");
    const QByteArray other = QFile::encodeName(root() + "/other");
    const QByteArray bound = QFile::encodeName(root() + "/top/bound");

    const ChildAnswer answer = inChild(
        [&] {
            // Another file system, and this one's folder shown again
            // through a bind mount (same device number, another mount).
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("larkspan-test", volume.constData(), "tmpfs", 0, "size=1m") != 0
                || ::mount(other.constData(), bound.constData(), nullptr, MS_BIND, nullptr) != 0)
                return false;
            // The file goes into the mounted tmpfs. If that volume were empty, entering it would
            // add nothing and the test could not notice.
            const int fd = ::open(QByteArray(volume + "/inside").constData(), O_CREAT | O_WRONLY, 0600);
            const bool written = fd >= 0 && ::write(fd, QByteArray(16384, 'x').constData(), 16384) == 16384;
            ::close(fd);
            // A false answer ends as skipped, so a volume that could not be filled is not mistaken
            // for a wrong measurement.
            return written;
        },
        [&] { return DirectorySize::allocatedBytes(root() + "/top"); });
    if (answer.skipped)
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(answer.bytes, allocatedOf(root() + "/top/file"));
}

TEST_F(DirectorySizeTest, TreesDeeperThanTheLongestPathAreWalkedToTheBottom)
{
    // 25 levels of 200-byte names: the bottom's path is far longer than the
    // kernel takes in one call.
    const NativeFiles::DeepChain deep = NativeFiles::makeDeepChain(QFile::encodeName(root()));
    ASSERT_GE(deep.bottom, 0);
    // Made relative to the open bottom folder: 25 names of 200 bytes with their slashes come to
    // 5025 bytes, past the 4096 of PATH_MAX, so open would refuse the full path.
    const int fd = ::openat(deep.bottom, "bottom", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ::close(deep.bottom);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, QByteArray(8192, 'x').constData(), 8192), 8192);
    struct stat st {};
    // Measured through the descriptor for the same reason: lstat on the full path would fail.
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);

    EXPECT_EQ(DirectorySize::allocatedBytes(root()), qint64(st.st_blocks) * 512);
}

TEST_F(DirectorySizeTest, AnotherMountInsideTheTreeIsNeverEntered)
{
    writeFile(root() + "/own/file", 8192);
    QDir().mkpath(root() + "/own/volume");
    const QByteArray volume = QFile::encodeName(root() + "/own/volume");

    const ChildAnswer answer = inChild(
        [&] {
            // The conditions run from left to right and stop at the first failure, so nothing is
            // mounted unless the namespace is the child's own and its mounts are private.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", volume.constData(), "tmpfs", 0, "size=1m") != 0)
                return false;
            const QByteArray inside = volume + "/inside";
            const int fd = ::open(inside.constData(), O_CREAT | O_WRONLY, 0600);
            const bool written = fd >= 0 && ::write(fd, QByteArray(65536, 'x').constData(), 65536) == 65536;
            ::close(fd);
            return written;
        },
        [&] { return DirectorySize::allocatedBytes(root() + "/own"); });
    if (answer.skipped)
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(answer.bytes, allocatedOf(root() + "/own/file"));
}

// More levels than the walk keeps open: folders closed on the way down are
// reopened name by name to finish their other subfolders, and every
// descriptor is closed again at the end.
TEST_F(DirectorySizeTest, TreesDeeperThanTheOpenFoldersAreWalkedCompletely)
{
    const auto openCount = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    // Holds a descriptor for each level of the way down, so that the next level can be made
    // relative to the last one; all stay open until the tree is complete.
    std::vector<int> chain{::open(QFile::encodeName(root()).constData(), O_RDONLY | O_DIRECTORY)};
    ASSERT_GE(chain.back(), 0);
    qint64 expected = 0;
    // Adds what the file really takes rather than its 4 bytes: that may be a whole block, or
    // nothing where a file system keeps tiny files in the inode.
    const auto addFile = [&expected](int folder, const char* name) {
        const int fd = ::openat(folder, name, O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "data", 4), 4);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        expected += qint64(st.st_blocks) * 512;
        ::close(fd);
    };
    // 130 levels give 130 side files and one at the bottom, 131 in all. A level left unfinished
    // after the walk comes back up would make the sum too small by its side file.
    for (int level = 0; level < 130; ++level) {
        // A side folder beside the way down, walked before or after it as
        // the listing orders them.
        ASSERT_EQ(::mkdirat(chain.back(), "side", 0700), 0);
        const int side = ::openat(chain.back(), "side", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(side, 0);
        addFile(side, "f");
        ::close(side);
        ASSERT_EQ(::mkdirat(chain.back(), "down", 0700), 0);
        // The argument is evaluated before the vector grows, so chain.back() is still the parent
        // here.
        chain.push_back(::openat(chain.back(), "down", O_RDONLY | O_DIRECTORY));
        ASSERT_GE(chain.back(), 0);
    }
    addFile(chain.back(), "bottom");
    for (size_t i = 1; i < chain.size(); ++i)
        ::close(chain[i]);
    ::close(chain[0]);

    const qsizetype before = openCount();
    EXPECT_EQ(DirectorySize::allocatedBytes(root()), expected);
    EXPECT_EQ(openCount(), before);
}

TEST(DirectorySizeMapTest, KeepsOrderAndRunsSmallInputsInline)
{
    // Empty input gives empty output; the mapping function has no value to be called with.
    EXPECT_TRUE(DirectorySize::concurrentMap(std::vector<int>{}, [](int v) { return v; }).empty());

    // Takes the thread on which the single item is mapped. The plain write from the lambda relies
    // on that being the calling thread, which is what the check below demands.
    QThread* seen = nullptr;
    const auto one = DirectorySize::concurrentMap(std::vector<int>{7}, [&](int v) {
        seen = QThread::currentThread();
        return v * 2;
    });
    EXPECT_EQ(one, std::vector<int>{14});
    EXPECT_EQ(seen, QThread::currentThread());

    std::vector<int> many(1000);
    for (int i = 0; i < 1000; ++i)
        many[size_t(i)] = i;
    // Checked by position: slot 31 must hold 961 whichever thread finished first.
    const auto squares = DirectorySize::concurrentMap(many, [](int v) { return qint64(v) * v; });
    ASSERT_EQ(squares.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(squares[size_t(i)], qint64(i) * i);

    // Booleans land in slots of their own, not in shared bits.
    const auto odd = DirectorySize::concurrentMap(many, [](int v) { return v % 2 == 1; });
    ASSERT_EQ(odd.size(), 1000u);
    // Neighbouring values always differ, so a write that disturbed the slot beside it would show
    // up here.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(odd[size_t(i)], i % 2 == 1);
}

} // namespace
