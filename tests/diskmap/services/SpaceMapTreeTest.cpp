/*
 * Builds small SpaceMapNode trees in memory, without touching a disk, and checks how SpaceMapTree
 * prepares them for display and how SpaceMapUndo compares them. Two builders make the input: one
 * gives a single node with a chosen size, error and children, the other wraps nodes in a readable
 * parent. Display leaves readable nodes alone, adds the error's name to unreadable ones and
 * gathers those in one made-up group at the end.
 */
#include "diskmap/services/SpaceMapTree.h"
#include "diskmap/services/SpaceMapUndo.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

constexpr qint64 GB = 1'000'000'000;

// A node with an error or with children counts as a directory; anything else is a plain file.
SpaceMapNode node(const QString& name, qint64 bytes, qint32 error = 0, qint64 files = 1,
                  QList<SpaceMapNode> children = {})
{
    SpaceMapNode::Fields fields;
    fields.path = QStringLiteral("/data/") + name;
    fields.name = name;
    fields.allocatedBytes = bytes;
    fields.isDirectory = error != 0 || !children.isEmpty();
    fields.fileCount = files;
    fields.readErrno = error;
    // Follows from the size, so equal calls give equal nodes: 5 bytes give 6, and 97 bytes give 1.
    // For the sizes used here it is never 0, the number expected of the made-up group.
    fields.fileID = quint64(bytes % 97 + 1);
    return SpaceMapNode(fields, std::move(children));
}

// The children keep the order they are given in, which lets a test hand over an unsorted list; the
// size is their sum.
SpaceMapNode folder(QList<SpaceMapNode> children)
{
    qint64 bytes = 0;
    for (const SpaceMapNode& child : children)
        bytes += child.allocatedBytes();
    SpaceMapNode::Fields fields;
    fields.path = QStringLiteral("/data");
    fields.name = QStringLiteral("data");
    fields.allocatedBytes = bytes;
    fields.isDirectory = true;
    return SpaceMapNode(fields, std::move(children));
}

QStringList names(const QList<SpaceMapNode>& nodes)
{
    QStringList out;
    for (const SpaceMapNode& n : nodes)
        out << n.name();
    return out;
}

