/*
 * Runs the scanner over real folders and holds the delivered trees against what stat, lstat,
 * statfs and du report. The usual path is to build files in the fixture's throwaway folder,
 * collect the snapshots with scan(), then look nodes up with find() or walk them recursively.
 * Stuck readers are counted outside any one scan, so the fixture demands a count of zero before a
 * test and waits for it afterwards; a test that blocks readers has to open its gate before it
 * ends. Tests that depend on the file system type, on du, on mounts or on capabilities skip
 * themselves where the host does not offer what they need.
 */
#include "support/NativeFiles.h"
#include "support/OddNameTree.h"
#include "support/VolumeType.h"
#include "support/TestEnvironment.h"
#include "diskmap/scanner/SpaceMapScanner.h"
#include "platform/FileStorageTraits.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>

#include <cerrno>
#include <functional>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

using TestEnvironment::allocatedOf;
using TestEnvironment::writeFile;

using Detail = SpaceMapScanner::ProgressDetail;

// Snapshots in the order of their delivery: progress first, the final one at the back.
struct Delivered {
    std::vector<SpaceMapSnapshot> snapshots;
    // Needs at least one snapshot, since back() of an empty vector is undefined. The reference
    // points into the vector, so a test that writes scan(...).last() in one expression has to copy
    // the result before the temporary is destroyed.
    const SpaceMapSnapshot& last() const { return snapshots.back(); }
};

// Gathers a copy of each snapshot through the callback and returns once the scan has returned, so
// the tests can look at the whole sequence without waiting. A null `cancelled` means that the scan
// cannot be stopped.
Delivered scan(const QString& root, Detail detail = Detail::fullTree, const std::atomic_bool* cancelled = nullptr,
         const SpaceMapScanner::Options& options = {})
{
    Delivered run;
    SpaceMapScanner::scan(
        root, detail, [&](const SpaceMapSnapshot& snapshot) { run.snapshots.push_back(snapshot); }, cancelled,
        options);
    return run;
}

// Goes down only where a child's path is a prefix of the wanted one. The prefix is of text and not
// of whole names: on the way to "/f10" the sibling "/f1" matches too, is searched in vain, and the
// loop goes on to the next child. The result is empty when nothing matches, so a caller may
// dereference it directly only for a path that the tree must hold.
std::optional<SpaceMapNode> find(const SpaceMapNode& node, const QString& path)
{
    if (node.path() == path)
        return node;
    for (const SpaceMapNode& child : node.children())
        if (path.startsWith(child.path()))
            if (std::optional<SpaceMapNode> found = find(child, path))
                return found;
    return std::nullopt;
}

// The file system type of the folder at `path`, as the scanner names it.

QStringList childNames(const SpaceMapNode& node)
{
    QStringList names;
    for (const SpaceMapNode& child : node.children())
        names.append(child.name());
    return names;
}

// The fields of a whole tree as owned values, for comparing later.
SpaceMapNode ownedCopy(const SpaceMapNode& node)
{
    // Rebuilds from the bottom up, because a node is constructed together with its finished
    // children.
    QList<SpaceMapNode> children;
    for (const SpaceMapNode& child : node.children())
        children.append(ownedCopy(child));
    return SpaceMapNode(node.fields(), children);
}

// Gives each test its own folder and keeps a reader left stuck by one test from disturbing the
// next.
class SpaceMapScannerTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no scan runs with fewer usable
    // readers than it expects.
    void SetUp() override { ASSERT_EQ(SpaceMapScanner::stuckReaders(), 0); }
    // A released reader needs a moment to finish, hence a wait and not a plain comparison with
    // zero.
    void TearDown() override { EXPECT_TRUE(waitUntilNoReaderIsStuck()); }
    QString root() const { return dir.path(); }
    // Removed by its bytes: trees here hold names that are not UTF-8 and
    // paths past the system's limit.
    TestEnvironment::ThrowawayFolder dir;
};

} // namespace

TEST_F(SpaceMapScannerTest, AnEmptyRootGivesItsFirstSnapshotThenTheFinalOne)
{
    const Delivered run = scan(root());
    // Even with nothing to read there are two deliveries: the root's listing as progress, then the
    // finished tree.
    ASSERT_EQ(run.snapshots.size(), 2u);
    EXPECT_FALSE(run.snapshots[0].finished);
    EXPECT_EQ(run.snapshots[0].root.childCount(), 0);
    const SpaceMapSnapshot& last = run.last();
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.partial);
    // Zero although the folder itself may occupy blocks: a root's own allocation is left out of
    // its total.
    EXPECT_EQ(last.root.allocatedBytes(), 0);
    EXPECT_EQ(last.root.path(), root());
    EXPECT_TRUE(last.root.isDirectory());
    EXPECT_EQ(last.unreadableCount, 0);
    struct stat st {};
    // The root's identity has to be that of the real folder, so it is compared with a stat of the
    // same path.
    ASSERT_EQ(::stat(QFile::encodeName(root()).constData(), &st), 0);
    EXPECT_EQ(last.root.fileID(), quint64(st.st_ino));
    EXPECT_EQ(last.root.device(), quint64(st.st_dev));
}

