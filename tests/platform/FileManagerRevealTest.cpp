#include "platform/FileManagerReveal.h"

#include <gtest/gtest.h>

namespace {

TEST(FileManagerReveal, EscapesEveryCharacterThatCouldSplitTheList)
{
    const QStringList urls = FileManagerReveal::itemUrls(
        {"/home/ann/a,b.txt", "/home/ann/My File\n2", "/home/ann/Café", "/home/ann/100%"});
    EXPECT_EQ(urls, (QStringList{"file:///home/ann/a%2Cb.txt", "file:///home/ann/My%20File%0A2",
                                 "file:///home/ann/Caf%C3%A9", "file:///home/ann/100%25"}));
    const QStringList args = FileManagerReveal::showItemsArguments({"/a/x,y", "/b/z"});
    EXPECT_EQ(args.at(args.size() - 2), QStringLiteral("array:string:file:///a/x%2Cy,file:///b/z"));
    EXPECT_TRUE(args.contains(QStringLiteral("org.freedesktop.FileManager1.ShowItems")));
}

TEST(FileManagerReveal, ParentFoldersOnceInOrder)
{
    EXPECT_EQ(FileManagerReveal::parentFolders({"/b/one", "/a/two", "/b/three", "/top"}),
              (QStringList{"/b", "/a", "/"}));
}

} // namespace
