/*
 * Feeds hand-built SpaceMapNode trees to Extract and checks which rows come out, in what order,
 * and with what size, links, shape and verdict. Folders add up the sizes of their children, so
 * trees are built from the inside out by nested calls. Rows are then read by position: a file
 * added to a tree can shift the indexes used further down. The last test calls the name and path
 * helpers directly with tables of cases.
 */
#include "bigforgotten/rules/Extract.h"
#include "diskmap/scanner/SpaceMapNode.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace BigForgotten;

// Five times the size of exact.iso, the smallest file expected as a row, so size alone keeps no
// file of this size out.
constexpr qint64 kBig = 50'000'000;
const QString kHome = QStringLiteral("/Users/ann");

// The tests fill this by position, so the order of the fields matters: {"cloud.key", 0, 7, false,
// false, true} sets 0 bytes, inode 7 and only the dataless flag.
struct FileShape {
    QString name;
    qint64 bytes = kBig;
    quint64 inode = 0;
    bool symlink = false;
    bool hardLink = false;
    bool dataless = false;
};

// The name may hold slashes: "Caches/blob" under Library gives a path two levels down with no
// folder node between.
SpaceMapNode file(const QString& parent, const FileShape& shape)
{
    SpaceMapNode::Fields f;
    f.path = parent + "/" + shape.name;
    f.name = shape.name;
    f.allocatedBytes = shape.bytes;
    f.isSymlink = shape.symlink;
    f.isDuplicateHardLink = shape.hardLink;
    f.isDataless = shape.dataless;
    f.fileID = shape.inode;
    f.device = 0x1'0000'0007; // wider than 32 bits: the row keeps the whole number
    // The half second makes the check on the row's time fail if the time is rounded to whole
    // seconds.
    f.modified = 1000.5;
    return SpaceMapNode(f);
}

SpaceMapNode folder(const QString& path, QList<SpaceMapNode> children, bool symlink = false)
{
    SpaceMapNode::Fields f;
    f.path = path;
    f.name = path.section('/', -1);
    f.isDirectory = true;
    f.isSymlink = symlink;
    // Derived from the path, so callers need not number their folders.
    f.fileID = quint64(qHash(path));
    f.device = 0x1'0000'0007;
    qint64 total = 0;
    for (const SpaceMapNode& child : children)
        total += child.allocatedBytes();
    f.allocatedBytes = total;
    return SpaceMapNode(f, children);
}

QStringList primaryPaths(const QList<Candidate>& rows)
{
    QStringList paths;
    for (const Candidate& row : rows)
        paths << row.primaryPath;
    return paths;
}

TEST(ExtractTest, RowsLinksPackagesAndSizes)
{
    const QString d = kHome + "/Downloads";
    const QString m = kHome + "/Movies";
    // The size limit is inclusive: exact.iso at 10,000,000 bytes is a row, small.iso at one byte
    // less is not. A symlink gives no row whatever its size, and a linked folder hides what is
    // below it. A dataless file is listed even at 0 bytes.
    const SpaceMapNode root = folder(kHome, {
        folder(d, {
            file(d, {"exact.iso", 10'000'000, 1}),
            file(d, {"small.iso", 9'999'999, 2}),
            file(d, {"link-to-big.iso", kBig, 3, true}),
            file(d, {"big.mov", kBig, 4}),
            file(d, {".hidden", kBig, 5}),
            file(d, {"archive.tar.gz", kBig, 6}),
            file(d, {"cloud.key", 0, 7, false, false, true}),
            file(d, {"big-again.mov", kBig, 4, false, true}),   // a second link of big.mov
            file(d, {"small-link.iso", 9'999'999, 2, false, true}), // its first link was too small
        }),
        folder(m, {
            folder(m + "/Cut.FCPBundle", {file(m + "/Cut.FCPBundle", {"render.mov", kBig, 20})}),
            folder(m + "/Tool.APP", {file(m + "/Tool.APP", {"binary", kBig, 21})}),
            folder(m + "/plain.folder", {file(m + "/plain.folder", {"inside.bin", kBig, 22})}),
        }),
        folder(kHome + "/Elsewhere", {file(kHome + "/Elsewhere", {"behind-link.bin", kBig, 30})}, true),
    });

    const QList<Candidate> rows = Extract::candidates(root, kHome);
    // Rows keep the tree's order. Package extensions match in any case, so Cut.FCPBundle and
    // Tool.APP each stand for their contents, while plain.folder is entered.
    EXPECT_EQ(primaryPaths(rows),
              (QStringList{d + "/exact.iso", d + "/big.mov", d + "/.hidden", d + "/archive.tar.gz", d + "/cloud.key",
                           m + "/Cut.FCPBundle", m + "/Tool.APP", m + "/plain.folder/inside.bin"}));

    const Candidate& movie = rows.at(1);
    EXPECT_EQ(movie.id, (ItemID{0x1'0000'0007, 4}));
    // The second link of inode 4 joins the first one's row, and the size stays kBig, not twice
    // that.
    EXPECT_EQ(movie.otherLinks, QStringList{d + "/big-again.mov"});
    EXPECT_EQ(movie.otherLinksNative, QList<QByteArray>{QByteArray((d + "/big-again.mov").toUtf8())});
    EXPECT_EQ(movie.storage, Storage::allocated(kBig));
    EXPECT_EQ(movie.modified, 1000.5);
    EXPECT_EQ(movie.verdict, Selectability::selectable());
    EXPECT_FALSE(movie.activity.has_value());
    EXPECT_FALSE(movie.indexing);
    EXPECT_EQ(movie.shape, ItemShape::file);
    EXPECT_TRUE(rows.at(0).otherLinks.isEmpty());

    const Candidate& cloud = rows.at(4);
    // Stored as a state of its own, not as an allocated size of zero.
    EXPECT_EQ(cloud.storage, Storage::cloudOnly());
    EXPECT_EQ(cloud.verdict, Selectability::protectedBy(ProtectedReason::cloudOnly()));

    EXPECT_EQ(rows.at(5).shape, ItemShape::package);
    EXPECT_EQ(rows.at(6).shape, ItemShape::package);
    // The app folder is a package row, but the policy keeps applications in place.
    EXPECT_EQ(rows.at(6).verdict, Selectability::protectedBy(ProtectedReason::appBundle()));
}

