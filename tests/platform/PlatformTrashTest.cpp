#include "platform/PlatformTrash.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

namespace {

using TestEnvironment::ScopedEnv;
using Kind = PlatformTrash::MoveError::Kind;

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
// own so that anything landing under ./files would be seen.
struct TrashFixture {
    QTemporaryDir root;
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

TEST(PlatformTrash, ALandingOutsideTheTrashIsPutBackAndFails)
{
    TrashFixture f;
    const QString item = f.root.filePath("victim");
    writeFile(item, "keep me");
    // What the system call does when the data folder is missing: the item
    // goes to ./files under the current folder and success is reported.
    const PlatformTrash::Mover faulty = [](const QString& path, QString* landing) {
        QDir().mkpath("files");
        *landing = "./files/" + QFileInfo(path).fileName();
        return QFile::rename(path, *landing);
    };
    const auto result = PlatformTrash::moveToTrash(item, faulty);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::StrayLanding);
    EXPECT_EQ(readFile(item), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(f.work + "/files/victim"));

    // An absolute landing outside every Trash folder fails the same way.
    const QString elsewhere = f.root.filePath("elsewhere");
    const PlatformTrash::Mover astray = [&](const QString& path, QString* landing) {
        *landing = elsewhere;
        return QFile::rename(path, elsewhere);
    };
    EXPECT_EQ(PlatformTrash::moveToTrash(item, astray).error().kind, Kind::StrayLanding);
    EXPECT_EQ(readFile(item), QByteArray("keep me"));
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
    EXPECT_EQ(result.error().kind, Kind::CannotPrepare);
    EXPECT_TRUE(QFileInfo::exists(item));
    EXPECT_FALSE(QFileInfo::exists(f.work + "/files"));
}

TEST(PlatformTrash, AnItemSwappedDuringTheMoveIsPutBack)
{
    TrashFixture f;
    const QString item = f.root.filePath("item");
    writeFile(item, "original");
    // Between the check and the move, another item takes the path.
    const PlatformTrash::Mover swapping = [&](const QString& path, QString* landing) {
        QFile::rename(path, f.root.filePath("item-moved-away"));
        writeFile(path, "intruder");
        return QFile::moveToTrash(path, landing);
    };
    const auto result = PlatformTrash::moveToTrash(item, swapping);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::ChangedDuringMove);
    EXPECT_EQ(readFile(item), QByteArray("intruder"));
    EXPECT_TRUE(QDir(f.data + "/Trash/files").isEmpty());
    EXPECT_TRUE(QDir(f.data + "/Trash/info").isEmpty());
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
        EXPECT_EQ(PlatformTrash::moveToTrash(unclear).error().kind, Kind::UnclearPath) << qPrintable(unclear);
    EXPECT_TRUE(QFileInfo::exists(f.work + "/here.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.root.filePath("elsewhere/here.txt")));

    const auto missing = PlatformTrash::moveToTrash(f.root.filePath("nothing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::Missing);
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

} // namespace