TEST_F(SpaceMapScannerTest, RootsAreNamedAndNormalised)
{
    // rootName() works on the path's text alone, so these paths need not exist on the host.
    EXPECT_EQ(SpaceMapScanner::rootName(QStringLiteral("/")), "Data");
    EXPECT_EQ(SpaceMapScanner::rootName(QStringLiteral("/System/Volumes/Data")), "Data");
    EXPECT_EQ(SpaceMapScanner::rootName(QStringLiteral("/Users/someone")), "someone");
    QDir().mkpath(root() + "/someone");
    // The slash at the end must vanish from the path; otherwise the name after the last slash
    // would be empty and child paths would hold a double slash.
    const Delivered run = scan(root() + "/someone/");
    EXPECT_EQ(run.last().root.path(), root() + "/someone");
    EXPECT_EQ(run.last().root.name(), "someone");
}

TEST_F(SpaceMapScannerTest, SizesAddUpFromFilesAndFoldersAndLinksCountNothing)
{
    writeFile(root() + "/a.bin", 10000);
    writeFile(root() + "/sub/b.bin", 50000);
    writeFile(root() + "/sub/deeper/c", 3000);
    writeFile(root() + "/sub/empty", 0);
    writeFile(root() + "/big/inside", 200000);
    // Following this link would count the 200000 bytes of "big" a second time, which the root's
    // total below would show.
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/big").constData(),
                        QFile::encodeName(root() + "/to-big").constData()), 0);
    // A pipe without a writer blocks whoever opens it for reading in the ordinary way, so the scan
    // finishing at all is part of what is tested.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root() + "/pipe").constData(), 0600), 0);

    const SpaceMapSnapshot last = scan(root()).last();
    EXPECT_TRUE(last.finished);
    EXPECT_FALSE(last.partial);
    const SpaceMapNode tree = last.root;
    // A folder below the root counts its own blocks plus everything under it, so the expected sums
    // are built from the innermost folder outwards.
    const qint64 deeper = allocatedOf(root() + "/sub/deeper") + allocatedOf(root() + "/sub/deeper/c");
    const qint64 sub = allocatedOf(root() + "/sub") + allocatedOf(root() + "/sub/b.bin") + deeper;
    const qint64 big = allocatedOf(root() + "/big") + allocatedOf(root() + "/big/inside");
    EXPECT_EQ(find(tree, root() + "/sub/deeper")->allocatedBytes(), deeper);
    EXPECT_EQ(find(tree, root() + "/sub")->allocatedBytes(), sub);
    // The root has no listing of its own: only what lies below it.
    EXPECT_EQ(tree.allocatedBytes(), allocatedOf(root() + "/a.bin") + sub + big);
    // The five are a.bin, b.bin, c, empty and inside: a file without content still counts as a
    // file, while the link and the pipe do not.
    EXPECT_EQ(tree.fileCount(), 5);
    EXPECT_EQ(find(tree, root() + "/sub")->fileCount(), 3);

    const SpaceMapNode link = *find(tree, root() + "/to-big");
    EXPECT_TRUE(link.isSymlink());
    EXPECT_EQ(link.allocatedBytes(), 0);
    EXPECT_EQ(link.childCount(), 0);
    EXPECT_FALSE(link.isPartial());
    const SpaceMapNode pipe = *find(tree, root() + "/pipe");
    EXPECT_EQ(pipe.fileCount(), 0);
    const SpaceMapNode file = *find(tree, root() + "/a.bin");
    struct stat st {};
    // The node is compared with the file's own inode, device and time; the time is in seconds,
    // with the nanoseconds as the fraction.
    ASSERT_EQ(::lstat(QFile::encodeName(root() + "/a.bin").constData(), &st), 0);
    EXPECT_EQ(file.fileID(), quint64(st.st_ino));
    EXPECT_EQ(file.device(), quint64(st.st_dev));
    EXPECT_DOUBLE_EQ(file.modified(), double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
    EXPECT_FALSE(file.isDataless());
}

