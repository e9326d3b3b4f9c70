/*
 * Checks that replacing a file sets its content and mode, and that a write neither leaves the
 * folder it was given nor follows links inside it. The helpers read content, mode and folder
 * entries back from the disk, so a test judges the result and not just the returned value. The
 * refusal test sets a folder to write within beside a protected one, tries each path in a table,
 * and then looks for changes in both.
 */
#include "platform/SafeFileWrite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#include "support/TestEnvironment.h"

namespace {

using Stage = SafeFileWrite::Failure::Stage;

// A file that cannot be opened gives a marker text, so it cannot pass for an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes the parent folders first, because opening a QFile for writing does not create them.
void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

// Uses lstat(), so a link is not followed to its target. The mask drops the file type and keeps
// the permission and special bits; a failed lookup gives 0, which matches none of the modes
// expected here.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Everything in a folder, hidden entries too: nothing of a write's own may be
// left behind.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(SafeFileWrite, ReplacesWholeMakesPrivateFoldersAndKeepsAnExistingFilesMode)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString own = dir.path() + "/data/Larkspan";
    // Neither folder below the throwaway one exists yet, so this call has to make both before it
    // can write.
    ASSERT_TRUE(SafeFileWrite::replace(dir.path(), own + "/history.json", "[1]"));
    EXPECT_EQ(contentOf(own + "/history.json"), QByteArray("[1]"));
    EXPECT_EQ(modeOf(own + "/history.json"), 0600u);
    EXPECT_EQ(modeOf(own), 0700u);

    // 0640 differs from the 0600 a new file gets, so the check after the next write shows that the
    // mode was kept and not set anew.
    ASSERT_EQ(::chmod(QFile::encodeName(own + "/history.json").constData(), 0640), 0);
    ASSERT_TRUE(SafeFileWrite::replaceInOwnFolder(own + "/history.json", "[1,2]"));
    EXPECT_EQ(contentOf(own + "/history.json"), QByteArray("[1,2]"));
    EXPECT_EQ(modeOf(own + "/history.json"), 0640u);
    ASSERT_TRUE(SafeFileWrite::replaceInOwnFolder(own + "/run", "#!/bin/sh\n", 0755));
    EXPECT_EQ(modeOf(own + "/run"), 0755u);
    EXPECT_EQ(entriesOf(own), (QStringList{"history.json", "run"}));

    // The folder given as `within` may itself be reached through a link.
    ASSERT_TRUE(QFile::link(dir.path() + "/data", dir.path() + "/linked-data"));
    ASSERT_TRUE(SafeFileWrite::replace(dir.path() + "/linked-data", dir.path() + "/linked-data/Larkspan/x", "x"));
    EXPECT_EQ(contentOf(own + "/x"), QByteArray("x"));
}

TEST(SafeFileWrite, NeverWritesThroughALinkNorOverAnythingButAFile)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString base = dir.path();
    const QString protectedFile = base + "/protected/secret.txt";
    put(protectedFile, "secret");
    QDir().mkpath(base + "/protected/folder");
    QDir().mkpath(base + "/within/own");
    ASSERT_TRUE(QFile::link(protectedFile, base + "/within/own/file-link"));
    // A write that followed this link would create its missing target, which the listing of the
    // protected folder would show.
    ASSERT_TRUE(QFile::link(base + "/protected/nothing-yet", base + "/within/own/dangling"));
    ASSERT_TRUE(QFile::link(base + "/protected", base + "/within/folder-link"));
    ASSERT_TRUE(QFile::link(base + "/protected", base + "/within/own/deeper-link"));
    QDir().mkpath(base + "/within/own/a-folder");
    ASSERT_EQ(::mkfifo(QFile::encodeName(base + "/within/own/fifo").constData(), 0600), 0);
    put(base + "/within/plain", "plain");

    // A bad last name fails at Stage::write: ELOOP for a link, EEXIST for a folder or pipe. A bad
    // folder on the way fails at Stage::createFolder: ELOOP for a link, ENOTDIR for a plain file.
    // EINVAL goes to paths that are relative, lie outside the folder, name the folder itself or
    // pass through "..", even when they begin with the right prefix.
    const struct {
        QString path;
        Stage stage;
        int code;
    } cases[] = {
        {base + "/within/own/file-link", Stage::write, ELOOP},
        {base + "/within/own/dangling", Stage::write, ELOOP},
        {base + "/within/folder-link/secret.txt", Stage::createFolder, ELOOP},
        {base + "/within/own/deeper-link/folder/x", Stage::createFolder, ELOOP},
        {base + "/within/own/a-folder", Stage::write, EEXIST},
        {base + "/within/own/fifo", Stage::write, EEXIST},
        {base + "/within/plain/x", Stage::createFolder, ENOTDIR},
        {base + "/within/../protected/secret.txt", Stage::write, EINVAL},
        {base + "/protected/secret.txt", Stage::write, EINVAL},
        {base + "/within", Stage::write, EINVAL},
        {"relative/x", Stage::write, EINVAL},
    };
    for (const auto& c : cases) {
        const auto written = SafeFileWrite::replace(base + "/within", c.path, "overwritten");
        ASSERT_FALSE(written) << qPrintable(c.path);
        EXPECT_EQ(written.error().stage, c.stage) << qPrintable(c.path);
        EXPECT_EQ(written.error().code, c.code) << qPrintable(c.path);
    }
    EXPECT_EQ(contentOf(protectedFile), QByteArray("secret"));
    EXPECT_EQ(entriesOf(base + "/protected"), (QStringList{"folder", "secret.txt"}));
    EXPECT_TRUE(QDir(base + "/protected/folder").isEmpty());
    EXPECT_TRUE(QFileInfo(base + "/within/own/file-link").isSymLink());
    EXPECT_EQ(entriesOf(base + "/within/own"),
              (QStringList{"a-folder", "dangling", "deeper-link", "fifo", "file-link"}));

    // The folder holding the file, as its own folder, may not be a link either.
    const auto ownLink = SafeFileWrite::replaceInOwnFolder(base + "/within/folder-link/secret.txt", "overwritten");
    ASSERT_FALSE(ownLink);
    EXPECT_EQ(ownLink.error().code, ELOOP);
    EXPECT_EQ(contentOf(protectedFile), QByteArray("secret"));
}

} // namespace