TEST(SpaceMapTree, ErrorNames)
{
    // Numbers outside the known names, zero and negative ones included, are shown as digits.
    // ETIMEDOUT has a name in the system headers but still comes out as its Linux number, 110.
    const struct {
        qint32 number;
        const char* name;
    } cases[] = {
        {EPERM, "EPERM"},   {ENOENT, "ENOENT"},     {EIO, "EIO"},         {EACCES, "EACCES"},
        {ENOTDIR, "ENOTDIR"}, {EAGAIN, "EAGAIN"},   {60, "errno 60"},      {-3, "errno -3"},
        {0, "errno 0"},     {ETIMEDOUT, "errno 110"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpaceMapTree::errnoName(c.number), QString::fromLatin1(c.name)) << c.number;
    // Matches the six names above, so a name added to the table has to be added to the cases too.
    EXPECT_EQ(SpaceMapTree::errnoNames().size(), 6);
}

TEST(SpaceMapTree, LabelsUnreadableNodesOnly)
{
    const SpaceMapNode readable = node("Docs", 5);
    EXPECT_EQ(SpaceMapTree::displayed(readable), readable);

    const SpaceMapNode inner = node("Inner", 1, EACCES);
    const SpaceMapNode mail = node("Mail", 7, EACCES, 3, {inner});
    // Only the name changes. The paths must stay as they were, or the label would end up in a path
    // that does not exist.
    const SpaceMapNode shown = SpaceMapTree::displayed(mail);
    EXPECT_EQ(shown.name(), "Mail (EACCES)");
    EXPECT_EQ(shown.readErrno(), EACCES);
    EXPECT_EQ(shown.path(), mail.path());
    EXPECT_EQ(shown.nativePath(), mail.nativePath());
    EXPECT_EQ(shown.allocatedBytes(), 7);
    ASSERT_EQ(shown.childCount(), 1);
    EXPECT_EQ(shown.child(0).name(), "Inner"); // children are not relabelled
    EXPECT_EQ(SpaceMapTree::displayed(node("Library", 1, 60)).name(), "Library (errno 60)");
}

TEST(SpaceMapTree, ChildrenShownWithTheUnreadableGroupLast)
{
    // All readable: the stored order, no group.
    const QList<SpaceMapNode> readable{node("small", 1 * GB), node("big", 3 * GB), node("mid", 2 * GB)};
    // The sizes run 1, 3, 2 GB and stay that way: this step does not sort.
    EXPECT_EQ(SpaceMapTree::displayedChildren(folder(readable)), readable);

    // Readable first in stored order, the group last whatever its size.
    const QList<SpaceMapNode> mixed{node("a", 5 * GB), node("Library", 9 * GB, EACCES, 4), node("b", 3 * GB),
                                    node("c", 1 * GB), node("Zero", 0, EIO, 2)};
    const QList<SpaceMapNode> shown = SpaceMapTree::displayedChildren(folder(mixed));
    EXPECT_EQ(names(shown), (QStringList{"a", "b", "c", "System (not readable)"}));
    const SpaceMapNode& group = shown.last();
    // /dev/null is a device and not a folder, so no real entry can have this path and clash with
    // the group.
    EXPECT_EQ(group.path(), "/dev/null/System (not readable)");
    EXPECT_TRUE(SpaceMapTree::isUnreadableGroup(group.path()));
    // Library's 9 GB plus Zero's 0; the file counts below add up likewise, 4 + 2 = 6.
    EXPECT_EQ(group.allocatedBytes(), 9 * GB);
    EXPECT_EQ(group.fileCount(), 6);
    EXPECT_TRUE(group.isPartial());
    EXPECT_FALSE(group.isDirectory());
    EXPECT_FALSE(group.isSymlink());
    EXPECT_FALSE(group.isDuplicateHardLink());
    EXPECT_FALSE(group.isDataless());
    EXPECT_EQ(group.fileID(), 0u);
    EXPECT_EQ(group.device(), 0u);
    EXPECT_EQ(group.modified(), 0);
    EXPECT_EQ(group.readErrno(), 0);
    // The members carry their labels already, in stored order, since the group holds them in their
    // displayed form.
    EXPECT_EQ(names(group.children()), (QStringList{"Library (EACCES)", "Zero (EIO)"}));

    // Only unreadable: one node, the group; a 0-byte member still makes it.
    const QList<SpaceMapNode> onlyGroup = SpaceMapTree::displayedChildren(folder({node("z", 0, EPERM, 0)}));
    ASSERT_EQ(onlyGroup.size(), 1);
    EXPECT_EQ(onlyGroup[0].allocatedBytes(), 0);
    EXPECT_EQ(names(onlyGroup[0].children()), QStringList{"z (EPERM)"});

    // Grandchildren stay in their own folder; every folder's group has one path.
    const SpaceMapNode nested = node("outer", 4, 0, 1, {node("deep", 4, EACCES)});
    // "outer" is readable itself, so the unreadable child inside it makes no group at this level.
    const QList<SpaceMapNode> top = SpaceMapTree::displayedChildren(folder({nested}));
    EXPECT_EQ(names(top), QStringList{"outer"});
    EXPECT_EQ(SpaceMapTree::displayedChildren(nested).last().path(), group.path());

    // An empty folder shows nothing; thousands of children are all shown.
    EXPECT_TRUE(SpaceMapTree::displayedChildren(folder({})).isEmpty());
    QList<SpaceMapNode> many;
    for (int i = 0; i < 3000; ++i)
        many << node(QString::number(i), 1);
    EXPECT_EQ(SpaceMapTree::displayedChildren(folder(many)).size(), 3000);
}

TEST(SpaceMapTree, PutBackTakesItsPlaceBySize)
{
    QList<SpaceMapNode> children{node("three", 3 * GB), node("two", 2 * GB), node("one", 1 * GB)};
    // Equal sizes keep the one already there in front: "restored" lands behind "two", which also
    // has 2 GB, and before "one".
    SpaceMapTree::insertInOrder(children, node("restored", 2 * GB));
    EXPECT_EQ(names(children), (QStringList{"three", "two", "restored", "one"}));
    SpaceMapTree::insertInOrder(children, node("largest", 4 * GB));
    EXPECT_EQ(names(children).first(), "largest");
    QList<SpaceMapNode> none;
    SpaceMapTree::insertInOrder(none, node("only", 0));
    EXPECT_EQ(names(none), QStringList{"only"});
    EXPECT_TRUE(SpaceMapTree::comesBefore(node("a", 2), node("b", 1)));
    // Must be false for equal sizes, whatever the names, as a strict order requires.
    EXPECT_FALSE(SpaceMapTree::comesBefore(node("a", 2), node("b", 2)));
}

TEST(SpaceMapUndo, EqualityComparesTheSavedSubtree)
{
    const SpaceMapUndo plain{"/a/x", "/t/x", "x", 4096, false, 7, 9, std::nullopt, {}, {}};
    SpaceMapUndo same = plain;
    EXPECT_EQ(plain, same);
    same.fileID = 8;
    EXPECT_NE(plain, same);

    SpaceMapUndo withNode = plain;
    withNode.node = node("x", 4096, 0, 1, {node("child", 1)});
    SpaceMapUndo otherNode = plain;
    // Differs from the node above only in the child, 2 bytes against 1. The top nodes match in
    // every field, so the comparison has to go down into the children.
    otherNode.node = node("x", 4096, 0, 1, {node("child", 2)});
    EXPECT_NE(withNode, plain);
    EXPECT_NE(withNode, otherNode);
    // Built separately from the first but with the same values, so equality cannot rest on the two
    // sharing data.
    otherNode.node = node("x", 4096, 0, 1, {node("child", 1)});
    EXPECT_EQ(withNode, otherNode);
}

} // namespace
