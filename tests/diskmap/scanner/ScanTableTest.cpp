/*
 * Tests the table in which a scan keeps its records, and the nodes that read from it. A test
 * appends items under a folder number, gives that folder its children as a first record and a
 * count, then takes a view and reads it directly or through SpaceMapNode. As the children are one
 * range, those of a folder have to be appended in an unbroken run. A view keeps showing the state
 * in which it was taken while the table goes on growing.
 */
#include "diskmap/scanner/ScanTable.h"
#include "diskmap/scanner/SpaceMapNode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr quint64 kDevice = 0x0803;

ScanTable::Input item(std::string_view name, qint64 bytes, quint8 flags = 0, quint64 device = kDevice)
{
    ScanTable::Input input;
    // Only refers to the caller's text. With a temporary string, the input has to be appended
    // within the same expression.
    input.name = name;
    input.allocatedBytes = bytes;
    input.flags = flags;
    input.device = device;
    // Derived from the size, so that a test can work it out: 512 bytes give 1512. Items of equal
    // size share an ID.
    input.fileID = 1000 + bytes;
    input.modified = 1.5;
    return input;
}

} // namespace

TEST(ScanTableTest, RecordsReadBackWithPathsBuiltFromTheirParents)
{
    ScanTable table(QStringLiteral("/"), kDevice, "Data", 2, 100.25);
    // The root is already there as record 0 and folder 0, so the first child becomes record 1.
    const quint32 first = table.recordCount();
    table.append(item("a.txt", 4096, ScanTable::countedFile), 0);
    const quint32 sub = table.append(item("sub", 4096, ScanTable::directory), 0);
    table.append(item("link", 0, ScanTable::symlink), 0);
    table.setChildren(0, first, 3);
    // Folders have numbers of their own, apart from record numbers. sub is record 2, but its
    // children are appended and set under the number returned here.
    const quint32 subFolder = table.folderNumberOf(sub);
    const quint32 inner = table.recordCount();
    table.append(item("odd", 1000, ScanTable::countedFile), subFolder);   // not whole 512-byte units
    table.append(item("elsewhere", 0, ScanTable::partial, 0x0900), subFolder);
    table.append(item("huge", qint64(3) << 40, ScanTable::countedFile), subFolder); // beyond 2 TiB
    ScanTable::Input wideID = item("wide-id", 512, ScanTable::countedFile);
    wideID.fileID = 0x1234567800000001ULL; // another high word than the chunk's
    table.append(wideID, subFolder);
    table.setChildren(subFolder, inner, 4);

    const std::shared_ptr<const ScanTable::View> view = table.view();
    EXPECT_EQ(view->path(0), "/");
    EXPECT_EQ(view->name(0), "Data");
    EXPECT_EQ(view->fileID(0), 2u);
    EXPECT_EQ(view->modified(0), 100.25);
    // Paths start from the root's path and not from its name, Data, and a root of "/" gets no
    // second slash.
    EXPECT_EQ(view->path(first), "/a.txt");
    EXPECT_EQ(view->path(inner + 1), "/sub/elsewhere");
    EXPECT_EQ(view->allocatedBytes(first), 4096);
    EXPECT_EQ(view->allocatedBytes(inner), 1000);
    EXPECT_EQ(view->allocatedBytes(inner + 2), qint64(3) << 40);
    EXPECT_EQ(view->allocatedBytes(sub), 4096); // the folder's own, nothing added yet
    EXPECT_EQ(view->device(first), kDevice);
    EXPECT_EQ(view->device(inner + 1), 0x0900u);
    EXPECT_EQ(view->parentFolder(inner + 2), subFolder);
    EXPECT_EQ(view->fileID(inner + 3), 0x1234567800000001ULL);
    // This ID is the size plus 1000, so it too has a high word of its own: 3 << 40 leaves 768
    // above the low 32 bits.
    EXPECT_EQ(view->fileID(inner + 2), 1000u + (quint64(3) << 40));
    EXPECT_EQ(view->parentFolder(first + 2), 0u);

    const SpaceMapNode root(view, 0);
    ASSERT_EQ(root.childCount(), 3);
    const SpaceMapNode node = root.child(1).child(1);
    EXPECT_EQ(node.path(), "/sub/elsewhere");
    EXPECT_TRUE(node.isPartial());
    EXPECT_FALSE(node.isDirectory());
    // Only the countedFile flag makes an item count as a file. elsewhere lacks it and counts 0,
    // while a.txt has it and counts 1.
    EXPECT_EQ(node.fileCount(), 0);
    EXPECT_EQ(root.child(0).fileCount(), 1);
    EXPECT_TRUE(root.child(2).isSymlink());
}