TEST_F(SpaceMapScannerTest, NamesThatAreNotUtf8AreCountedAsDuCountsThemAndReachedByTheirBytes)
{
    // How each name of the tree is shown: bytes that are not UTF-8 as U+FFFD,
    // a leading byte-order mark kept.
    const QChar bad(0xFFFD);
    // A malformed sequence gives one U+FFFD for each of its bytes: the cut "\xe2\x82" becomes two
    // and "\xed\xa0\x80" three. The three "same" names all show the same text, the last because
    // "\xef\xbf\xbd" is U+FFFD itself in UTF-8, so only their bytes tell them apart.
    const std::map<QByteArray, QString> shown = {
        {"caf\xe9", QStringLiteral("caf") + bad},
        {"\xef\xbb\xbf" "bom", QChar(0xFEFF) + QStringLiteral("bom")},
        {"\xff", QString(bad)},
        {"\xc0\xaf", QString(2, bad)},
        {"cut\xe2\x82", QStringLiteral("cut") + QString(2, bad)},
        {"\xed\xa0\x80", QString(3, bad)},
        {"same\xfe", QStringLiteral("same") + bad},
        {"same\xff", QStringLiteral("same") + bad},
        {"same\xef\xbf\xbd", QStringLiteral("same") + bad},
        {"Caf\xc3\xa9", TestEnvironment::s("Caf\u00e9")},
        {"plain", QStringLiteral("plain")},
    };
    // Fails when a name is added to the tree without its shown form here; the lookup further down
    // would otherwise pass over it silently.
    ASSERT_EQ(shown.size(), OddNameTree::names().size());
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const OddNameTree tree(seed);
        ASSERT_TRUE(tree.built());
        // du serves as the independent count; without it there is nothing to compare with, and the
        // skip leaves the whole test, not just this seed.
        const std::optional<qint64> du = diskUsage(tree.root());
        if (!du)
            GTEST_SKIP() << "du cannot be run here";

        const SpaceMapSnapshot last = scan(tree.root()).last();
        EXPECT_TRUE(last.finished);
        EXPECT_FALSE(last.partial);
        EXPECT_EQ(last.unreadableCount, 0);
        // du also counts the root folder itself and the links' own blocks.
        EXPECT_EQ(last.root.allocatedBytes(), *du - allocatedOf(tree.root()) - tree.linkBytes());
        EXPECT_EQ(last.root.fileCount(), tree.files());

        // Every item made is a node whose bytes name it; its texts are for showing.
        std::set<QByteArray> reached;
        // A std::function, so that the lambda can call itself through the captured reference.
        const std::function<void(const SpaceMapNode&)> visit = [&](const SpaceMapNode& node) {
            for (const SpaceMapNode& child : node.children()) {
                // Everything is looked up by nativePath(): the shown path has lost the original
                // bytes, so lstat on it would miss the file or, among the "same" names, reach the
                // wrong one.
                const QByteArray bytes = child.nativePath();
                reached.insert(bytes);
                struct stat st {};
                EXPECT_EQ(::lstat(bytes.constData(), &st), 0) << bytes.toHex().constData();
                EXPECT_EQ(child.fileID(), quint64(st.st_ino)) << bytes.toHex().constData();
                const QByteArray name = bytes.mid(bytes.lastIndexOf('/') + 1);
                // Only direct children of the root are compared by text, since deeper paths may
                // have parents whose names were altered for showing too.
                if (node.path() == tree.root() && shown.count(name)) {
                    EXPECT_EQ(child.name(), shown.at(name)) << bytes.toHex().constData();
                    EXPECT_EQ(child.path(), tree.root() + QLatin1Char('/') + shown.at(name));
                }
                visit(child);
            }
        };
        visit(last.root);
        QByteArrayList missed;
        for (const QByteArray& item : tree.items())
            if (!reached.count(item))
                missed.append(item.toHex(' '));
        EXPECT_TRUE(missed.isEmpty()) << "not in the tree: " << missed.join(", ").constData();
        // With nothing missed, an equal count also rules out nodes for items that the tree never
        // made.
        EXPECT_EQ(reached.size(), tree.items().size());
    }
}

TEST_F(SpaceMapScannerTest, AHardLinkedFileCountsOnceWhereBreadthFirstMeetsItFirst)
{
    writeFile(root() + "/deep/er/original", 4096);
    QDir().mkpath(root() + "/near");
    // Both names now lead to one inode, so its blocks may be counted under only one of them.
    ASSERT_EQ(::link(QFile::encodeName(root() + "/deep/er/original").constData(),
                     QFile::encodeName(root() + "/near/second").constData()), 0);
    const SpaceMapNode tree = scan(root()).last().root;
    const SpaceMapNode second = *find(tree, root() + "/near/second");
    const SpaceMapNode original = *find(tree, root() + "/deep/er/original");
    // "near" is one level up from "er": its link is met first.
    EXPECT_FALSE(second.isDuplicateHardLink());
    EXPECT_EQ(second.allocatedBytes(), allocatedOf(root() + "/near/second"));
    EXPECT_EQ(second.fileCount(), 1);
    // The later name stays in the tree as a node but brings neither bytes nor a file, which keeps
    // the root's count at one.
    EXPECT_TRUE(original.isDuplicateHardLink());
    EXPECT_EQ(original.allocatedBytes(), 0);
    EXPECT_EQ(original.fileCount(), 0);
    EXPECT_EQ(tree.fileCount(), 1);
}

TEST_F(SpaceMapScannerTest, FinishedChildrenAreLargestFirstThenInNaturalNameOrder)
{
    writeFile(root() + "/file10", 100);
    writeFile(root() + "/file9", 100);
    writeFile(root() + "/File2", 100);
    writeFile(root() + "/large", 100000);
    writeFile(root() + "/sub/x", 8000);
    const Delivered run = scan(root());
    // "sub" comes second through the 8000 bytes inside it. The three small files are equal in
    // size, so their names decide: 2, 9, 10 by number and without regard to case, where plain text
    // order would put file10 before file9.
    EXPECT_EQ(childNames(run.last().root), (QStringList{"large", "sub", "File2", "file9", "file10"}));
    // Progress snapshots keep the listing's order.
    QStringList listed = childNames(run.snapshots.front().root);
    // The listing's order is up to the file system, so the names are sorted before comparing. This
    // sort is plain text order, hence file10 before file9 here.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"File2", "file10", "file9", "large", "sub"}));
}

