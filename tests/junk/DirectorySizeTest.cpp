/*
 * Builds real files, links and folders in a temporary folder and compares the total from
 * DirectorySize::allocatedBytes with block counts read through lstat. Together the tests fix what
 * counts: regular files at any depth, hidden ones included, but not links or the folders
 * themselves. Where both values of the second argument are tried, they must give the same total.
 * The last test covers concurrentMap, which needs no files.
 */
#include "junk/DirectorySize.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// st_blocks counts units of 512 bytes whatever the file system's block size. A 10,000-byte file in
// 4,096-byte blocks takes three of them, so it reports 24 units, or 12,288 bytes. lstat measures a
// link itself, not its target.
qint64 allocatedOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

// Creates missing parent folders first. A failed ASSERT leaves only this helper, and the calling
// test carries on.
void writeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    // Closing writes out what QFile still buffers, so the block count is read from a complete
    // file.
    file.close();
}

class DirectorySizeTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
};

TEST_F(DirectorySizeTest, SumsAllocatedBytesOfRegularFilesOnly)
{
    writeFile(root() + "/a.bin", 10000);
    writeFile(root() + "/sub/b.bin", 50000);
    writeFile(root() + "/sub/deeper/.hidden", 3000);
    // Following this link would add the whole of /usr to the total.
    ASSERT_EQ(::symlink("/usr", QFile::encodeName(root() + "/sub/link-to-usr").constData()), 0);
    // Following this one would count a.bin twice.
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/a.bin").constData(),
                        QFile::encodeName(root() + "/file-link").constData()), 0);
    QDir().mkpath(root() + "/empty");

    const qint64 expected = allocatedOf(root() + "/a.bin") + allocatedOf(root() + "/sub/b.bin")
                            + allocatedOf(root() + "/sub/deeper/.hidden");
    EXPECT_EQ(DirectorySize::allocatedBytes(root(), false), expected);
    EXPECT_EQ(DirectorySize::allocatedBytes(root(), true), expected);
}

TEST_F(DirectorySizeTest, HardLinksCountOncePerLink)
{
    writeFile(root() + "/original", 8192);
    // Both names lead to the same blocks on disk, yet each adds its full size, so the total can
    // exceed the space really used.
    ASSERT_EQ(::link(QFile::encodeName(root() + "/original").constData(),
                     QFile::encodeName(root() + "/second").constData()), 0);
    EXPECT_EQ(DirectorySize::allocatedBytes(root(), false), 2 * allocatedOf(root() + "/original"));
}

TEST_F(DirectorySizeTest, AbsentWhenTheWalkCannotStart)
{
    writeFile(root() + "/plain", 10);
    QDir().mkpath(root() + "/real");
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/real").constData(),
                        QFile::encodeName(root() + "/folder-link").constData()), 0);
    EXPECT_FALSE(DirectorySize::allocatedBytes(root() + "/plain", true).has_value());
    EXPECT_FALSE(DirectorySize::allocatedBytes(root() + "/folder-link", true).has_value());
    EXPECT_FALSE(DirectorySize::allocatedBytes(root() + "/missing", true).has_value());
    // An empty folder gives zero, while a start that is a file, a link or missing gives no value.
    // Callers can thus tell "nothing inside" from "not measured".
    EXPECT_EQ(DirectorySize::allocatedBytes(root() + "/real", true), 0);
}

TEST_F(DirectorySizeTest, SparseFileWithoutBlocksCountsWholeBlocks)
{
    // A file of holes has no allocated blocks; it counts its length rounded up
    // to the file system's block size.
    const QString sparse = root() + "/sparse";
    const int fd = ::open(QFile::encodeName(sparse).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length to one byte without writing, which leaves a hole instead of data.
    ASSERT_EQ(::ftruncate(fd, 1), 0);
    ::close(fd);
    if (allocatedOf(sparse) != 0)
        GTEST_SKIP() << "this file system allocates a block for a 1-byte hole";
    struct statfs fs {};
    ASSERT_EQ(::statfs(QFile::encodeName(root()).constData(), &fs), 0);
    // Falls back to 4096 if the file system reports no block size. With 4,096-byte blocks the
    // single byte counts as 4,096.
    const qint64 block = fs.f_bsize ? qint64(fs.f_bsize) : 4096;
    EXPECT_EQ(DirectorySize::allocatedBytes(root(), false), block);
    EXPECT_EQ(DirectorySize::allocatedBytes(root(), true), block);
}

TEST_F(DirectorySizeTest, SkipsFolderNamesThatAreNotUtf8AndSurvivesLoops)
{
    // The bytes 0xff and 0xfe never occur in UTF-8. The path is built as raw bytes because a
    // QString could not carry them unchanged to the system calls.
    const QByteArray badName = QFile::encodeName(root()) + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(badName.constData(), 0700), 0);
    const QByteArray badFile = badName + "/inside";
    const int fd = ::open(badFile.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The file needs contents, or entering the folder by mistake would not show in the total.
    ASSERT_EQ(::write(fd, QByteArray(4096, 'x').constData(), 4096), 4096);
    ::close(fd);
    writeFile(root() + "/good/inside", 4096);
    // A pair of links pointing at each other, and one pointing back up: never followed.
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(root() + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(root() + "/loop-b").constData()), 0);
    ASSERT_EQ(::symlink("..", QFile::encodeName(root() + "/good/up").constData()), 0);
    // Only the file in the good folder counts; the 4,096 bytes under the undecodable name are left
    // out without failing the walk.
    EXPECT_EQ(DirectorySize::allocatedBytes(root(), true), allocatedOf(root() + "/good/inside"));
    // QTemporaryDir cannot remove a name it cannot decode.
    ::unlink(badFile.constData());
    ::rmdir(badName.constData());
}

TEST(DirectorySizeMapTest, KeepsOrderAndRunsSmallInputsInline)
{
    EXPECT_TRUE(DirectorySize::concurrentMap(std::vector<int>{}, [](int v) { return v; }).empty());

    QThread* seen = nullptr;
    // The lambda writes to a local without a lock, which is sound only because a single element
    // runs on the calling thread.
    const auto one = DirectorySize::concurrentMap(std::vector<int>{7}, [&](int v) {
        seen = QThread::currentThread();
        return v * 2;
    });
    EXPECT_EQ(one, std::vector<int>{14});
    EXPECT_EQ(seen, QThread::currentThread());

    std::vector<int> many(1000);
    for (int i = 0; i < 1000; ++i)
        many[size_t(i)] = i;
    // The result type may differ from the input type, here qint64 from int. Each result must land
    // at its input's index, whichever call finishes first.
    const auto squares = DirectorySize::concurrentMap(many, [](int v) { return qint64(v) * v; });
    ASSERT_EQ(squares.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(squares[size_t(i)], qint64(i) * i);
}

} // namespace