TEST(ScanTableTest, ViewsKeepWhatTheyShowWhileTheTableGrows)
{
    ScanTable table(QStringLiteral("/home/someone"), kDevice, "someone", 2, 0);
    table.append(item("x", 512, ScanTable::countedFile), 0);
    table.setChildren(0, 1, 1);
    // setChildren() only names the range; the folder's totals are written separately.
    table.mutableFolder(0).bytes = 512;
    table.mutableFolder(0).files = 1;
    const std::shared_ptr<const ScanTable::View> before = table.view();
    const SpaceMapNode beforeRoot(before, 0);
    // A copy of the values, to be compared with what the old view still answers after the writer
    // has gone on.
    const SpaceMapNode::Fields beforeFields = beforeRoot.fields();

    // The writer goes on: totals change, records and folders are added.
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "f" + std::to_string(i);
        table.append(item(name, 512, ScanTable::countedFile), 0);
    }
    // The new records directly follow x, so the root's range still starts at record 1 and now
    // holds 1 + 5000 children.
    table.setChildren(0, 1, 5001);
    table.mutableFolder(0).bytes = 512 * 5001;
    table.mutableFolder(0).readErrno = 13;

    EXPECT_EQ(beforeRoot.fields(), beforeFields);
    EXPECT_EQ(beforeRoot.childCount(), 1);
    EXPECT_EQ(beforeRoot.allocatedBytes(), 512);
    EXPECT_EQ(beforeRoot.readErrno(), 0);
    const SpaceMapNode now(table.view(), 0);
    EXPECT_EQ(now.childCount(), 5001);
    EXPECT_EQ(now.allocatedBytes(), 512 * 5001);
    // x is child 0 and f0 is child 1, so child 4500 is f4499.
    EXPECT_EQ(now.child(4500).path(), "/home/someone/f4499"); // past the first chunk of records
    EXPECT_EQ(now.child(4500).fileID(), 1512u);
    EXPECT_FALSE(now == beforeRoot);
}

TEST(ScanTableTest, NamesOfEveryLengthSurviveTheArenaChunks)
{
    ScanTable table(QStringLiteral("/r"), kDevice, "r", 2, 0);
    // 3,000 names of 100 to 254 bytes fill the first chunks of the arena.
    std::vector<std::string> names;
    // The number at the end keeps the names apart, as the letters repeat after 26 names and the
    // lengths after 155.
    for (int i = 0; i < 3000; ++i)
        names.push_back(std::string(size_t(100 + i % 155), char('a' + i % 26)) + std::to_string(i));
    for (const std::string& name : names)
        table.append(item(name, 0), 0);
    table.setChildren(0, 1, quint32(names.size()));
    const std::shared_ptr<const ScanTable::View> view = table.view();
    // With a single chunk the loop below would show nothing about chunk borders.
    ASSERT_GT(view->names.size(), 1u);
    // Name i belongs to record i + 1, because the root is record 0. The loop stops at the first
    // mismatch and does not report thousands.
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(view->name(quint32(i + 1)), names[i]) << i;
    EXPECT_EQ(SpaceMapNode(view, 0).child(2999).name(), QString::fromStdString(names.back()));
}

TEST(ScanTableTest, NamesKeepTheirBytesForPathsAndAreShownWithReplacementCharacters)
{
    ScanTable table(QStringLiteral("/r"), kDevice, "r", 2, 0);
    // The bytes 0xFE and 0xFF occur nowhere in valid UTF-8, so each is shown as one replacement
    // character.
    table.append(item("same\xfe", 512, ScanTable::countedFile), 0);
    table.append(item("same\xff", 512, ScanTable::countedFile), 0);
    // The literal is split because the b of bom would otherwise be read as another hex digit of
    // the escape before it.
    const quint32 bom = table.append(item("\xef\xbb\xbf" "bom", 0, ScanTable::directory), 0);
    table.setChildren(0, 1, 3);
    const quint32 inner = table.recordCount();
    table.append(item("caf\xe9", 512, ScanTable::countedFile), table.folderNumberOf(bom));
    table.setChildren(table.folderNumberOf(bom), inner, 1);
    const SpaceMapNode root(table.view(), 0);
    EXPECT_EQ(root.nativePath(), "/r");

    const SpaceMapNode fe = root.child(0);
    const SpaceMapNode ff = root.child(1);
    EXPECT_EQ(fe.nativePath(), QByteArray("/r/same\xfe"));
    EXPECT_EQ(ff.nativePath(), QByteArray("/r/same\xff"));
    // Shown alike, yet two items: equality goes by the bytes too.
    EXPECT_EQ(fe.name(), QStringLiteral("same") + QChar(0xFFFD));
    EXPECT_EQ(fe.path(), ff.path());
    EXPECT_FALSE(fe == ff);

    // A leading byte-order mark is shown, not dropped; bytes below a folder
    // are kept along the whole path.
    const SpaceMapNode folder = root.child(2);
    EXPECT_EQ(folder.name(), QChar(0xFEFF) + QStringLiteral("bom"));
    EXPECT_EQ(folder.child(0).nativePath(), QByteArray("/r/\xef\xbb\xbf" "bom/caf\xe9"));
    EXPECT_EQ(folder.child(0).path(),
              QStringLiteral("/r/") + QChar(0xFEFF) + QStringLiteral("bom/caf") + QChar(0xFFFD));

    // Owned copies keep the bytes; a node built from text alone takes its path's.
    EXPECT_EQ(SpaceMapNode(fe.fields()).nativePath(), fe.nativePath());
    EXPECT_EQ(SpaceMapNode(fe.fields()), fe);
    SpaceMapNode::Fields byText = fe.fields();
    // Without its bytes, the node encodes the shown path, in which U+FFFD has taken the place of
    // 0xFE. The original byte cannot be won back, so the two nodes differ.
    byText.nativePath.clear();
    EXPECT_EQ(SpaceMapNode(byText).nativePath(), fe.path().toUtf8());
    EXPECT_FALSE(SpaceMapNode(byText) == fe);
}