TEST_F(SpaceMapScannerTest, EveryFolderIsOrderedWhetherItHoldsFilesOnlyOrFoldersToo)
{
    // Runs of equal sizes long enough to be sorted by collation keys, in a
    // folder of files only and in folders that also hold folders, where an
    // empty folder can be as large as a small file.
    for (int i = 1; i <= 14; ++i) {
        writeFile(root() + QStringLiteral("/files/n%1").arg(i), 10);
        writeFile(root() + QStringLiteral("/mixed/file%1").arg(i), 100);
        writeFile(root() + QStringLiteral("/mixed/v%1").arg(i), 5000);
    }
    // Differs from the other names in case and by a letter after the number, so it belongs between
    // n7 and n8 only if case is ignored and digits are read as numbers.
    writeFile(root() + "/files/N7b", 10);
    writeFile(root() + "/files/x", 9000);
    writeFile(root() + "/mixed/File7b", 100);
    writeFile(root() + "/mixed/deep/inner", 20000);
    ASSERT_TRUE(QDir().mkpath(root() + "/mixed/sub3"));
    ASSERT_TRUE(QDir().mkpath(root() + "/mixed/sub10"));
    writeFile(root() + "/mixed/a2", 5000);

    const Delivered run = scan(root());
    ASSERT_TRUE(run.last().finished);
    QLocale locale;
    // The C locale does not offer the natural number order that the check relies on, so English
    // stands in for it.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Larger first; equal sizes in natural name order (no two names here
    // compare equal).
    int folders = 0;
    // Checks each neighbouring pair and goes into every folder, counting the folders as it goes.
    const std::function<void(const SpaceMapNode&)> check = [&](const SpaceMapNode& node) {
        ++folders;
        const QList<SpaceMapNode> children = node.children();
        for (qsizetype i = 1; i < children.size(); ++i) {
            const SpaceMapNode& a = children[i - 1];
            const SpaceMapNode& b = children[i];
            EXPECT_TRUE(a.allocatedBytes() > b.allocatedBytes()
                        || (a.allocatedBytes() == b.allocatedBytes() && collator.compare(a.name(), b.name()) < 0))
                << node.path().toStdString() << ": " << a.name().toStdString() << " before "
                << b.name().toStdString();
        }
        for (const SpaceMapNode& child : children)
            if (child.isDirectory())
                check(child);
    };
    check(run.last().root);
    // The root, files, mixed, deep, sub3 and sub10. The count shows that the walk really reached
    // them all, since an unvisited folder would fail no comparison.
    EXPECT_EQ(folders, 6);
    const std::optional<SpaceMapNode> files = find(run.last().root, root() + "/files");
    ASSERT_TRUE(files);
    // x leads by its size; the others hold 10 bytes each and follow by name.
    EXPECT_EQ(childNames(*files).mid(0, 9),
              (QStringList{"x", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "N7b"}));
    const std::optional<SpaceMapNode> mixed = find(run.last().root, root() + "/mixed");
    ASSERT_TRUE(mixed);
    const QStringList mixedNames = childNames(*mixed);
    // deep is largest through the 20000 bytes inside it. Then comes the run of 5000-byte files,
    // where a2 precedes v1 and v2 by its first letter.
    EXPECT_EQ(mixedNames.mid(0, 4), (QStringList{"deep", "a2", "v1", "v2"}));
    EXPECT_LT(mixedNames.indexOf("File7b"), mixedNames.indexOf("file8"));
    EXPECT_GT(mixedNames.indexOf("File7b"), mixedNames.indexOf("file7"));
    EXPECT_LT(mixedNames.indexOf("sub3"), mixedNames.indexOf("sub10"));
}

