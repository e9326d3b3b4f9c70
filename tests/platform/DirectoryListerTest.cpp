/*
 * Builds small real folders in throwaway directories, lists them with a batch-wise directory
 * lister and checks the entries against lstat, errno values and known names. One helper opens a
 * folder and keeps calling readBatch with the same buffer until the outcome is no longer `more`.
 * It collects entries, arena, batch count and error flags in one struct, so entry names can still
 * be read after the lister is gone. A test of very long paths drives the lister by hand instead.
 * Others cover file system type names and mount points of the running system.
 */
#include "support/TestEnvironment.h"
#include "platform/DirectoryLister.h"
#include "support/NativeFiles.h"
#include "support/OddNameTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestEnvironment::writeFile;

// Converts with QFile::encodeName, so the system calls and the lister receive the same bytes that
// Qt uses for the path.
std::string bytesOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Result of one listing. openError is an errno value, with 0 for a folder that opened. The arena
// sits beside the entries because their names are read long after the listing ended.
struct Listed {
    int openError = 0;
    std::vector<BulkEntry> entries;
    NameArena names;
    // Counts only reads that answered `more`; the read that ends the listing is not included. A
    // listing finished by its very first read therefore leaves 0 here.
    int batches = 0;
    bool failed = false;
    bool malformed = false;
};

// Lists the folder into `result`, whose arena may hold names from before.
void listInto(const QString& path, Listed& result)
{
    // Entries go before the arena is emptied, so no entry from an earlier listing stays beside
    // names that have been cleared.
    result.entries.clear();
    result.names.clear();
    DirectoryLister lister;
    result.openError = lister.open(bytesOf(path));
    // After a failed open nothing is read: the entries stay empty and the errno value is the whole
    // answer.
    if (result.openError)
        return;
    const auto buffer = std::make_unique<unsigned char[]>(DirectoryLister::kBufferBytes);
    for (;;) {
        const DirectoryLister::Batch batch = lister.readBatch(buffer.get(), result.entries, result.names);
        // Accumulated with |=, so one malformed batch marks the whole listing even when later
        // batches are well formed.
        result.malformed |= batch.malformed;
        if (batch.outcome == DirectoryLister::Outcome::failed)
            result.failed = true;
        // Both a failure and the normal end leave the loop here; only `failed` tells them apart
        // afterwards.
        if (batch.outcome != DirectoryLister::Outcome::more)
            break;
        ++result.batches;
    }
}

Listed list(const QString& path)
{
    Listed result;
    listInto(path, result);
    return result;
}

} // namespace

