#include "platform/PlatformTrash.h"

#include "support/InodeReuse.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QRegularExpression>
#include <QUrl>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

using TestEnvironment::ScopedEnv;
using MoveKind = PlatformTrash::MoveError::Kind;

void writeFile(const QString& path, const QByteArray& content = "data")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Restores an item as a desktop file manager does: reads Path= from its
// info record and moves the item back there.
bool restore(const QString& landing)
{
    const QFileInfo landed(landing);
    const QString info = QFileInfo(landed.absolutePath()).absolutePath() + "/info/" + landed.fileName()
        + ".trashinfo";
    QString original;
    bool dated = false;
    const QList<QByteArray> lines = readFile(info).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Path="))
            original = QUrl::fromPercentEncoding(line.mid(5));
        dated = dated || line.startsWith("DeletionDate=");
    }
    if (original.isEmpty() || !dated || lines.first() != "[Trash Info]")
        return false;
    return QFile::rename(landing, original) && QFile::remove(info);
}

// A home whose data folder does not exist yet, and a current folder of its
// own so that anything landing under ./files would be seen. It lies directly
// in /tmp whatever TMPDIR says: a volume mounted below a system folder (as
// /var/tmp is) gets no Trash of its own.
struct TrashFixture {
    TestEnvironment::ThrowawayFolder root{QStringLiteral("/tmp/larkspan-platform-trash-XXXXXX")};
    QString data;
    QString work;
    QString previousCurrent = QDir::currentPath();
    std::unique_ptr<ScopedEnv> dataHome;

    TrashFixture()
    {
        data = root.filePath("home/.local/share");
        work = root.filePath("work");
        QDir().mkpath(root.filePath("home"));
        QDir().mkpath(work);
        dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", data.toUtf8());
        QDir::setCurrent(work);
    }
    ~TrashFixture() { QDir::setCurrent(previousCurrent); }
};


QByteArray expectKind(const QString& path, MoveKind kind)
{
    const auto result = PlatformTrash::moveToTrash(path);
    if (result)
        return "moved " + path.toUtf8() + "; ";
    if (result.error().kind != kind)
        return "wrong refusal " + QByteArray::number(int(result.error().kind)) + " for " + path.toUtf8() + "; ";
    return {};
}

TEST(PlatformTrash, MovesIntoTheFreedesktopTrashWithInfoAndCanBeRestored)
{
    TrashFixture f;
    ASSERT_FALSE(QFileInfo::exists(f.data)); // the trap's precondition
    EXPECT_EQ(PlatformTrash::trashFolder(), f.data + "/Trash/files");

    const QStringList names{"plain.txt", "Café \u00e9", QString("Cafe\u0301"), "line\nbreak", "100% a,b"};
    for (const QString& name : names) {
        const QString item = f.root.filePath(name);
        writeFile(item, name.toUtf8());
        const auto landing = PlatformTrash::moveToTrash(item);
        ASSERT_TRUE(landing) << qPrintable(landing.error().description());
        EXPECT_FALSE(QFileInfo::exists(item));
        EXPECT_EQ(QFileInfo(*landing).absolutePath(), f.data + "/Trash/files");
        EXPECT_EQ(readFile(*landing), name.toUtf8());
        ASSERT_TRUE(restore(*landing)) << qPrintable(name);
        EXPECT_EQ(readFile(item), name.toUtf8());
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f.data + "/Trash/info").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(QFileInfo::exists(f.work + "/files"));
}

TEST(PlatformTrash, MovesFoldersWhole)
{
    TrashFixture f;
    QDir().mkpath(f.root.filePath("tree/inner"));
    writeFile(f.root.filePath("tree/inner/leaf"));
    const auto landing = PlatformTrash::moveToTrash(f.root.filePath("tree"));
    ASSERT_TRUE(landing);
    EXPECT_TRUE(QFileInfo::exists(*landing + "/inner/leaf"));
}