TEST_F(SpaceMapScannerTest, LongNamesWithOddBytesKeepThemAcrossManyListingsAndAreOrderedByThem)
{
    // More folders than listings are read ahead or kept for reuse, so later
    // folders are read into the storage of earlier ones; their names are
    // long (no two folders alike in length), hold a line feed and bytes that
    // are not UTF-8, and differ only in a number at the end, so that their
    // order among equal sizes comes from the names the walk kept.
    const QByteArray root = QFile::encodeName(this->root());
    constexpr int kFolders = 70;
    constexpr int kFiles = 12;
    std::map<QByteArray, std::vector<QByteArray>> made; // folder bytes -> its files in natural order
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = root + "/folder\n" + QByteArray::number(f) + "\xe9";
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        // The filler grows by two bytes per folder, so lengths stay unique even where the letter
        // repeats after 26 folders. The longest name has 198 filler bytes, 3 odd ones and 2
        // digits, 203 in all, which stays below the usual limit of 255 bytes for a name.
        const QByteArray stem = QByteArray(60 + 2 * f, char('a' + f % 26)) + "\n\xff-";
        // Created from 12 down to 1, so that a scan which merely kept the order of creation would
        // not give the expected order.
        for (int i = kFiles; i >= 1; --i) {
            const QByteArray path = folder + '/' + stem + QByteArray::number(i);
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0) << path.toHex().constData();
            // One byte in each file keeps the sizes within a folder equal, which leaves the order
            // to the names.
            ASSERT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
        }
        for (int i = 1; i <= kFiles; ++i)
            made[folder].push_back(folder + '/' + stem + QByteArray::number(i));
    }

    const SpaceMapSnapshot last = scan(this->root()).last();
    ASSERT_TRUE(last.finished);
    EXPECT_FALSE(last.partial);
    EXPECT_EQ(last.root.fileCount(), kFolders * kFiles);
    ASSERT_EQ(last.root.childCount(), kFolders);
    std::set<QByteArray> folders;
    for (const SpaceMapNode& folder : last.root.children()) {
        const QByteArray bytes = folder.nativePath();
        // Fatal on purpose: made.at() below would throw for a folder whose bytes were not kept.
        ASSERT_TRUE(made.count(bytes)) << bytes.toHex().constData();
        folders.insert(bytes);
        std::vector<QByteArray> files;
        for (const SpaceMapNode& file : folder.children()) {
            files.push_back(file.nativePath());
            struct stat st {};
            EXPECT_EQ(::lstat(file.nativePath().constData(), &st), 0);
            EXPECT_EQ(file.fileID(), quint64(st.st_ino));
        }
        // Compares bytes and order at once: a name overwritten by a later listing, or numbers
        // sorted as text (1, 10, 11, 12, 2), would both show here.
        EXPECT_EQ(files, made.at(bytes)) << bytes.toHex().constData();
    }
    // The set drops repeats, so together with the child count this shows that no folder appears
    // twice in place of another.
    EXPECT_EQ(folders.size(), size_t(kFolders));
}

TEST_F(SpaceMapScannerTest, SnapshotsStayAsTheyWereWhileTheWalkGoesOn)
{
    for (int i = 0; i < 30; ++i)
        writeFile(root() + QStringLiteral("/f%1/g/h/file").arg(i), 100 * i);
    std::vector<SpaceMapNode> copies;
    std::vector<SpaceMapNode> held;
    // The copy has to be made inside the callback, while the snapshot is fresh. The held node is
    // compared with it only after the walk has ended, so any later change to nodes already
    // delivered would show as a difference.
    SpaceMapScanner::scan(root(), Detail::fullTree, [&](const SpaceMapSnapshot& snapshot) {
        held.push_back(snapshot.root);
        copies.push_back(ownedCopy(snapshot.root));
    });
    ASSERT_GE(held.size(), 2u);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i], copies[i]) << i;
    EXPECT_EQ(held.back().fileCount(), 30);
    // The same tree scanned again compares equal.
    EXPECT_EQ(scan(root()).last().root, held.back());
}

TEST_F(SpaceMapScannerTest, RootTotalsProgressCarriesNoChildrenButTheEndCarriesTheTree)
{
    for (int i = 0; i < 5; ++i)
        writeFile(root() + QStringLiteral("/f%1/file").arg(i), 5000);
    const Delivered run = scan(root(), Detail::rootTotals);
    ASSERT_GE(run.snapshots.size(), 2u);
    // Stops one short of the end, because the last snapshot is the only one that carries children
    // and is finished.
    for (size_t i = 0; i + 1 < run.snapshots.size(); ++i) {
        EXPECT_EQ(run.snapshots[i].root.childCount(), 0);
        EXPECT_FALSE(run.snapshots[i].finished);
    }
    // The last progress snapshot before the final one; the size check above keeps this index
    // valid. It must already carry a total, or progress without children would tell nothing.
    EXPECT_GT(run.snapshots[run.snapshots.size() - 2].root.allocatedBytes(), 0);
    EXPECT_EQ(run.last().root.childCount(), 5);
    EXPECT_EQ(run.last().root.fileCount(), 5);
}

TEST_F(SpaceMapScannerTest, RootsThatCannotBeListed)
{
    // Missing: one finished, partial snapshot, nothing read.
    Delivered run = scan(root() + "/missing");
    ASSERT_EQ(run.snapshots.size(), 1u);
    EXPECT_TRUE(run.last().finished);
    EXPECT_TRUE(run.last().partial);
    // The cause stays on the root node, so a missing folder can be told from one that is empty.
    EXPECT_EQ(run.last().root.readErrno(), ENOENT);
    EXPECT_TRUE(run.last().root.isPartial());
    EXPECT_EQ(run.last().unreadablePaths, QStringList{root() + "/missing"});
    EXPECT_EQ(run.last().unreadableCount, 1);

    // A link to a folder opens, but its listing does not follow links.
    writeFile(root() + "/real/file", 100);
    // The target is relative, so it resolves beside the link, inside the test folder.
    ASSERT_EQ(::symlink("real", QFile::encodeName(root() + "/alias").constData()), 0);
    run = scan(root() + "/alias");
    EXPECT_TRUE(run.last().finished);
    EXPECT_TRUE(run.last().partial);
    // The target exists and is readable, so this error comes from the link itself and not from
    // what it points to.
    EXPECT_EQ(run.last().root.readErrno(), ELOOP);
    EXPECT_EQ(run.last().root.childCount(), 0);
    EXPECT_EQ(run.last().unreadableCount, 1);
}