TEST(ScanTableTest, AnOrderPermutesEachFolderIncludingVeryLargeOnes)
{
    ScanTable table(QStringLiteral("/r"), kDevice, "r", 2, 0);
    const quint32 big = table.append(item("big", 0, ScanTable::directory), 0);
    table.append(item("small", 0, ScanTable::directory), 0);
    table.setChildren(0, 1, 2);
    const quint32 bigFolder = table.folderNumberOf(big);
    const quint32 first = table.recordCount();
    // More children than a 16-bit position can number. The order of such a folder goes into large
    // and not into local.
    const quint32 count = 70000;
    for (quint32 i = 0; i < count; ++i)
        table.append(item("n" + std::to_string(i), 512), bigFolder);
    table.setChildren(bigFolder, first, count);

    auto order = std::make_shared<ScanTable::Order>();
    // One entry for each record. The root's children are records 1 and 2, and the two entries set
    // below swap them. The entries for the children of big stay 0, as their order is given in
    // large.
    order->local.assign(table.recordCount(), 0);
    order->local[1] = 1; // root: "small" first
    order->local[2] = 0;
    std::vector<quint32> reversed(count);
    for (quint32 i = 0; i < count; ++i)
        reversed[i] = count - 1 - i;
    // The key is the folder's number, not its record. The list gives the appended position for
    // each shown one: place 0 holds 69999, so n69999 comes first.
    order->large[bigFolder] = reversed;
    const SpaceMapNode root(table.view(order), 0);
    EXPECT_EQ(root.child(0).name(), "small");
    EXPECT_EQ(root.child(1).child(0).name(), "n69999");
    EXPECT_EQ(root.child(1).child(69999).name(), "n0");
    // The order belongs to the view and not to the table, so a view without one shows the children
    // as they were appended.
    const SpaceMapNode unordered(table.view(), 0);
    EXPECT_EQ(unordered.child(0).name(), "big");
}

TEST(ScanTableTest, OwnedAndTableNodesCompareByTheirFields)
{
    ScanTable table(QStringLiteral("/r"), kDevice, "r", 2, 7);
    table.append(item("a", 512, ScanTable::countedFile), 0);
    table.setChildren(0, 1, 1);
    table.mutableFolder(0).bytes = 512;
    table.mutableFolder(0).files = 1;
    const SpaceMapNode fromTable(table.view(), 0);
    // The same tree rebuilt as owned values.
    const SpaceMapNode child(fromTable.child(0).fields());
    // The fields carry no children, so these are passed separately. The check on the bare fields
    // further down shows that a root without them is not equal.
    const SpaceMapNode owned(fromTable.fields(), {child});
    EXPECT_EQ(owned, fromTable);
    EXPECT_EQ(fromTable, owned);
    EXPECT_EQ(fromTable, SpaceMapNode(table.view(), 0)); // another view of the same state

    // Each changed copy differs from the child in one field only, so a mismatch shows that this
    // field counts, and that comparing two roots goes down into their children.
    SpaceMapNode::Fields renamed = child.fields();
    renamed.path = QStringLiteral("/r/b");
    EXPECT_FALSE(SpaceMapNode(fromTable.fields(), {SpaceMapNode(renamed)}) == fromTable);
    SpaceMapNode::Fields later = child.fields();
    later.modified = 8;
    EXPECT_FALSE(SpaceMapNode(fromTable.fields(), {SpaceMapNode(later)}) == fromTable);
    EXPECT_FALSE(SpaceMapNode(fromTable.fields()) == fromTable); // children count
    EXPECT_EQ(SpaceMapNode(), SpaceMapNode(SpaceMapNode::Fields{}));
}
