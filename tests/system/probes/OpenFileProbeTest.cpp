/*
 * Checks when a file counts as in use by having a real shell hold it open and asking the probe
 * before, during and after the hold. The shell keeps the file on descriptor 3, prints `ready` once
 * it is open, and leaves when its input closes. That fixes the order in a test: wait for `ready`,
 * ask, end the child, ask again. Only a hold by another process of the same user is expected to
 * read as busy. The asking process itself and other users' processes leave the file free, and an
 * unreadable process table gives unknown.
 */
#include "system/probes/OpenFileProbe.h"
#include "support/TestEnvironment.h"

#include "ProbeFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// A child process that holds `path` open for reading until it is ended. With
// `asUser`, it opens the file and then gives up its identity for that user's.
std::unique_ptr<QProcess> holdOpen(const QString& path, const QString& asUser = {})
{
    auto child = std::make_unique<QProcess>();
    // The file is already open when `setpriv` runs, so the new user needs no right to read it.
    // `exec` keeps the process id, so processId() still names the holder.
    const QString rest = asUser.isEmpty()
        ? QStringLiteral("echo ready; read line")
        : QStringLiteral("exec setpriv --reuid=%1 --regid=%1 --clear-groups "
                         "sh -c 'echo ready; read line'")
              .arg(asUser);
    // The argument after the script becomes `$0`, so a path with spaces or quotes needs no
    // escaping.
    child->start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; ") + rest, path});
    // Without this wait the probe could look before the shell has opened the file.
    EXPECT_TRUE(child->waitForReadyRead(TestEnvironment::patienceMs()));
    EXPECT_EQ(child->readAll(), QByteArray("ready\n"));
    return child;
}

void end(QProcess& child)
{
    // The end of input finishes the shell's `read`; waiting for the exit ensures descriptor 3 is
    // closed before the next question.
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(TestEnvironment::patienceMs()));
}

TEST(OpenFileProbeTest, FileHeldByAnotherProcessOfTheUser)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString held = makeProbeFile(dir, QStringLiteral("held.log"));
    const QString hardLink = dir.filePath(QStringLiteral("hard-link.log"));
    // A hard link shares the held file's inode, while the copy and the symbolic link each have an
    // inode of their own.
    ASSERT_EQ(::link(QFile::encodeName(held).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString copy = dir.filePath(QStringLiteral("copy.log"));
    ASSERT_TRUE(QFile::copy(held, copy));
    const QString symbolicLink = dir.filePath(QStringLiteral("symbolic-link.log"));
    ASSERT_TRUE(QFile::link(held, symbolicLink));

    EXPECT_EQ(OpenFileProbe::status(held), FileUse::free);

    const std::unique_ptr<QProcess> child = holdOpen(held);
    EXPECT_EQ(OpenFileProbe::status(held), FileUse::busy);
    EXPECT_EQ(OpenFileProbe::status(hardLink), FileUse::busy);
    EXPECT_EQ(OpenFileProbe::status(copy), FileUse::free);
    // The link is judged as itself, not as the held file it points to.
    EXPECT_EQ(OpenFileProbe::status(symbolicLink), FileUse::free);
    EXPECT_EQ(OpenFileProbe::status(dir.filePath(QStringLiteral("missing"))), FileUse::free);

    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(held).constData(), &info), 0);
    const auto pid = static_cast<pid_t>(child->processId());
    EXPECT_TRUE(OpenFileProbe::holds(pid, info.st_dev, info.st_ino));
    // One number off in either the device or the inode must fail, so both have to be compared.
    EXPECT_FALSE(OpenFileProbe::holds(pid, info.st_dev + 1, info.st_ino));
    EXPECT_FALSE(OpenFileProbe::holds(pid, info.st_dev, info.st_ino + 1));

    end(*child);
    EXPECT_EQ(OpenFileProbe::status(held), FileUse::free);
    EXPECT_FALSE(OpenFileProbe::holds(pid, info.st_dev, info.st_ino));
}

// A name that is not UTF-8 is asked about by its bytes: its shown form names
// no file, which would read as free.
TEST(OpenFileProbeTest, NameThatIsNotUtf8)
{
    // Removed by its bytes: QTemporaryDir cannot remove the name.
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path()) + "/held-\xff.log";
    // Only creates the file; the descriptor is closed at once so that the shell is the sole
    // holder.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto holder = std::make_unique<QProcess>();
    holder->setProgram(QStringLiteral("/bin/sh"));
    // The shell makes the name's bytes itself (\377 is the byte 0xff).
    holder->setArguments({QStringLiteral("-c"),
                          QStringLiteral("exec 3<\"$(printf '%s/held-\\377.log' \"$0\")\"; echo ready; read line"),
                          dir.path()});
    holder->start();
    ASSERT_TRUE(holder->waitForReadyRead(TestEnvironment::patienceMs()));
    EXPECT_EQ(OpenFileProbe::statusNative(path), FileUse::busy);
    end(*holder);
    EXPECT_EQ(OpenFileProbe::statusNative(path), FileUse::free);
    EXPECT_EQ(OpenFileProbe::statusNative(QFile::encodeName(dir.path()) + "/missing-\xff"), FileUse::free);
}

TEST(OpenFileProbeTest, OwnProcessAndOtherUsersDoNotCount)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = makeProbeFile(dir, QStringLiteral("ours.log"));

    QFile ours(path);
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    EXPECT_EQ(OpenFileProbe::status(path), FileUse::free);
    ours.close();

    if (::getuid() != 0)
        GTEST_SKIP() << "starting a process of another user needs administrator rights";
    const std::unique_ptr<QProcess> other = holdOpen(path, QStringLiteral("65534"));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // Proves that the other user's process really has the file open, so the free answer below
    // comes from whose process it is.
    ASSERT_TRUE(OpenFileProbe::holds(static_cast<pid_t>(other->processId()), info.st_dev, info.st_ino));
    EXPECT_EQ(OpenFileProbe::status(path), FileUse::free);
    end(*other);
}

TEST(OpenFileProbeTest, UnreadableProcessTableIsUnknown)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = makeProbeFile(dir, QStringLiteral("file"));
    // This path is never created, so there is no table to list.
    const QString noTable = dir.filePath(QStringLiteral("no-process-table"));
    EXPECT_EQ(OpenFileProbe::status(path, noTable), FileUse::unknown);
    // A file that does not exist is free before any process is looked at.
    EXPECT_EQ(OpenFileProbe::status(dir.filePath(QStringLiteral("missing")), noTable), FileUse::free);
}

} // namespace