TEST_F(SpaceMapScannerTest, FileSystemsThatReportNoAllocationAreEstimatedInWholeBlocks)
{
    const QString sparse = root() + "/sparse";
    const int fd = ::open(QFile::encodeName(sparse).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Gives the file a length of 1 without writing to it, which leaves a hole that can take no
    // blocks at all.
    ASSERT_EQ(::ftruncate(fd, 1), 0);
    ::close(fd);
    // The estimate can be seen only where the system reports zero blocks for the file and its type
    // is not one whose block counts are believed; either skip means that there is nothing to
    // estimate.
    if (allocatedOf(sparse) != 0)
        GTEST_SKIP() << "this file system allocates a block for a 1-byte hole";
    if (FileStorageTraits::reportsAllocation(TestEnvironment::volumeTypeOf(root())))
        GTEST_SKIP() << "this file system reports its allocation";
    struct statfs fs {};
    ASSERT_EQ(::statfs(QFile::encodeName(root()).constData(), &fs), 0);
    // f_frsize is the unit of allocation; where it is zero, f_bsize takes its place.
    const qint64 block = fs.f_frsize ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    // One byte is rounded up to a whole block: with blocks of 4096 the total is 4096, as the root
    // adds nothing of its own.
    EXPECT_EQ(scan(root()).last().root.allocatedBytes(), block);
}

// A sparse archive of 200 MiB with one written block takes one block on this
// host's own file systems: the map counts what du counts, not its length.
TEST_F(SpaceMapScannerTest, SparseFilesCountWhatDuCountsWhereTheFileSystemReportsAllocation)
{
    const std::string type = TestEnvironment::volumeTypeOf(root());
    if (type != "ext4" && type != "xfs" && type != "btrfs" && type != "tmpfs")
        GTEST_SKIP() << "the temporary folder is on " << type << ", not on one of this host's own file systems";
    const QString holes = root() + "/holes.img";
    const QString hollow = root() + "/hollow.img";
    // Both files are 200 MiB long. Only holes.img gets data, 4096 bytes at an offset of 100 MiB,
    // so it has holes on both sides of its block.
    for (const QString& path : {holes, hollow}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, qint64(200) << 20), 0);
        if (path == holes) {
            const QByteArray block(4096, 'x');
            ASSERT_EQ(::pwrite(fd, block.constData(), block.size(), qint64(100) << 20), block.size());
        }
        ::close(fd);
    }
    const qint64 du = allocatedOf(holes) + allocatedOf(hollow);
    // Makes sure that the files really are sparse; with 400 MiB written out, the comparisons below
    // would prove nothing.
    ASSERT_LT(du, qint64(1) << 20);
    const SpaceMapNode tree = scan(root()).last().root;
    EXPECT_EQ(find(tree, holes)->allocatedBytes(), allocatedOf(holes));
    // Zero is believed here, unlike in the estimating case above, because these types report their
    // allocation.
    EXPECT_EQ(find(tree, hollow)->allocatedBytes(), 0);
    EXPECT_EQ(tree.allocatedBytes(), du);
}

TEST(FileStorageTraits, FileSystemsThatKeepBlockCounts)
{
    for (const char* kept : {"ext4", "xfs", "btrfs", "tmpfs", "apfs", "hfs"})
        EXPECT_TRUE(FileStorageTraits::reportsAllocation(kept)) << kept;
    // Types on this side get the estimate in whole blocks, so moving a name between the two lists
    // changes which sizes the map shows for sparse files.
    for (const char* estimated : {"overlay", "fuse", "nfs", "cifs", "zfs", "unknown", ""})
        EXPECT_FALSE(FileStorageTraits::reportsAllocation(estimated)) << estimated;
}

TEST_F(SpaceMapScannerTest, CancellingDeliversWhatWasCountedInListingOrder)
{
    for (int i = 0; i < 40; ++i)
        writeFile(root() + QStringLiteral("/f%1/inner/file").arg(i), 4096);
    std::atomic_bool cancelled{false};
    std::vector<SpaceMapSnapshot> snapshots;
    SpaceMapScanner::scan(
        root(), Detail::fullTree,
        [&](const SpaceMapSnapshot& snapshot) {
            snapshots.push_back(snapshot);
            // The callback sets the flag that the scan itself watches, so the stop falls at a
            // known point and does not depend on timing.
            cancelled = true; // after the first snapshot (the root's listing)
        },
        &cancelled);
    ASSERT_EQ(snapshots.size(), 2u);
    const SpaceMapSnapshot& last = snapshots.back();
    // A cancelled scan still delivers a last snapshot, but must not pass it off as a complete one.
    EXPECT_FALSE(last.finished);
    // The children are not sorted by size after a cancel, so both snapshots list them alike.
    EXPECT_EQ(childNames(last.root), childNames(snapshots.front().root));
    EXPECT_LT(last.root.fileCount(), 40);
    EXPECT_GT(last.root.allocatedBytes(), 0); // the folders' own allocation was counted
}

