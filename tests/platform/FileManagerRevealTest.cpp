/*
 * Checks how paths become the URLs and command arguments that show files in a file manager, and
 * which folders the fallback may hand to an opener. Only the built lists and requests are
 * compared; nothing is launched.
 */
#include "platform/FileManagerReveal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include "support/TestEnvironment.h"

namespace {

TEST(FileManagerReveal, EscapesEveryCharacterThatCouldSplitTheList)
{
    // The URLs are later joined with commas, so a comma inside a name must become %2C. A literal
    // percent sign becomes %25, or it would be read as the start of an escape.
    const QStringList urls = FileManagerReveal::itemUrls(
        {"/home/ann/a,b.txt", "/home/ann/My File\n2", "/home/ann/Café", "/home/ann/100%"});
    EXPECT_EQ(urls, (QStringList{"file:///home/ann/a%2Cb.txt", "file:///home/ann/My%20File%0A2",
                                 "file:///home/ann/Caf%C3%A9", "file:///home/ann/100%25"}));
    const QStringList args = FileManagerReveal::showItemsArguments({"/a/x,y", "/b/z"});
    // The list of URLs is the last argument but one. Its only bare comma is the separator between
    // the two files.
    EXPECT_EQ(args.at(args.size() - 2), QStringLiteral("array:string:file:///a/x%2Cy,file:///b/z"));
    EXPECT_TRUE(args.contains(QStringLiteral("org.freedesktop.FileManager1.ShowItems")));
}

TEST(FileManagerReveal, TheFallbackOpensRealFoldersOnly)
{
    // The opener runs what it is handed by its kind: a "folder" that is a
    // file (a log path written with a trailing slash, or given as a child of
    // the log) or a link must never reach it.
    TestEnvironment::ThrowawayFolder dir;
    const QString opener = dir.filePath("opener");
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QDir().mkpath(dir.filePath("logs"));
    QFile log(dir.filePath("logs/operations.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    ASSERT_TRUE(QFile::link(dir.filePath("logs/operations.log"), dir.filePath("logs/link-to-log")));
    ASSERT_TRUE(QFile::link(dir.filePath("logs"), dir.filePath("link-to-logs")));

    // Of six paths only the last has a real folder as its parent. The others lead to a file, a
    // link to a file, a link to a folder, or nothing. Even the link to the real logs folder is
    // refused.
    const QList<ChildProcess::Request> requests = FileManagerReveal::openFoldersRequests(
        {dir.filePath("logs/operations.log/"), dir.filePath("logs/operations.log/x"), dir.filePath("logs/link-to-log/x"),
         dir.filePath("link-to-logs/operations.log"), dir.filePath("missing/x"), dir.filePath("logs/operations.log")},
        {opener});
    QStringList opened;
    for (const ChildProcess::Request& request : requests) {
        EXPECT_EQ(request.program, opener);
        opened << request.arguments;
    }
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(dir.filePath("logs")).toString(QUrl::FullyEncoded)});
}

TEST(FileManagerReveal, ParentFoldersOnceInOrder)
{
    // /b is needed twice but kept once, at its first place. The parent of /top is the root itself.
    EXPECT_EQ(FileManagerReveal::parentFolders({"/b/one", "/a/two", "/b/three", "/top"}),
              (QStringList{"/b", "/a", "/"}));
}

} // namespace