TEST(ExtractTest, VerdictsComeFromTheFeatureRule)
{
    const QString lib = kHome + "/Library";
    const SpaceMapNode root = folder(lib, {
        file(lib, {"Caches/blob", kBig, 1}),
        file(lib, {"Application Support/MobileSync/Backup/x", kBig, 2}),
        file(lib, {"Photos Library.photoslibrary", kBig, 3}),
    });
    const QList<Candidate> rows = Extract::candidates(root, kHome);
    // Stops on a wrong count, because the checks below index into the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).verdict, Selectability::caution(Caution::appData));
    EXPECT_EQ(rows.at(1).verdict, Selectability::protectedBy(ProtectedReason::deviceBackup()));
    EXPECT_EQ(rows.at(2).verdict, Selectability::protectedBy(ProtectedReason::userLibrary(UserLibrary::photos)));
}

TEST(ExtractTest, APackageRootIsOneRow)
{
    const QString app = kHome + "/Game.app";
    // Both files are big enough for rows of their own, yet the package root replaces them with one
    // row of their summed size.
    const QList<Candidate> one =
        Extract::candidates(folder(app, {file(app, {"Contents", kBig, 1}), file(app, {"more", kBig, 2})}), kHome);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().primaryPath, app);
    EXPECT_EQ(one.first().storage, Storage::allocated(2 * kBig));
}

TEST(ExtractTest, ExtensionsAndPackageTest)
{
    // The extension is the lower-cased text after the last dot, and a leading dot starts none. The
    // last name ends in a character that takes two UTF-16 units, which must stay together.
    const struct {
        const char* name;
        const char* extension;
    } names[] = {{"Clip.MOV", "mov"},      {".profile", ""},      {".hidden.mov", "mov"}, {"a.tar.gz", "gz"},
                 {"noext", ""},            {"trailing.", ""},     {"Tool.APP", "app"},    {"x.\xf0\x9f\x8e\xac", "\xf0\x9f\x8e\xac"}};
    for (const auto& c : names)
        EXPECT_EQ(Extract::extension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension)) << c.name;

    // Only folders between the root and the item count: in /r/a.b/c.rtfd/d/e, c.rtfd decides.
    const struct {
        const char* path;
        const char* root;
        bool inside;
    } cases[] = {
        {"/r/A.app/Contents/x", "/r", true},
        {"/r/Lib.PhotosLibrary/x", "/r", true},
        {"/r/A.app", "/r", false},                // the item itself does not count
        {"/r.app/x", "/r.app", false},            // the root is cut off first
        {"/elsewhere/B.bundle/x", "/r", true},    // not below the root: the whole path is looked at
        {"/r/a.b/c.rtfd/d/e", "/r", true},
        {"/r/plain/x.mov", "/r", false},
        {"/r/.app/x", "/r", false},               // a dot-name has no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(Extract::isInsidePackage(c.path, c.root), c.inside) << c.path;
    EXPECT_EQ(Extract::packageExtensions().size(), 8);
}

} // namespace