TEST_F(SpaceMapScannerTest, AFolderWhoseOpenStallsIsGivenUpAndMarked)
{
    writeFile(root() + "/fine/file", 4096);
    QDir().mkpath(root() + "/stall");
    writeFile(root() + "/stall/hidden", 4096);
    // Shared, and captured by value in the hook, because the stuck reader may still be inside the
    // gate after the scan has returned.
    const auto gate = std::make_shared<Gate>();
    SpaceMapScanner::Options options;
    options.openTimeout = 0.2;
    options.hook = [gate](const std::string& path) {
        // The six characters include the slash, so only a folder named exactly "stall" is held up,
        // wherever the test folder lies.
        if (path.size() >= 6 && path.compare(path.size() - 6, 6, "/stall") == 0)
            gate->pass();
    };
    const SpaceMapSnapshot last = scan(root(), Detail::fullTree, nullptr, options).last();
    EXPECT_TRUE(last.finished);
    EXPECT_TRUE(last.partial);
    const SpaceMapNode stalled = *find(last.root, root() + "/stall");
    EXPECT_EQ(stalled.readErrno(), ETIMEDOUT);
    EXPECT_TRUE(stalled.isPartial());
    EXPECT_EQ(stalled.fileCount(), 0);
    EXPECT_EQ(last.unreadablePaths, QStringList{root() + "/stall"});
    // Only fine/file: what lies in the stalled folder is unknown and adds no files.
    EXPECT_EQ(last.root.fileCount(), 1);
    // Giving up a folder does not free its reader, which stays counted until the gate opens.
    EXPECT_EQ(SpaceMapScanner::stuckReaders(), 1);
    gate->open();
}

TEST_F(SpaceMapScannerTest, WithEveryReaderStuckTheRootTimesOutAtOnce)
{
    writeFile(root() + "/file", 100);
    QDir().mkpath(root() + "/stall");
    const auto gate = std::make_shared<Gate>();
    std::vector<std::shared_ptr<ReadPool>> earlier;
    // Each pool has one request that its hook holds at the gate. take() is awaited before the next
    // round, so four readers are known to be stuck when the scan begins.
    for (int i = 0; i < 4; ++i) {
        earlier.push_back(ReadPool::create(0.05, [gate](const std::string&) { gate->pass(); }));
        earlier.back()->submit(0, QFile::encodeName(root() + "/stall").toStdString());
        ASSERT_TRUE(earlier.back()->take(0)->timedOut);
        earlier.back()->shutdown();
    }
    ASSERT_EQ(SpaceMapScanner::stuckReaders(), 4);
    const Delivered run = scan(root());
    const SpaceMapSnapshot& last = run.last();
    EXPECT_TRUE(last.finished);
    EXPECT_TRUE(last.partial);
    // The root itself is readable and no hook is set for this scan; it fails only because the
    // readers held by the earlier pools leave none for it.
    EXPECT_EQ(last.root.readErrno(), ETIMEDOUT);
    EXPECT_EQ(last.root.childCount(), 0);
    EXPECT_LT(last.elapsed, 1.0);
    // Releases all four readers together; without it the wait in TearDown would fail.
    gate->open();
}

