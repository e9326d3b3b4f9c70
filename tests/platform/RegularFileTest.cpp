/*
 * Checks reading a file under a size cap against files, links and folders made on disk in a
 * throwaway folder. A table drives read() and readIfPresent() over the same paths, so their
 * answers can be compared row by row: a missing path is an error from read() but a success without
 * bytes from readIfPresent(). A second test takes readIdentified() through one path whose item is
 * swapped twice, and compares the identity that comes with the bytes.
 */
#include "platform/RegularFile.h"

#include "support/StuckPipe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = RegularFile::ReadError::Kind;
using TestEnvironment::s;

// A failed ASSERT returns from this helper only; the calling test is marked as failed but goes on.
// The file is closed when the QFile is destroyed, so its bytes are written out before the caller
// reads it.
void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// Only a regular file at the path itself, within the cap, is read; a pipe is
// refused at once instead of waited on.
TEST(RegularFile, ReadsOnlyRegularFilesWithinTheCap)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString root = dir.path();
    writeFileBytes(root + s("/plain"), "contents");
    writeFileBytes(root + s("/empty"), QByteArray());
    writeFileBytes(root + s("/at-cap"), QByteArray(16, 'c'));
    writeFileBytes(root + s("/over-cap"), QByteArray(17, 'c'));
    // A sparse file far over the cap is refused by its size, never read.
    {
        QFile sparse(root + s("/sparse"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(1) << 40));
    }
    // The target is relative and resolves to the readable file beside the link, so the refusal
    // expected below is due to the link alone.
    ASSERT_EQ(::symlink("plain", QFile::encodeName(root + s("/link")).constData()), 0);
    // A link to nothing still exists itself, so it is expected as notRegular and not as missing.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root + s("/dangling")).constData()), 0);
    QDir().mkpath(root + s("/folder"));
    StuckPipe::make(root + s("/pipe"));

    const struct {
        QString path;
        std::optional<QByteArray> bytes;
        // Compared only in rows without bytes, so rows that succeed leave it at this default.
        Kind kind = Kind::unreadable;
    } cases[] = {
        {root + s("/plain"), QByteArray("contents")},
        {root + s("/empty"), QByteArray()},
        {root + s("/at-cap"), QByteArray(16, 'c')},
        {root + s("/over-cap"), std::nullopt, Kind::tooLarge},
        {root + s("/sparse"), std::nullopt, Kind::tooLarge},
        {root + s("/link"), std::nullopt, Kind::notRegular},
        {root + s("/dangling"), std::nullopt, Kind::notRegular},
        {root + s("/folder"), std::nullopt, Kind::notRegular},
        {root + s("/pipe"), std::nullopt, Kind::notRegular},
        {s("/dev/null"), std::nullopt, Kind::notRegular},
        {root + s("/missing"), std::nullopt, Kind::missing},
        {root + s("/plain/below"), std::nullopt, Kind::missing},
        {root + QLatin1Char('/') + QString(300, QLatin1Char('n')), std::nullopt, Kind::missing},
        {QString(), std::nullopt, Kind::missing},
    };
    // With a cap of 16 the 16-byte file is read and the 17-byte one is tooLarge, so the cap itself
    // is allowed. A path below a plain file and a name of 300 characters, longer than common file
    // systems allow, count as missing too.
    for (const auto& c : cases) {
        const auto read = RegularFile::read(c.path, 16);
        const auto present = RegularFile::readIfPresent(c.path, 16);
        // Asks whether bytes are expected, not whether there are some: the empty file has a value
        // here and must read as a success.
        if (c.bytes) {
            ASSERT_TRUE(read) << c.path.toStdString();
            EXPECT_EQ(*read, *c.bytes);
            ASSERT_TRUE(present);
            EXPECT_EQ(*present, c.bytes);
            continue;
        }
        ASSERT_FALSE(read) << c.path.toStdString();
        EXPECT_EQ(read.error().kind, c.kind) << c.path.toStdString();
        EXPECT_FALSE(read.error().description().isEmpty());
        if (c.kind == Kind::missing) {
            ASSERT_TRUE(present) << c.path.toStdString();
            EXPECT_EQ(*present, std::nullopt);
        } else {
            ASSERT_FALSE(present) << c.path.toStdString();
            EXPECT_EQ(present.error(), read.error());
        }
    }
}

// The identity read with the bytes is the file that was read: another put
// in its place afterwards is told apart, and a link is refused as read() does.
TEST(RegularFile, ReadsTheIdentityOfTheFileItRead)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString path = dir.path() + s("/agent.plist");
    writeFileBytes(path, "first");
    const auto first = RegularFile::readIdentified(path, 16);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, QByteArray("first"));
    struct stat st {};
    // lstat() describes the item at the path itself, which gives reference numbers that do not
    // come from the class under test.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(first->identity.device, std::uint64_t(st.st_dev));
    EXPECT_EQ(first->identity.inode, std::uint64_t(st.st_ino));
    EXPECT_EQ(first->identity.size, 5);
    EXPECT_FALSE(first->identity.isFolder() || first->identity.isLink());

    // Another file renamed over it (the first one kept open elsewhere, so its inode is not reused).
    const int keep = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keep, 0);
    writeFileBytes(path + s(".new"), "second");
    ASSERT_EQ(::rename(QFile::encodeName(path + s(".new")).constData(), QFile::encodeName(path).constData()), 0);
    const auto second = RegularFile::readIdentified(path, 16);
    ::close(keep);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, QByteArray("second"));
    EXPECT_FALSE(second->identity.sameItem(first->identity));

    // symlink() does not replace an existing name, so the file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(path).constData()), 0);
    const auto linked = RegularFile::readIdentified(path, 16);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().kind, Kind::notRegular);
}