TEST(DirectoryListerTest, ReportsEachEntryFromItsOwnAttributes)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString root = dir.path();
    writeFile(root + "/file", 10000);
    // A second hard link to the same file raises its link count to 2, which is checked further
    // down.
    ASSERT_EQ(::link(bytesOf(root + "/file").c_str(), bytesOf(root + "/second").c_str()), 0);
    ASSERT_TRUE(QDir().mkpath(root + "/folder"));
    ASSERT_EQ(::symlink("/usr", bytesOf(root + "/link").c_str()), 0);
    ASSERT_EQ(::mkfifo(bytesOf(root + "/pipe").c_str(), 0600), 0);
    // Names of every kind, UTF-8 or not, as files beside the rest (removed
    // by their bytes: QTemporaryDir cannot remove a name it cannot decode).
    std::vector<QByteArray> oddPaths;
    // Declared after the throwaway folder, so it runs before that folder is removed. It holds the
    // list by reference and therefore also covers files made before an assertion ends the test
    // early.
    const auto removeOdd = qScopeGuard([&] {
        for (const QByteArray& path : oddPaths)
            ::unlink(path.constData());
    });
    for (const QByteArray& name : OddNameTree::names()) {
        // Stored before the file is created, so the guard already knows the path if the next
        // assertion fails.
        oddPaths.push_back(QFile::encodeName(root) + "/odd-" + name);
        // One assertion covers both calls: a failed open returns -1, and closing -1 fails too.
        ASSERT_EQ(::close(::open(oddPaths.back().constData(), O_CREAT | O_WRONLY, 0600)), 0);
    }

    const Listed listed = list(root);
    ASSERT_EQ(listed.openError, 0);
    EXPECT_FALSE(listed.failed);
    EXPECT_FALSE(listed.malformed);
    std::map<std::string, BulkEntry> byName;
    for (const BulkEntry& entry : listed.entries)
        byName[std::string(entry.name)] = entry;
    // Only "." and ".." are left out; every other name is listed as its bytes.
    ASSERT_EQ(byName.size(), 5u + oddPaths.size());
    for (const QByteArray& path : oddPaths) {
        const std::string name = path.mid(path.lastIndexOf('/') + 1).toStdString();
        ASSERT_EQ(byName.count(name), 1u) << path.toHex().constData();
        struct stat odd {};
        // lstat is the independent source for the comparison, and the path goes in as raw bytes
        // because an odd name need not survive a trip through QString.
        ASSERT_EQ(::lstat(path.constData(), &odd), 0);
        EXPECT_EQ(byName[name].fileID, quint64(odd.st_ino)) << path.toHex().constData();
        EXPECT_EQ(byName[name].kind, BulkKind::file);
        EXPECT_FALSE(byName[name].errored);
    }

    struct stat st {};
    ASSERT_EQ(::lstat(bytesOf(root + "/file").c_str(), &st), 0);
    const BulkEntry& file = byName["file"];
    EXPECT_EQ(file.kind, BulkKind::file);
    EXPECT_EQ(file.fileID, quint64(st.st_ino));
    EXPECT_EQ(file.device, quint64(st.st_dev));
    EXPECT_EQ(file.fsid, FileSystemID::fromDevice(quint64(st.st_dev)));
    // st_blocks counts units of 512 bytes whatever the file system's block size is. With 4096-byte
    // blocks, 10000 bytes of data fill three blocks, so 24 units and 12288 bytes.
    EXPECT_EQ(file.allocated, qint64(st.st_blocks) * 512);
    EXPECT_EQ(file.dataLength, 10000);
    EXPECT_EQ(file.linkCount, 2u);
    // Seconds and nanoseconds are joined in one double, which near today's time values cannot hold
    // single nanoseconds; hence the comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(file.modified, double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
    EXPECT_FALSE(file.dataless);
    EXPECT_FALSE(file.errored);

    EXPECT_EQ(byName["folder"].kind, BulkKind::directory);
    // Link count and length are reported as 0 for a folder, not as the values lstat would give.
    EXPECT_EQ(byName["folder"].linkCount, 0u);
    EXPECT_EQ(byName["folder"].dataLength, 0);
    EXPECT_FALSE(byName["folder"].mountPoint);
    EXPECT_EQ(byName["link"].kind, BulkKind::symlink);
    EXPECT_EQ(byName["pipe"].kind, BulkKind::other);
}

TEST(DirectoryListerTest, OpensNoLinkAndNoFile)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/real"));
    ASSERT_EQ(::symlink("real", bytesOf(dir.path() + "/alias").c_str()), 0);
    writeFile(dir.path() + "/plain", 1);
    // The alias leads to a folder that could be listed, so the error shows that the link itself is
    // refused. A link, a plain file and a missing path each keep their own errno value.
    EXPECT_EQ(list(dir.path() + "/alias").openError, ELOOP);
    EXPECT_EQ(list(dir.path() + "/plain").openError, ENOTDIR);
    EXPECT_EQ(list(dir.path() + "/missing").openError, ENOENT);
    EXPECT_EQ(list(dir.path() + "/real").openError, 0);
}

