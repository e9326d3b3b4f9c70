/*
 * Checks that paths are split into parent and last component purely as text, so none of them has
 * to exist.
 */
#include "platform/LexicalPath.h"

#include <gtest/gtest.h>

namespace {

TEST(LexicalPath, ParentAndLastComponentByTextAlone)
{
    struct Case {
        QString path;
        QString parent;
        QString last;
    };
    // A trailing slash affects only the parent: /a/b/ is cut at its final slash to give /a/b, yet
    // its last component is still b.
    const Case cases[] = {
        {"/a/b", "/a", "b"},
        {"/a", "/", "a"},
        {"/", "/", "/"},
        {"a", "", "a"},
        {"/a/b/", "/a/b", "b"},
        {"/a/line\nfeed", "/a", "line\nfeed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(LexicalPath::parentOf(c.path), c.parent);
        EXPECT_EQ(LexicalPath::parentOf(c.path.toUtf8()), c.parent.toUtf8());
        EXPECT_EQ(LexicalPath::lastComponent(c.path), c.last);
    }
    // Bytes that are not UTF-8 stay as they are.
    EXPECT_EQ(LexicalPath::parentOf(QByteArray("/x\xff/y")), QByteArray("/x\xff"));
}

} // namespace