TEST(PlatformTrash, RefusesWhenTheTrashCannotBeMade)
{
    TrashFixture f;
    writeFile(f.root.filePath("blocker"));
    ScopedEnv blocked("XDG_DATA_HOME", f.root.filePath("blocker/share").toUtf8());
    const QString item = f.root.filePath("item");
    writeFile(item);
    const auto result = PlatformTrash::moveToTrash(item);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MoveKind::CannotPrepare);
    EXPECT_TRUE(QFileInfo::exists(item));
    EXPECT_FALSE(QFileInfo::exists(f.work + "/files"));
}

TEST(PlatformTrash, AnItemSwappedDuringTheMoveIsPutBack)
{
    TrashFixture f;
    const QString item = f.root.filePath("item");
    writeFile(item, "original");
    // Between the checks and the move, another item takes the path.
    PlatformTrash::MoveHooks hooks;
    hooks.beforeMove = [&] {
        QFile::rename(item, f.root.filePath("item-moved-away"));
        writeFile(item, "intruder");
    };
    const auto result = PlatformTrash::moveToTrash(item, hooks);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MoveKind::ChangedDuringMove);
    EXPECT_EQ(readFile(item), QByteArray("intruder"));
    EXPECT_TRUE(QDir(f.data + "/Trash/files").isEmpty());
    EXPECT_TRUE(QDir(f.data + "/Trash/info").isEmpty());
}

TEST(PlatformTrash, AnItemThatIsNoLongerTheCheckedOneStaysInPlace)
{
    TrashFixture f;
    const QString item = f.root.filePath("item");
    writeFile(item, "checked");
    const std::optional<FileIdentity> checked = PlatformTrash::identify(item);
    ASSERT_TRUE(checked);
    // After the gate looked, another item takes the path.
    QFile::rename(item, f.root.filePath("item-moved-away"));
    writeFile(item, "intruder");
    const auto result = PlatformTrash::moveToTrash(item, {}, checked);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MoveKind::ChangedDuringMove);
    EXPECT_EQ(readFile(item), QByteArray("intruder"));
    EXPECT_TRUE(QDir(f.data + "/Trash/info").isEmpty());
    // The one checked moves.
    EXPECT_TRUE(PlatformTrash::moveToTrash(f.root.filePath("item-moved-away"), {}, checked));
    // Nothing is identified through a link on the way.
    ASSERT_TRUE(QFile::link(f.root.path(), f.root.filePath("linked")));
    EXPECT_FALSE(PlatformTrash::identify(f.root.filePath("linked/item")));
}

// Where the file system cannot promise not to replace, a file goes back as
// a new link (which never replaces either) and a folder stays in the Trash:
// a plain rename could replace what took its place.
TEST(PlatformTrash, PutBackWithoutTheNoReplaceFlag)
{
    using PutBackKind = PlatformTrash::PutBackError::Kind;
    TrashFixture f;
    PlatformTrash::MoveHooks noFlag;
    noFlag.fault = [](PlatformTrash::MoveStep step) { return step == PlatformTrash::MoveStep::restore ? EINVAL : 0; };
    const auto record = [&](const QByteArray& landing) -> QString {
        return f.data + "/Trash/info/" + QFileInfo(QFile::decodeName(landing)).fileName() + ".trashinfo";
    };

    const QString file = f.root.filePath("file.txt");
    writeFile(file, "file");
    const auto landed = PlatformTrash::moveToTrashNative(QFile::encodeName(file));
    ASSERT_TRUE(landed);
    writeFile(file, "taken");
    const auto taken = PlatformTrash::putBack(*landed, QFile::encodeName(file), std::nullopt, noFlag);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, PutBackKind::Taken);
    EXPECT_EQ(readFile(file), "taken");
    EXPECT_EQ(readFile(QFile::decodeName(*landed)), "file");
    QFile::remove(file);
    ASSERT_TRUE(PlatformTrash::putBack(*landed, QFile::encodeName(file), std::nullopt, noFlag));
    EXPECT_EQ(readFile(file), "file");
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(*landed)));
    EXPECT_FALSE(QFileInfo::exists(record(*landed)));

    const QString folder = f.root.filePath("folder");
    QDir().mkpath(folder);
    writeFile(folder + "/inside", "inside");
    const auto folderLanded = PlatformTrash::moveToTrashNative(QFile::encodeName(folder));
    ASSERT_TRUE(folderLanded);
    const auto stays = PlatformTrash::putBack(*folderLanded, QFile::encodeName(folder), std::nullopt, noFlag);
    ASSERT_FALSE(stays);
    EXPECT_EQ(stays.error().kind, PutBackKind::SystemRefused);
    EXPECT_EQ(readFile(QFile::decodeName(*folderLanded) + "/inside"), "inside");
    EXPECT_TRUE(QFileInfo::exists(record(*folderLanded)));
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Both paths must lie below the given base, "." and ".." nowhere.
    const QByteArray base = QFile::encodeName(f.root.filePath("work"));
    EXPECT_EQ(PlatformTrash::putBack(*folderLanded, QFile::encodeName(folder), std::nullopt, {}, base).error().kind,
              PutBackKind::UnclearPath);
    EXPECT_EQ(PlatformTrash::putBack(*folderLanded, QFile::encodeName(folder) + "/../folder", std::nullopt).error().kind,
              PutBackKind::UnclearPath);
    ASSERT_TRUE(PlatformTrash::putBack(*folderLanded, QFile::encodeName(folder), std::nullopt));
    EXPECT_FALSE(QFileInfo::exists(record(*folderLanded)));
}