TEST(DirectoryListerTest, AFolderLargerThanOneBatchIsReadInSeveral)
{
    TestEnvironment::ThrowawayFolder dir;
    // 4,000 names of 120 bytes take well over one 256 KiB batch of records.
    const std::string padding(110, 'n');
    // Each name is 110 letters and five digits, 115 bytes. 4000 of them make 460,000 bytes of
    // names alone, against 262,144 in a 256 KiB buffer.
    const std::string root = bytesOf(dir.path());
    for (int i = 0; i < 4000; ++i) {
        // Counting from 10000 keeps the number at five digits, so sorting as text is also sorting
        // by number: first 10000, last 13999.
        const std::string path = root + "/" + padding + std::to_string(10000 + i);
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const Listed listed = list(dir.path());
    EXPECT_GE(listed.batches, 2);
    ASSERT_EQ(listed.entries.size(), 4000u);
    std::vector<std::string> names;
    for (const BulkEntry& entry : listed.entries)
        names.emplace_back(entry.name);
    // A folder is listed in no promised order. Sorting also puts equal names side by side, which
    // std::unique needs in order to find an entry reported twice across a batch border.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(names.front(), padding + "10000");
    EXPECT_EQ(names.back(), padding + "13999");

    // Listed again into an arena that held longer and shorter names before
    // (its chunks reused), the names come out the same.
    Listed again;
    for (int i = 0; i < 1000; ++i)
        again.names.keep(std::string(i % 2 ? 300 : 1, 'z'));
    listInto(dir.path(), again);
    // This compares the order as well, so the folder must stay unchanged between the two listings.
    EXPECT_EQ(again.entries, listed.entries);
}

TEST(DirectoryListerTest, PathsLongerThanTheKernelTakesAreOpenedStepByStep)
{
    // Nothing that works with whole paths can remove the tree: it goes by
    // names relative to open folders.
    TestEnvironment::ThrowawayFolder dir;
    const NativeFiles::DeepChain deep = NativeFiles::makeDeepChain(QFile::encodeName(dir.path()));
    ASSERT_GE(deep.bottom, 0);
    ::close(::openat(deep.bottom, "bottom", O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ::close(deep.bottom);
    const std::string path = deep.path.toStdString();
    // Makes sure the chain really exceeds what one system call accepts; a shorter path would open
    // directly and prove nothing.
    ASSERT_GT(path.size(), size_t(PATH_MAX));

    DirectoryLister lister;
    ASSERT_EQ(lister.open(path), 0);
    const auto buffer = std::make_unique<unsigned char[]>(DirectoryLister::kBufferBytes);
    std::vector<BulkEntry> entries;
    NameArena names;
    // The folder holds a single file, so one read is enough here and the loop of listInto is not
    // needed.
    lister.readBatch(buffer.get(), entries, names);
    lister.close();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "bottom");
    struct stat st {};
    // The stat helper must cope with the same overlong path, which a plain lstat would reject.
    EXPECT_EQ(DirectoryLister::statNoFollow(path, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(DirectoryListerTest, NamesFileSystemTypes)
{
    // ext2, ext3 and ext4 share this number, so the one name stands for all three. A number
    // without an entry comes back as "unknown".
    EXPECT_EQ(DirectoryLister::fileSystemTypeName(0xEF53), "ext4");
    EXPECT_EQ(DirectoryLister::fileSystemTypeName(0x01021994), "tmpfs");
    EXPECT_EQ(DirectoryLister::fileSystemTypeName(0x42535041), "apfs");
    EXPECT_EQ(DirectoryLister::fileSystemTypeName(0x482B), "hfs");
    EXPECT_EQ(DirectoryLister::fileSystemTypeName(0x12345), "unknown");
    TestEnvironment::ThrowawayFolder dir;
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The volume is asked for through an open descriptor, so the folder has to stay open until the
    // call has returned.
    const std::optional<DirectoryLister::Volume> volume = DirectoryLister::volumeOf(fd);
    ::close(fd);
    ASSERT_TRUE(volume);
    EXPECT_GT(volume->blockSize, 0);
}

TEST(DirectoryListerTest, FoldersOfOtherMountsAreMountPoints)
{
    // The system's own mounts below the root (no bind mount can be made in
    // every test environment).
    const Listed listed = list(QStringLiteral("/"));
    ASSERT_EQ(listed.openError, 0);
    int checked = 0;
    for (const BulkEntry& entry : listed.entries) {
        if (entry.name == "proc" || entry.name == "sys") {
            // Names are matched only when present, so a system without one of these folders does
            // not fail the test.
            EXPECT_TRUE(entry.mountPoint) << entry.name;
            ++checked;
        }
        if (entry.name == "usr" || entry.name == "etc") {
            EXPECT_FALSE(entry.mountPoint) << entry.name; // plain folders of the root's volume here
        }
    }
    // With neither mount listed the positive half was never tried, so the test reports a skip
    // instead of a pass.
    if (checked == 0)
        GTEST_SKIP() << "no system mount below the root here";
}