TEST_F(SpaceMapScannerTest, TreesDeeperThanTheLongestPathAreReadToTheBottom)
{
    const NativeFiles::DeepChain deep = NativeFiles::makeDeepChain(QFile::encodeName(root()));
    ASSERT_GE(deep.bottom, 0);
    // Opened relative to the descriptor of the lowest folder, since the full path is too long to
    // hand to a system call.
    const int fd = ::openat(deep.bottom, "bottom", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ::close(deep.bottom);
    ASSERT_EQ(::write(fd, QByteArray(8192, 'x').constData(), 8192), 8192);
    ::close(fd);

    const SpaceMapSnapshot last = scan(root()).last();
    EXPECT_FALSE(last.partial);
    EXPECT_EQ(last.root.fileCount(), 1);
    SpaceMapNode node = last.root;
    // Each folder of the chain has a single child, so following the first one leads to the file,
    // where the loop ends because a file is no directory.
    while (node.childCount() == 1 && node.isDirectory())
        node = node.child(0);
    EXPECT_EQ(node.name(), "bottom");
    // Every level of the chain below the root, then the file.
    const QByteArray below = deep.path.mid(QFile::encodeName(root()).size());
    EXPECT_TRUE(node.path().endsWith(QFile::decodeName(below) + "/bottom")) << qPrintable(node.path());
}

TEST_F(SpaceMapScannerTest, AMountPointIsAPartialChildThatIsNotRead)
{
    writeFile(root() + "/top/file", 8192);
    writeFile(root() + "/elsewhere/big", 100000);
    QDir().mkpath(root() + "/top/mounted");
    // Source and target lie in the same temporary folder, so the bind mount normally has the same
    // device number as its surroundings, and comparing device numbers alone would not reveal it.
    const QByteArray source = QFile::encodeName(root() + "/elsewhere");
    const QByteArray target = QFile::encodeName(root() + "/top/mounted");
    const QString top = root() + "/top";
    // The answer is built as a QByteArray here: a deduced return type would
    // hand back an expression over temporaries that are gone by then.
    const std::optional<QByteArray> answer = inChild([&] { return bindInOwnNamespace(source, target); },
                                                     [&]() -> QByteArray {
                                                         const SpaceMapSnapshot last = scan(top).last();
                                                         // "top" holds just the file and the mount point, so
                                                         // if the mount is not the first child it is the
                                                         // second.
                                                         const SpaceMapNode mounted = last.root.child(0).name() == "mounted" ? last.root.child(0) : last.root.child(1);
                                                         return QByteArray::number(last.partial) + " "
                                                                + QByteArray::number(last.root.isPartial()) + " "
                                                                + QByteArray::number(mounted.isPartial()) + " "
                                                                + QByteArray::number(mounted.allocatedBytes()) + " "
                                                                + QByteArray::number(mounted.childCount()) + " "
                                                                + QByteArray::number(last.root.allocatedBytes());
                                                     });
    if (!answer)
        GTEST_SKIP() << "bind mounts are not allowed here";
    // In order: the snapshot is partial, the root itself is not, the mount is, and it has no bytes
    // and no children. The total is that of the one file, so nothing of the 100000 bytes seen
    // through the mount is counted.
    EXPECT_EQ(*answer, "1 0 1 0 0 " + QByteArray::number(allocatedOf(top + "/file")));
}

TEST_F(SpaceMapScannerTest, MountsBelowTheRootAreLeftUnread)
{
    // /dev holds the system's mounts of pseudo-terminals and shared memory.
    struct stat devices {};
    struct stat terminals {};
    // Differing device numbers show that /dev/pts is a mount of its own; where they are equal
    // there is nothing to test.
    if (::stat("/dev", &devices) != 0 || ::stat("/dev/pts", &terminals) != 0 || devices.st_dev == terminals.st_dev)
        GTEST_SKIP() << "no mount below /dev here";
    const SpaceMapSnapshot last = scan(QStringLiteral("/dev")).last();
    EXPECT_TRUE(last.finished);
    EXPECT_TRUE(last.partial);
    // The snapshot is partial because something below was left out, while the root's own listing
    // was read completely.
    EXPECT_FALSE(last.root.isPartial());
    const std::optional<SpaceMapNode> pts = find(last.root, QStringLiteral("/dev/pts"));
    ASSERT_TRUE(pts);
    EXPECT_TRUE(pts->isPartial());
    EXPECT_EQ(pts->allocatedBytes(), 0);
    EXPECT_EQ(pts->childCount(), 0);
    // No error: the mount was left out by rule and did not fail to be read.
    EXPECT_EQ(pts->readErrno(), 0);
}

TEST_F(SpaceMapScannerTest, UnreadableFoldersAreMarkedCountedAndListedUpToTwenty)
{
    writeFile(root() + "/readable/a", 8192);
    for (int i = 0; i < 23; ++i) {
        // Padded to two digits, so i = 0 gives closed00, the name looked up further down.
        const QString closed = root() + QStringLiteral("/closed%1").arg(i, 2, 10, QLatin1Char('0'));
        writeFile(closed + "/inside", 4096);
        // Closed only after the file is written, as nothing can be created inside a folder of mode
        // 0.
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
    }
    const QString tree = root();
    // A process with root's capabilities can read folders of mode 0, so the scan runs in a child
    // that has given them up and sends its findings back as text.
    const std::optional<QByteArray> answer = inChild(dropCapabilities, [&] {
        const SpaceMapSnapshot last = scan(tree).last();
        QByteArray text = QByteArray::number(last.unreadableCount) + "\n"
                          + QByteArray::number(last.unreadablePaths.size()) + "\n"
                          + QByteArray::number(last.partial) + "\n" + QByteArray::number(last.root.fileCount())
                          + "\n";
        const SpaceMapNode closed = *find(last.root, tree + "/closed00");
        text += QByteArray::number(closed.readErrno()) + " " + QByteArray::number(closed.isPartial());
        return text;
    });
    // Opened again before a possible skip, so that the fixture can remove the folders on every way
    // out.
    for (int i = 0; i < 23; ++i)
        ::chmod(QFile::encodeName(root() + QStringLiteral("/closed%1").arg(i, 2, 10, QLatin1Char('0'))).constData(),
                0700);
    if (!answer)
        GTEST_SKIP() << "capabilities cannot be dropped here";
    // All 23 folders are counted but only 20 paths are listed; the scan is partial, and the one
    // file is readable/a. The last line is closed00 with errno 13, which is EACCES on Linux, and
    // its partial mark.
    EXPECT_EQ(*answer, "23\n20\n1\n1\n13 1");
}