// A put-back brings out only the item that was moved: with its identity, an
// item found in the Trash in its stead stays there; one swapped in between
// the put-back's own look and its rename goes back into the Trash under its
// name, with its record, and nothing is left at the original place.
TEST(PlatformTrash, APutBackBringsOutOnlyTheItemMoved)
{
    using PutBackKind = PlatformTrash::PutBackError::Kind;
    struct Case {
        const char* name;
        bool swapAtTheRename; // else before the put-back is asked
        bool withIdentity;
    };
    const QList<Case> cases{
        {"another item in its stead", false, true},
        {"another item swapped in at the rename", true, true},
        {"another item swapped in at the rename, no identity given", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashFixture f;
        const QString item = f.root.filePath("item");
        writeFile(item, "moved");
        const std::optional<FileIdentity> moved = PlatformTrash::identify(item);
        ASSERT_TRUE(moved);
        const auto landed = PlatformTrash::moveToTrashNative(QFile::encodeName(item));
        ASSERT_TRUE(landed);
        const QString landing = QFile::decodeName(*landed);
        const QString record = f.data + "/Trash/info/" + QFileInfo(landing).fileName() + ".trashinfo";
        const QString aside = f.root.filePath("moved-aside");
        const auto swap = [&] {
            ASSERT_TRUE(QFile::rename(landing, aside));
            writeFile(landing, "stranger");
        };
        PlatformTrash::MoveHooks hooks;
        if (c.swapAtTheRename)
            hooks.beforeMove = swap;
        else
            swap();

        const auto back = PlatformTrash::putBack(*landed, QFile::encodeName(item),
                                                 c.withIdentity ? moved : std::nullopt, hooks);
        EXPECT_FALSE(back);
        if (!back) {
            EXPECT_EQ(back.error().kind, PutBackKind::NotTheItem);
        }
        EXPECT_FALSE(QFileInfo::exists(item)) << "nothing came out in the item's stead";
        EXPECT_EQ(readFile(landing), "stranger");
        EXPECT_TRUE(QFileInfo::exists(record));
        EXPECT_EQ(readFile(aside), "moved");
    }
    // Untouched, the item moved goes back with its identity.
    TrashFixture f;
    const QString item = f.root.filePath("item");
    writeFile(item, "moved");
    const std::optional<FileIdentity> moved = PlatformTrash::identify(item);
    const auto landed = PlatformTrash::moveToTrashNative(QFile::encodeName(item));
    ASSERT_TRUE(landed);
    ASSERT_TRUE(PlatformTrash::putBack(*landed, QFile::encodeName(item), moved));
    EXPECT_EQ(readFile(item), "moved");
}

// An item removed and made anew under its name (a file written again, a pipe)
// may be given the removed one's inode number on the same file system: the
// move and the put-back take it for the item checked only while its type and,
// where the file system keeps one, its birth time match too. Where the file
// system never hands the number out again within the tries, the identity is
// made as a reused number would make it: the checked item's, with the
// newcomer's inode number.
TEST(PlatformTrash, ANewcomerGivenTheRemovedItemsInodeNumberIsNotTheItem)
{
    using InodeReuse::Newcomer;
    using PutBackKind = PlatformTrash::PutBackError::Kind;
    const struct {
        const char* name;
        Newcomer kind;
    } cases[] = {
        {"a file made in its place", Newcomer::file},
        {"a pipe made in its place", Newcomer::pipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto asReused = [](FileIdentity checked, const QByteArray& newcomer, bool reused) {
            if (!reused)
                checked.inode = InodeReuse::inodeOf(newcomer);
            return checked;
        };
        {
            TrashFixture f;
            const QByteArray item = QFile::encodeName(f.root.filePath("agent.plist"));
            writeFile(QFile::decodeName(item), "checked");
            const std::optional<FileIdentity> checked = PlatformTrash::identifyNative(item);
            ASSERT_TRUE(checked);
            // Without a birth time a file in a file's place cannot be told
            // apart; only the type is left to compare.
            if (c.kind == Newcomer::file && !checked->birth)
                continue;
            ASSERT_TRUE(InodeReuse::waitPastBirth(item));
            const bool reused = InodeReuse::replace(item, c.kind);
            SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: a made identity");

            const auto moved = PlatformTrash::moveToTrashNative(item, {}, asReused(*checked, item, reused));
            ASSERT_FALSE(moved) << "the newcomer went to the Trash";
            EXPECT_EQ(moved.error().kind, MoveKind::ChangedDuringMove);
            struct stat st {};
            ASSERT_EQ(::lstat(item.constData(), &st), 0);
            EXPECT_EQ(S_ISFIFO(st.st_mode), c.kind == Newcomer::pipe);
            EXPECT_TRUE(QDir(f.data + "/Trash/files").isEmpty());
            EXPECT_TRUE(QDir(f.data + "/Trash/info").isEmpty());
        }
        {
            TrashFixture f;
            const QByteArray item = QFile::encodeName(f.root.filePath("agent.plist"));
            writeFile(QFile::decodeName(item), "moved");
            const std::optional<FileIdentity> moved = PlatformTrash::identifyNative(item);
            ASSERT_TRUE(moved);
            const auto landed = PlatformTrash::moveToTrashNative(item);
            ASSERT_TRUE(landed);
            ASSERT_TRUE(InodeReuse::waitPastBirth(*landed));
            const bool reused = InodeReuse::replace(*landed, c.kind);
            SCOPED_TRACE(reused ? "inode number reused" : "inode number never reused: a made identity");

            const auto back = PlatformTrash::putBack(*landed, item, asReused(*moved, *landed, reused));
            ASSERT_FALSE(back) << "the newcomer came out of the Trash";
            EXPECT_EQ(back.error().kind, PutBackKind::NotTheItem);
            struct stat st {};
            EXPECT_NE(::lstat(item.constData(), &st), 0);
            ASSERT_EQ(::lstat(landed->constData(), &st), 0);
            EXPECT_EQ(S_ISFIFO(st.st_mode), c.kind == Newcomer::pipe);
        }
    }
    // An identity from a record that kept only the device and inode (an
    // older journal) still finds the item itself, as it always did.
    TrashFixture f;
    const QByteArray item = QFile::encodeName(f.root.filePath("kept.plist"));
    writeFile(QFile::decodeName(item), "kept");
    const std::optional<FileIdentity> read = PlatformTrash::identifyNative(item);
    ASSERT_TRUE(read);
    FileIdentity recorded;
    recorded.device = read->device;
    recorded.inode = read->inode;
    const auto landed = PlatformTrash::moveToTrashNative(item, {}, recorded);
    ASSERT_TRUE(landed);
    EXPECT_TRUE(PlatformTrash::putBack(*landed, item, recorded));
    EXPECT_EQ(readFile(QFile::decodeName(item)), "kept");
}

TEST(PlatformTrash, APutBackThatFailsKeepsTheRecordSoTheItemStaysRestorable)
{
    TrashFixture f;
    const QString item = f.root.filePath("item");
    writeFile(item, "original");
    PlatformTrash::MoveHooks hooks;
    hooks.beforeMove = [&] {
        QFile::rename(item, f.root.filePath("item-moved-away"));
        writeFile(item, "intruder");
    };
    hooks.fault = [](PlatformTrash::MoveStep step) { return step == PlatformTrash::MoveStep::putBack ? EIO : 0; };
    const auto result = PlatformTrash::moveToTrash(item, hooks);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MoveKind::StuckInTrash);
    EXPECT_FALSE(QFileInfo::exists(item));
    const QString landed = f.data + "/Trash/files/item";
    EXPECT_EQ(readFile(landed), QByteArray("intruder"));
    ASSERT_TRUE(QFileInfo::exists(f.data + "/Trash/info/item.trashinfo"));
    ASSERT_TRUE(restore(landed));
    EXPECT_EQ(readFile(item), QByteArray("intruder"));
}

TEST(PlatformTrash, AFolderOnTheWayThatIsALinkIsRefused)
{
    TrashFixture f;
    QDir().mkpath(f.root.filePath("real"));
    writeFile(f.root.filePath("real/item"), "keep");
    ASSERT_TRUE(QFile::link(f.root.filePath("real"), f.root.filePath("linked")));
    const auto result = PlatformTrash::moveToTrash(f.root.filePath("linked/item"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MoveKind::ThroughLink);
    EXPECT_EQ(readFile(f.root.filePath("real/item")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(f.data + "/Trash/info/item.trashinfo"));
}

TEST(PlatformTrash, NamesTakenInTheTrashGetNumberedOnesAndLongNamesFit)
{
    TrashFixture f;
    const QString files = f.data + "/Trash/files";
    // One earlier item with its record, one stray entry without.
    QStringList landings;
    for (int i = 0; i < 2; ++i) {
        writeFile(f.root.filePath("a.txt"), QByteArray::number(i));
        const auto landing = PlatformTrash::moveToTrash(f.root.filePath("a.txt"));
        ASSERT_TRUE(landing);
        landings << *landing;
    }
    EXPECT_EQ(landings, (QStringList{files + "/a.txt", files + "/a.2.txt"}));
    writeFile(files + "/b", "stray");
    writeFile(f.root.filePath("b"), "mine");
    const auto b = PlatformTrash::moveToTrash(f.root.filePath("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, files + "/b.2");
    EXPECT_EQ(readFile(files + "/b"), QByteArray("stray"));
    EXPECT_FALSE(QFileInfo::exists(f.data + "/Trash/info/b.trashinfo"));

    // Names at the file system's limit, in one- and two-byte characters:
    // the record's name must fit too, so the entry is shortened; the
    // record keeps the whole name.
    const QString ascii = QString(255, QChar('n'));
    const QString accented = QString(127, QChar(0x00e9)) + "x"; // 255 bytes in UTF-8
    for (const QString& name : {ascii, accented, ascii}) {
        const QString item = f.root.filePath(name);
        writeFile(item, name.toUtf8());
        ASSERT_TRUE(QFileInfo::exists(item));
        const auto landing = PlatformTrash::moveToTrash(item);
        ASSERT_TRUE(landing) << qPrintable(landing.error().description());
        const QByteArray entry = QFile::encodeName(QFileInfo(*landing).fileName());
        EXPECT_LE(entry.size() + 10, 255);
        EXPECT_TRUE(QString::fromUtf8(entry).toUtf8() == entry) << "cut inside a character";
        ASSERT_TRUE(restore(*landing));
        EXPECT_EQ(readFile(item), name.toUtf8());
        QFile::remove(item);
    }
}

TEST(PlatformTrash, TheLandingNamesTheItemEvenWhenItsNameBeginsWithAByteOrderMark)
{
    TrashFixture f;
    const QString files = f.data + "/Trash/files";
    // Without its mark the first name is another entry's, the second none.
    QDir().mkpath(files);
    writeFile(files + "/note.txt", "someone else's");
    const QString mark(QChar(0xFEFF)); // not from a literal: decoding UTF-8 drops it too
    for (const QString& name : QStringList{mark + "note.txt", mark}) {
        const QString item = f.root.filePath(name);
        writeFile(item, name.toUtf8());
        const auto landing = PlatformTrash::moveToTrash(item);
        ASSERT_TRUE(landing) << qPrintable(landing.error().description());
        EXPECT_EQ(QFile::encodeName(*landing), QFile::encodeName(files + "/" + name));
        EXPECT_EQ(readFile(*landing), name.toUtf8());
    }
    EXPECT_EQ(readFile(files + "/note.txt"), QByteArray("someone else's"));
}

TEST(PlatformTrash, TheRecordIsTheFreedesktopOne)
{
    TrashFixture f;
    const QString item = f.root.filePath("50% off #1");
    writeFile(item);
    const auto landing = PlatformTrash::moveToTrash(item);
    ASSERT_TRUE(landing);
    const QList<QByteArray> lines = readFile(f.data + "/Trash/info/50% off #1.trashinfo").split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("[Trash Info]"));
    EXPECT_EQ(lines[1], "Path=" + QFile::encodeName(QDir(f.root.path()).absolutePath()).toPercentEncoding("/")
                            + "/50%25%20off%20%231");
    EXPECT_TRUE(QRegularExpression("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromLatin1(lines[2]))
                    .hasMatch())
        << lines[2].constData();
    // Nothing of the move's own is left in info/.
    EXPECT_EQ(QDir(f.data + "/Trash/info").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST(PlatformTrash, MissingItemsRelativePathsAndSymbolicLinks)
{
    TrashFixture f;
    writeFile(f.work + "/here.txt");
    QDir().mkpath(f.root.filePath("elsewhere/inner"));
    ASSERT_TRUE(QFile::link(f.root.filePath("elsewhere/inner"), f.work + "/link"));
    // "work/link/../here.txt" reads as work/here.txt, but the kernel would
    // take elsewhere/here.txt.
    writeFile(f.root.filePath("elsewhere/here.txt"));
    for (const QString& unclear : QStringList{"here.txt", "./here.txt", " " + f.work + "/here.txt",
                                   f.work + "/link/../here.txt", f.work + "/./here.txt"})
        EXPECT_EQ(PlatformTrash::moveToTrash(unclear).error().kind, MoveKind::UnclearPath) << qPrintable(unclear);
    EXPECT_TRUE(QFileInfo::exists(f.work + "/here.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.root.filePath("elsewhere/here.txt")));

    const auto missing = PlatformTrash::moveToTrash(f.root.filePath("nothing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, MoveKind::Missing);
    EXPECT_EQ(missing.error().description(),
              QStringLiteral("“nothing” couldn’t be moved to the Trash because it no longer exists."));

    // A link goes to the Trash itself; what it points at stays.
    const QString target = f.root.filePath("target");
    writeFile(target, "target");
    ASSERT_TRUE(QFile::link(target, f.root.filePath("link")));
    const auto landing = PlatformTrash::moveToTrash(f.root.filePath("link"));
    ASSERT_TRUE(landing);
    EXPECT_TRUE(QFileInfo(*landing).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("target"));
}


TEST(PlatformTrash, MountPointsAndFoldersHoldingThemAreRefused)
{
    TrashFixture f;
    const QString r = f.root.path();
    for (const char* folder : {"mnt", "holder/inner", "a/x/sub", "b"})
        QDir().mkpath(r + "/" + QString::fromUtf8(folder));
    writeFile(r + "/holder/keep");
    writeFile(r + "/a/x/keep");
    const QByteArray report = MountNamespace::inChild(
        [&] {
            // b shows a's folder through a bind mount; a/x/sub then gets a
            // file system of its own, which b/x holds as well.
            return MountNamespace::tmpfs(r + "/mnt") && MountNamespace::tmpfs(r + "/holder/inner") && MountNamespace::bind(r + "/a", r + "/b")
                && MountNamespace::tmpfs(r + "/a/x/sub");
        },
        [&]() -> QByteArray {
            return expectKind(r + "/mnt", MoveKind::MountPoint) + expectKind(r + "/holder", MoveKind::HoldsMountPoint)
                + expectKind(r + "/b", MoveKind::MountPoint) + expectKind(r + "/b/x", MoveKind::HoldsMountPoint)
                + expectKind(r + "/a/x", MoveKind::HoldsMountPoint) + expectKind(r + "/a", MoveKind::HoldsMountPoint);
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
    EXPECT_TRUE(QFileInfo::exists(r + "/holder/keep"));
    EXPECT_TRUE(QFileInfo::exists(r + "/a/x/keep"));
}

TEST(PlatformTrash, ItemsOnOtherMountsGoToTheirVolumesOwnTrashOrStay)
{
    TrashFixture f;
    const QString r = f.root.path();
    for (const char* folder : {"usb", "view-src", "view", "bad", "elsewhere"})
        QDir().mkpath(r + "/" + QString::fromUtf8(folder));
    writeFile(r + "/view-src/file", "bound");
    const QByteArray report = MountNamespace::inChild(
        [&] { return MountNamespace::tmpfs(r + "/usb") && MountNamespace::bind(r + "/view-src", r + "/view") && MountNamespace::tmpfs(r + "/bad"); },
        [&] {
            QByteArray problems;
            const QString trash = "/.Trash-" + QString::number(::geteuid());
            writeFile(r + "/usb/doc", "on the stick");
            writeFile(r + "/bad/file", "stays");
            if (!QFile::link(r + "/elsewhere", r + "/bad" + trash))
                return QByteArray("could not plant the link; ");
            // A view (a bind mount of a folder) is no volume: no Trash is
            // made at its top, which is a folder of another file system.
            problems += expectKind(r + "/view/file", MoveKind::NoSafeTrash);
            if (QFileInfo::exists(r + "/view-src" + trash))
                problems += "made a Trash in the view's folder; ";
            const QString usb = r + "/usb";
            const auto landing = PlatformTrash::moveToTrash(usb + "/doc");
            if (!landing) {
                problems += "refused the stick's item: " + landing.error().description().toUtf8() + "; ";
            } else {
                if (*landing != usb + trash + "/files/doc")
                    problems += "landed at " + landing->toUtf8() + "; ";
                const QByteArray record = readFile(usb + trash + "/info/doc.trashinfo");
                if (!record.contains(QByteArray("\nPath=doc\n")))
                    problems += "record " + record + "; ";
                struct stat st {};
                if (::lstat(QFile::encodeName(usb + trash).constData(), &st) != 0 || (st.st_mode & 07777) != 0700)
                    problems += "the volume's Trash is not private; ";
            }
            // A volume Trash that is a link is never used, nor copied to.
            problems += expectKind(r + "/bad/file", MoveKind::NoSafeTrash);
            if (readFile(r + "/bad/file") != "stays")
                problems += "moved the item on the volume whose Trash is a link; ";
            if (!QDir(r + "/elsewhere").isEmpty())
                problems += "wrote through the link; ";
            if (!QDir(f.data + "/Trash/files").isEmpty())
                problems += "copied into the home Trash; ";
            return problems;
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
    EXPECT_EQ(readFile(r + "/view-src/file"), QByteArray("bound"));
}

} // namespace
