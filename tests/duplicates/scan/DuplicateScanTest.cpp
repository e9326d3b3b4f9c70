#include "duplicates/scan/DuplicateScan.h"

#include "platform/FileStorageTraits.h"
#include "system/protection/SpaceMapProtection.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using namespace DuplicateScan;
using Reason = DuplicateSkipReason;

constexpr qint64 MiB = 1 << 20;

// Bytes of a given length drawn from a seed: equal seeds and lengths give
// equal contents.
QByteArray bytes(qint64 length, int seed)
{
    QByteArray data(length, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qint64 i = 0; i < length; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = char(x >> 24);
    }
    return data;
}

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// A tree in the test's home (where the path rules let a walk in), gone with the test.
class DuplicateScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(TestEnvironment::home()).mkpath(QStringLiteral("Scans"));
        m_dir.emplace(TestEnvironment::home() + QStringLiteral("/Scans/tree-XXXXXX"));
        ASSERT_TRUE(m_dir->isValid());
        root = m_dir->path();
        FileStorageTraits::resetForTesting();
        Testing::setBeforeRead(nullptr);
    }
    void TearDown() override
    {
        FileStorageTraits::resetForTesting();
        Testing::setBeforeRead(nullptr);
    }

    Request request(QStringList roots = {}) const
    {
        Request r;
        r.roots = roots.isEmpty() ? QStringList{root} : roots;
        r.home = TestEnvironment::home();
        r.gate = Gate::test(root);
        r.concurrency = 2;
        return r;
    }

    Report scanned(const Request& r, std::stop_token stop = {}) const
    {
        auto answer = scan(r, stop);
        EXPECT_TRUE(answer.hasValue());
        return answer ? *answer : Report{};
    }

    Candidate candidate(const QString& path) const
    {
        const std::optional<Listed> listed = status(path);
        EXPECT_TRUE(listed.has_value()) << path.toStdString();
        return {path, listed ? listed->size : 0, listed ? listed->modified : 0,
                listed ? listed->device : 0, listed ? listed->inode : 0};
    }

    QString p(const char* relative) const { return root + QLatin1Char('/') + QString::fromUtf8(relative); }

    std::optional<TestEnvironment::ThrowawayFolder> m_dir;
    QString root;
};

QStringList pathsOf(const DuplicateGroup& group)
{
    QStringList paths;
    for (const DuplicateFile& file : group.members)
        paths << file.path.text();
    return paths;
}

QList<Reason> reasonsFor(const Report& report, const QString& path)
{
    QList<Reason> reasons;
    for (const DuplicateSkip& skip : report.skips)
        if (skip.path == path)
            reasons << skip.reason;
    return reasons;
}

TEST(DuplicateScanGateTest, EnforcementAndSpellings)
{
    // Under unit tests the production gate refuses, even with nothing to check.
    EXPECT_EQ(enforce(Gate::production(), {}).error(), (Failure{Failure::Kind::refusedInTests, {}}));
    const Gate fixture = Gate::test(QStringLiteral("/tmp/fixture"));
    EXPECT_TRUE(enforce(fixture, {QStringLiteral("/tmp/fixture"), QStringLiteral("/private/tmp/fixture/Downloads")}));
    EXPECT_TRUE(enforce(Gate::test(QStringLiteral("/private/tmp/fixture")), {QStringLiteral("/tmp/fixture/a")}));
    EXPECT_EQ(enforce(fixture, {QStringLiteral("/tmp/fixture/a"), QStringLiteral("/tmp/fixtures"),
                                QStringLiteral("/etc")})
                  .error(),
              (Failure{Failure::Kind::rootOutsideFixture, QStringLiteral("/tmp/fixtures")}));
    EXPECT_EQ(baseSpellings(QStringLiteral("/TMP/x")), (QStringList{"/tmp/x", "/private/tmp/x"}));
    EXPECT_EQ(baseSpellings(QStringLiteral("/private/tmp/x")), (QStringList{"/private/tmp/x", "/tmp/x"}));
    EXPECT_EQ(baseSpellings(QStringLiteral("/home/a/../b/")), QStringList{"/home/b"});
    EXPECT_EQ(Gate::test("/a"), Gate::test("/a"));
    EXPECT_NE(Gate::test("/a"), Gate::production());
}

TEST(DuplicateScanGateTest, SystemPrefixesPackagesAndOwnedFolders)
{
    const struct {
        const char* path;
        bool system;
    } cases[] = {
        {"/usr/local/x", true},   {"/System/Volumes/Data/Library/x", true}, {"/private/tmp/fixture", true},
        {"/opt", true},           {"/Library", true},                      {"/usrx/a", false},
        {"/home/ann/usr", false}, {"/System/Volumes/Data/Users/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSystemRoot(QString::fromUtf8(c.path), false), c.system) << c.path;
    EXPECT_FALSE(isSystemRoot(QStringLiteral("/usr/local/x"), true));

    EXPECT_TRUE(package(QStringLiteral("/h/Old.photoslibrary")));
    EXPECT_TRUE(package(QStringLiteral("/h/Tool.APP")));
    EXPECT_FALSE(package(QStringLiteral("/h/.app")));
    EXPECT_FALSE(package(QStringLiteral("/h/notes.txt")));

    const QStringList owned = ownedRoots(QStringLiteral("/home/ann"));
    EXPECT_TRUE(owns(QStringLiteral("/home/ann/Library/Caches/app.larkspan.Larkspan/x"), owned));
    EXPECT_TRUE(owns(QStringLiteral("/home/ann/Library/Application Support/APP.LARKSPAN.LARKSPAN"), owned));
    EXPECT_FALSE(owns(QStringLiteral("/home/ann/Library/Caches/app.larkspan.Larkspan2"), owned));
}

TEST_F(DuplicateScanTest, RefusalsBeforeAnyWalk)
{
    Request none = request();
    none.roots.clear();
    const Report empty = scanned(none);
    EXPECT_EQ(empty, Report{});

    // A second root that is not local fails the whole scan; nothing is walked.
    put(p("a/one"), bytes(MiB, 1));
    put(p("a/two"), bytes(MiB, 1));
    Request network = request({p("a"), p("b")});
    QStringList asked;
    network.volumes.isLocal = [&](const QString& path) {
        asked << path;
        return path != p("b");
    };
    EXPECT_EQ(scan(network).error(), (Failure{Failure::Kind::networkVolume, p("b")}));
    EXPECT_EQ(asked, (QStringList{p("a"), p("b")}));

    // The real probe: a root that does not exist is not local.
    EXPECT_TRUE(mountedLocal(root));
    EXPECT_FALSE(mountedLocal(p("missing")));
    EXPECT_EQ(scan(request({p("missing")})).error(), (Failure{Failure::Kind::networkVolume, p("missing")}));

    EXPECT_EQ(scan(request({QStringLiteral("/etc")})).error(),
              (Failure{Failure::Kind::rootOutsideFixture, QStringLiteral("/etc")}));

    std::stop_source stopped;
    stopped.request_stop();
    const Report cancelled = scanned(request(), stopped.get_token());
    EXPECT_TRUE(cancelled.partial);
    EXPECT_EQ(cancelled.listed, 0);
    EXPECT_TRUE(cancelled.skips.isEmpty());
}

// The walk's rules on one real tree: links, pipes, packages, sizes at the
// minimum, the program's own folder, names that are not UTF-8.
TEST_F(DuplicateScanTest, WalkRulesOnARealTree)
{
    put(p("Docs/report.pdf"), bytes(2 * MiB, 7));
    put(p("Desk/report copy.pdf"), bytes(2 * MiB, 7));
    put(p("Desk/deep/er/report (2).pdf"), bytes(2 * MiB, 7));
    put(p("Docs/exact"), bytes(MiB, 9));
    put(p("Desk/exact"), bytes(MiB, 9));
    put(p("Docs/short"), bytes(MiB - 1, 10));
    put(p("Desk/short"), bytes(MiB - 1, 10));
    put(p("Docs/big"), bytes(5 * MiB, 11));
    ASSERT_EQ(::link(QFile::encodeName(p("Docs/big")), QFile::encodeName(p("Desk/big link"))), 0);
    put(p("Old.photoslibrary/inside"), bytes(2 * MiB, 7));
    put(p("Tool.APP/Contents/binary"), bytes(2 * MiB, 7));
    ASSERT_TRUE(QFile::link(p("Docs/report.pdf"), p("Desk/shortcut.pdf")));
    ASSERT_TRUE(QFile::link(p("Docs"), p("Docs link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(p("Docs/pipe")).constData(), 0600), 0);
    put(p("Library/Caches/app.larkspan.Larkspan/cached"), bytes(2 * MiB, 7));
    const QByteArray odd = QFile::encodeName(root) + "/Docs/caf\xe9.pdf";
    {
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray content = bytes(2 * MiB, 7);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    // The owned folder's rule is about the home; this tree's home is the root.
    Request r = request();
    r.home = root;

    const Report report = scanned(r);
    ASSERT_EQ(report.groups.size(), 2);
    EXPECT_EQ(pathsOf(report.groups[0]),
              (QStringList{p("Desk/deep/er/report (2).pdf"), p("Desk/report copy.pdf"), p("Docs/report.pdf")}));
    EXPECT_EQ(report.groups[0].byteSize, 2 * MiB);
    EXPECT_EQ(report.groups[0].members[0].contentHash, report.groups[0].id);
    EXPECT_EQ(pathsOf(report.groups[1]), (QStringList{p("Desk/exact"), p("Docs/exact")}));
    EXPECT_FALSE(report.partial);
    // Three copies, two at the minimum, one of the two big links.
    EXPECT_EQ(report.listed, 6);

    EXPECT_EQ(reasonsFor(report, p("Desk/shortcut.pdf")), QList<Reason>{Reason::symlink});
    EXPECT_EQ(reasonsFor(report, p("Docs link")), QList<Reason>{Reason::symlink});
    EXPECT_EQ(reasonsFor(report, p("Old.photoslibrary")), QList<Reason>{Reason::package});
    EXPECT_EQ(reasonsFor(report, p("Tool.APP")), QList<Reason>{Reason::package});
    EXPECT_EQ(reasonsFor(report, p("Library/Caches/app.larkspan.Larkspan")), QList<Reason>{Reason::protected_});
    EXPECT_EQ(reasonsFor(report, p("Docs/caf\xef\xbf\xbd.pdf")), QList<Reason>{Reason::unreadable});
    const int hardLinks = int(reasonsFor(report, p("Docs/big")).size() + reasonsFor(report, p("Desk/big link")).size());
    EXPECT_EQ(hardLinks, 1);
    EXPECT_EQ(report.skips.size(), 7) << "the pipe and the small files go without a skip";

    // With a larger minimum the linked file is no candidate but its second link still counts.
    r.minimum = DuplicateMinimum::tenMegabytes;
    const Report large = scanned(r);
    EXPECT_TRUE(large.groups.isEmpty());
    EXPECT_EQ(large.listed, 0);
    EXPECT_EQ(std::count_if(large.skips.begin(), large.skips.end(),
                            [](const DuplicateSkip& s) { return s.reason == Reason::hardLink; }),
              1);
}

// Folders are listed on several threads: which link of a file is taken, and
// the order of the skips, must not depend on which folder was listed first.
TEST_F(DuplicateScanTest, ManyFoldersGiveTheSameReportEveryScan)
{
    for (int folder = 0; folder < 12; ++folder) {
        for (int copy = 0; copy < 3; ++copy)
            put(p("many/%1/sub/copy-%2").arg(folder).arg(copy), bytes(MiB + folder, 60 + folder));
        put(p("many/%1/small").arg(folder), bytes(10, folder));
    }
    put(p("many/linked"), bytes(MiB + 99, 99));
    for (int folder = 0; folder < 12; ++folder)
        ASSERT_EQ(::link(QFile::encodeName(p("many/linked")),
                         QFile::encodeName(p("many/%1/link").arg(folder))), 0);
    // A name that is not UTF-8 is skipped, in its place among the skips.
    const QByteArray unnamed = QFile::encodeName(p("many/5/sub")) + "/\xC3(";
    const int fd = ::open(unnamed.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const Report first = scanned(request());
    EXPECT_FALSE(first.partial);
    EXPECT_EQ(first.groups.size(), 12);
    EXPECT_EQ(first.listed, 12 * 3 + 1);
    // One of the 13 links is taken, the other 12 skipped as links.
    EXPECT_EQ(std::count_if(first.skips.begin(), first.skips.end(),
                            [](const DuplicateSkip& s) { return s.reason == Reason::hardLink; }),
              12);
    EXPECT_EQ(std::count_if(first.skips.begin(), first.skips.end(),
                            [](const DuplicateSkip& s) { return s.reason == Reason::unreadable; }),
              1);
    for (int again = 0; again < 4; ++again)
        EXPECT_EQ(scanned(request()), first) << "scan " << again + 2;
    // The temporary folder cannot remove a name that is not UTF-8.
    EXPECT_EQ(::unlink(unnamed.constData()), 0);
}

// A copy's path is held as its folder's bytes and its name's: names with a
// line feed, composed and decomposed accents, and a folder named with a line
// feed come back byte for byte, and are read again by those bytes.
TEST_F(DuplicateScanTest, NamesComeBackByteForByte)
{
    const QStringList names{p("n/line\nfeed"), p("n/caf\u00e9"), p("n/cafe\u0301"), p("n/fol\nder/inner"),
                            p("n/fol\nder/\u00e9\u00e9\n")};
    for (const QString& name : names)
        put(name, bytes(MiB, 70));
    const Report report = scanned(request({p("n")}));
    ASSERT_EQ(report.groups.size(), 1);
    const DuplicateGroup& group = report.groups[0];
    ASSERT_EQ(group.members.size(), names.size());
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C).toUtf8() < b.normalized(QString::NormalizationForm_C).toUtf8();
    });
    for (qsizetype i = 0; i < group.members.size(); ++i) {
        const DuplicateFile& member = group.members[i];
        EXPECT_EQ(member.path.text(), expected[i]);
        EXPECT_EQ(member.path, expected[i]);
        EXPECT_EQ(member.path.native(), expected[i].toUtf8());
        EXPECT_EQ(member.path, DuplicatePath(expected[i])) << "the same path, held another way";
        EXPECT_EQ(*reverify(member, Gate::test(root)), DuplicateReverify::unchanged()) << expected[i].toStdString();
    }
    EXPECT_FALSE(group.members[0].path == group.members[1].path);
}

// A file, or a folder, put in the place of what the walk took is not read:
// the copies a group records are the files the walk saw.
TEST_F(DuplicateScanTest, WhatIsReplacedAfterTheWalkIsNotRead)
{
    for (const bool wholeFolder : {false, true}) {
        const QString base = p(wholeFolder ? "folder" : "file");
        for (const char* name : {"/a/1", "/a/2", "/b/1", "/b/2"})
            put(base + QString::fromLatin1(name), bytes(MiB, 80));
        // Hashed one file at a time, folder by folder: when the first is read,
        // the other folder's files are replaced by others of the same bytes.
        QString replaced;
        Testing::setBeforeRead([&](const QByteArray& path, bool) {
            if (!replaced.isEmpty())
                return;
            const QString other = QString::fromUtf8(path).startsWith(base + QStringLiteral("/a/")) ? base + QStringLiteral("/b")
                                                                                                   : base + QStringLiteral("/a");
            replaced = other;
            if (wholeFolder) {
                ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(base + QStringLiteral("/old")).constData()), 0);
                put(other + QStringLiteral("/1"), bytes(MiB, 80));
                put(other + QStringLiteral("/2"), bytes(MiB, 80));
            } else {
                put(base + QStringLiteral("/new"), bytes(MiB, 80));
                ASSERT_EQ(::rename(QFile::encodeName(base + QStringLiteral("/new")).constData(),
                                   QFile::encodeName(other + QStringLiteral("/1")).constData()),
                          0);
            }
        });
        Request one = request({base});
        one.concurrency = 1;
        const Report report = scanned(one);
        Testing::setBeforeRead(nullptr);
        ASSERT_FALSE(replaced.isEmpty());
        const QString kept = replaced.endsWith(QLatin1Char('a')) ? base + QStringLiteral("/b") : base + QStringLiteral("/a");
        ASSERT_EQ(report.groups.size(), 1) << wholeFolder;
        QStringList grouped = pathsOf(report.groups[0]);
        QStringList expected{kept + QStringLiteral("/1"), kept + QStringLiteral("/2")};
        if (!wholeFolder)
            expected << replaced + QStringLiteral("/2");
        grouped.sort();
        expected.sort();
        EXPECT_EQ(grouped, expected) << wholeFolder;
        QList<DuplicateSkip> skipped{{replaced + QStringLiteral("/1"), Reason::unreadable}};
        if (wholeFolder)
            skipped << DuplicateSkip{replaced + QStringLiteral("/2"), Reason::unreadable};
        EXPECT_EQ(report.skips.size(), skipped.size()) << wholeFolder;
        for (const DuplicateSkip& skip : skipped)
            EXPECT_TRUE(report.skips.contains(skip)) << skip.path.toStdString();
    }
}

TEST_F(DuplicateScanTest, RootsThatAreLinksFilesOrOverlap)
{
    put(p("Docs/a"), bytes(MiB, 3));
    put(p("Docs/sub/b"), bytes(MiB, 3));
    ASSERT_TRUE(QFile::link(p("Docs"), p("Docs link")));

    const Report linked = scanned(request({p("Docs link")}));
    EXPECT_EQ(linked.skips, (QList<DuplicateSkip>{{p("Docs link"), Reason::symlink}}));
    EXPECT_EQ(linked.listed, 0);

    // Overlapping roots, and a root reached through a linked parent: each
    // file is taken once, so no file forms a group of itself.
    const Report overlapping = scanned(request({p("Docs/sub"), p("Docs"), p("Docs link/sub"), p("Docs/a")}));
    ASSERT_EQ(overlapping.groups.size(), 1);
    EXPECT_EQ(pathsOf(overlapping.groups[0]), (QStringList{p("Docs/a"), p("Docs/sub/b")}));
    EXPECT_EQ(overlapping.listed, 2);
    EXPECT_TRUE(overlapping.skips.isEmpty());
}

// A folder bound inside the root is another mount (its mount point is
// skipped, not entered), and a root that is a view of another root's folder
// adds nothing a second time.
TEST_F(DuplicateScanTest, BindMountsInAChildOfItsOwn)
{
    put(p("Docs/a"), bytes(MiB, 4));
    put(p("Elsewhere/b"), bytes(MiB, 4));
    put(p("Elsewhere/c"), bytes(MiB, 4));
    QDir().mkpath(p("Docs/mounted"));
    QDir().mkpath(p("View"));
    const QByteArray report = MountNamespace::inChild(
        [&] {
            return MountNamespace::bind(p("Elsewhere"), p("Docs/mounted")) && MountNamespace::bind(p("Docs"), p("View"));
        },
        [&]() -> QByteArray {
            const Report inside = scanned(request({p("Docs")}));
            if (inside.skips != QList<DuplicateSkip>{{p("Docs/mounted"), Reason::otherVolume}} || inside.listed != 1)
                return "the bound folder was entered";
            const Report both = scanned(request({p("Docs"), p("View")}));
            if (!both.groups.isEmpty() || both.listed != 1)
                return "a file seen through a view became a copy of itself";
            return {};
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
}

// A home in a system folder (here the temporary one, as image-based systems
// keep homes below "/var"): its own files are offered, but never its Trash
// (items or records), nor the home beside it that differs only in case.
TEST_F(DuplicateScanTest, AHomeInsideASystemFolderKeepsItsTrashAndItsNeighbours)
{
    const QString home = p("home");
    put(home + "/Projects/a.bin", bytes(MiB, 6));
    put(home + "/Backup/a copy.bin", bytes(MiB, 6));
    put(home + "/.local/share/Trash/files/a.bin", bytes(MiB, 6));
    put(home + "/.local/share/Trash/info/a.bin.trashinfo", bytes(MiB, 6));
    put(p("Home/Projects/a.bin"), bytes(MiB, 6));
    TestEnvironment::ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
    Request r = request();
    r.home = home;
    const Report report = scanned(r);
    ASSERT_EQ(report.groups.size(), 1);
    EXPECT_EQ(pathsOf(report.groups[0]), (QStringList{home + "/Backup/a copy.bin", home + "/Projects/a.bin"}));
    EXPECT_EQ(report.listed, 2);
}

// The host's system folders on volumes of their own are still system
// folders: nothing on them is offered, as no move may take it.
TEST_F(DuplicateScanTest, SystemFoldersOnVolumesOfTheirOwnAreNotWalked)
{
    QStringList folders;
    for (const char* folder : {"/srv", "/opt", "/var", "/boot/efi"})
        if (QFileInfo(QString::fromLatin1(folder)).isDir())
            folders << QString::fromLatin1(folder);
    if (folders.isEmpty())
        GTEST_SKIP() << "no system folder to mount on";
    const QByteArray report = MountNamespace::inChild(
        [&] {
            for (const QString& folder : folders)
                if (!MountNamespace::tmpfs(folder))
                    return false;
            return true;
        },
        [&]() -> QByteArray {
            QByteArray problems;
            for (const QString& folder : folders) {
                for (const char* name : {"/data/a.bin", "/data/b.bin"}) {
                    QDir().mkpath(folder + "/data");
                    QFile file(folder + QString::fromLatin1(name));
                    if (!file.open(QIODevice::WriteOnly) || file.write(bytes(4096, 7)) != 4096)
                        return "cannot write in " + folder.toUtf8();
                }
                if (SpaceMapProtection::refusal(folder + "/data/a.bin", "/", TestEnvironment::home(), std::nullopt, {},
                                                std::nullopt, false)
                    != SpaceMapRule::systemLocation)
                    problems += "the rules let " + folder.toUtf8() + " go; ";
                Request r = request({folder});
                r.gate = Gate::test(folder);
                r.minimumBytesOverride = 1;
                const Report scan = scanned(r);
                if (!scan.groups.isEmpty() || scan.listed != 0)
                    problems += "offered copies on " + folder.toUtf8() + "; ";
            }
            return problems;
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
}

TEST_F(DuplicateScanTest, ProbeAnswersAndUnreadablePlaces)
{
    put(p("cloud/placeholder"), bytes(MiB, 5));
    put(p("cloud/dataless"), bytes(MiB, 5));
    put(p("cloud/kept"), bytes(MiB, 5));
    QDir().mkpath(p("Bundle.custom/inner"));
    FileStorageTraits::setForTesting({
        .dataless = [&](const QString& path) { return path == p("cloud/dataless"); },
        .notDownloaded = [&](const QString& path) { return path == p("cloud/placeholder"); },
        .package = [&](const QString& path) { return path == p("Bundle.custom"); },
    });
    // A path longer than the kernel takes is skipped, never shortened into another.
    QString deep = p("deep");
    while (deep.size() < 4200)
        deep += QStringLiteral("/") + QString(200, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(p("deep")));
    {
        // Made one step at a time from inside, as the kernel takes only short paths.
        const int top = ::open(QFile::encodeName(p("deep")).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(top, 0);
        int fd = top;
        const QByteArray step(200, 'd');
        for (int i = 0; i < 21; ++i) {
            ASSERT_EQ(::mkdirat(fd, step.constData(), 0755), 0);
            const int next = ::openat(fd, step.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            ASSERT_GE(fd, 0);
        }
        ::close(fd);
    }

    const Report report = scanned(request());
    EXPECT_EQ(reasonsFor(report, p("cloud/placeholder")), QList<Reason>{Reason::dataless});
    EXPECT_EQ(reasonsFor(report, p("cloud/dataless")), QList<Reason>{Reason::dataless});
    EXPECT_EQ(reasonsFor(report, p("Bundle.custom")), QList<Reason>{Reason::package});
    const auto longSkip = std::find_if(report.skips.begin(), report.skips.end(), [](const DuplicateSkip& s) {
        return s.reason == Reason::unreadable && s.path.toUtf8().size() >= PATH_MAX;
    });
    EXPECT_NE(longSkip, report.skips.end());
    EXPECT_EQ(report.listed, 1);
}

TEST_F(DuplicateScanTest, GroupingStagesOnRealFiles)
{
    // Same head and tail, other middle: one quick bucket, two full digests.
    QByteArray middle = bytes(300 * 1024, 20);
    put(p("g/mid-a"), middle);
    middle[150 * 1024] = char(middle[150 * 1024] ^ 1);
    put(p("g/mid-b"), middle);
    // Exactly the quick threshold: read whole, its quick digest is its full one.
    put(p("g/t1"), bytes(131072, 21));
    put(p("g/t2"), bytes(131072, 21));
    // Three copies and an impostor of the same size.
    put(p("g/three-1"), bytes(3 * MiB, 22));
    put(p("g/three-2"), bytes(3 * MiB, 22));
    put(p("g/three-3"), bytes(3 * MiB, 22));
    put(p("g/three-x"), bytes(3 * MiB, 23));
    // Two of a larger size, reclaiming less than the three.
    put(p("g/two-1"), bytes(4 * MiB, 24));
    put(p("g/two-2"), bytes(4 * MiB, 24));
    // Sizes nobody shares are never opened.
    put(p("g/alone"), bytes(MiB + 5, 25));

    std::vector<Candidate> candidates;
    for (const QString& name : QDir(p("g")).entryList(QDir::Files))
        candidates.push_back(candidate(p("g/") + name));
    // One that vanished since the walk and one that became a pipe.
    candidates.push_back({p("g/gone"), 4 * MiB, 0, 0, 0});
    ASSERT_EQ(::mkfifo(QFile::encodeName(p("g/pipe")).constData(), 0600), 0);
    candidates.push_back({p("g/pipe"), 131072, 0, 0, 0});

    std::atomic<int> opened{0};
    QStringList read;
    std::mutex lock;
    Testing::setBeforeRead([&](const QByteArray& path, bool) {
        std::lock_guard guard(lock);
        if (!read.contains(QString::fromUtf8(path)))
            read << QString::fromUtf8(path);
        ++opened;
    });
    QList<DuplicateSkip> skips;
    const HashedGroups hashed = group(candidates, 3, std::nullopt, DuplicateUnknownCloneProbe{}, skips);
    Testing::setBeforeRead(nullptr);
    EXPECT_FALSE(hashed.partial);
    ASSERT_EQ(hashed.groups.size(), 3);
    EXPECT_EQ(pathsOf(hashed.groups[0]), (QStringList{p("g/three-1"), p("g/three-2"), p("g/three-3")}));
    EXPECT_EQ(pathsOf(hashed.groups[1]), (QStringList{p("g/two-1"), p("g/two-2")}));
    EXPECT_EQ(pathsOf(hashed.groups[2]), (QStringList{p("g/t1"), p("g/t2")}));
    EXPECT_EQ(skips, (QList<DuplicateSkip>{{p("g/pipe"), Reason::unreadable}, {p("g/gone"), Reason::unreadable}}))
        << "the order of the candidates; the impostor is in no group and not skipped";
    EXPECT_FALSE(read.contains(p("g/alone")));

    // A full-hash limit: 0 hashes nothing, 1 still hashes the first bucket whole.
    skips.clear();
    const HashedGroups none = group(candidates, 2, 0, DuplicateUnknownCloneProbe{}, skips);
    EXPECT_TRUE(none.groups.isEmpty());
    EXPECT_TRUE(none.partial);
    skips.clear();
    const HashedGroups first = group(candidates, 2, 1, DuplicateUnknownCloneProbe{}, skips);
    ASSERT_EQ(first.groups.size(), 0) << "the first bucket by path is mid-a and mid-b, which differ";
    EXPECT_TRUE(first.partial);
    skips.clear();
    const HashedGroups two = group(candidates, 2, 3, DuplicateUnknownCloneProbe{}, skips);
    ASSERT_EQ(two.groups.size(), 1);
    EXPECT_EQ(pathsOf(two.groups[0]), (QStringList{p("g/t1"), p("g/t2")}));

    // Equal reclaimable sizes come by digest.
    put(p("e/a1"), bytes(MiB, 30));
    put(p("e/a2"), bytes(MiB, 30));
    put(p("e/b1"), bytes(MiB, 31));
    put(p("e/b2"), bytes(MiB, 31));
    skips.clear();
    const HashedGroups equal = group({candidate(p("e/a1")), candidate(p("e/a2")), candidate(p("e/b1")),
                                      candidate(p("e/b2"))},
                                     2, std::nullopt, DuplicateUnknownCloneProbe{}, skips);
    ASSERT_EQ(equal.groups.size(), 2);
    EXPECT_LT(equal.groups[0].id, equal.groups[1].id);
}

// Stopped in the walk, the quick stage or the full stage, a scan answers
// what it has and leaves no file open; hashing never has more files open
// than its concurrency.
TEST_F(DuplicateScanTest, StopsAtEachStageAndBoundsOpenFiles)
{
    for (int i = 0; i < 6; ++i)
        for (int copy = 0; copy < 2; ++copy)
            put(p("s/%1/file-%2").arg(copy).arg(i), bytes(MiB + i, 40 + i));
    // Counted after a first scan: the mount table keeps a descriptor of its own once read.
    (void)scan(request());
    const int descriptors = openDescriptors();

    {
        std::stop_source source;
        int seen = 0;
        FileStorageTraits::setForTesting({.dataless = [&](const QString&) {
            if (++seen == 6)
                source.request_stop();
            return false;
        }});
        const Report walked = scanned(request(), source.get_token());
        FileStorageTraits::resetForTesting();
        EXPECT_TRUE(walked.partial);
        EXPECT_TRUE(walked.groups.isEmpty());
        EXPECT_GT(walked.listed, 0);
        EXPECT_LT(walked.listed, 12);
    }
    for (const bool quickStage : {true, false}) {
        std::stop_source source;
        std::atomic<int> reads{0};
        Testing::setBeforeRead([&](const QByteArray&, bool quick) {
            if (quick == quickStage && ++reads == 5)
                source.request_stop();
        });
        const Report stopped = scanned(request(), source.get_token());
        Testing::setBeforeRead(nullptr);
        EXPECT_TRUE(stopped.partial) << quickStage;
        EXPECT_EQ(stopped.listed, 12);
        if (quickStage) {
            EXPECT_TRUE(stopped.groups.isEmpty());
        }
        EXPECT_LT(stopped.groups.size(), 6) << quickStage;
        EXPECT_EQ(Testing::openNow(), 0);
        EXPECT_EQ(openDescriptors(), descriptors);
    }

    Testing::resetOpenCount();
    std::atomic<int> most{0};
    Testing::setBeforeRead([&](const QByteArray&, bool) {
        // Each read waits a little for another file to be open too, so the
        // threads overlap however slowly the machine starts them.
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
             Testing::openNow() < 2 && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int now = Testing::openNow(), seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
    });
    Request bounded = request();
    bounded.concurrency = 3;
    const Report whole = scanned(bounded);
    Testing::setBeforeRead(nullptr);
    EXPECT_EQ(whole.groups.size(), 6);
    EXPECT_FALSE(whole.partial);
    EXPECT_LE(Testing::peakOpen(), 3);
    EXPECT_GE(most.load(), 2) << "hashing ran in parallel";
    EXPECT_EQ(openDescriptors(), descriptors);
}

// A copy read again before it moves, by table; and a file swapped by another
// thread while it is being hashed.
TEST_F(DuplicateScanTest, ReverificationAndSwaps)
{
    put(p("r/a"), bytes(MiB, 50));
    put(p("r/b"), bytes(MiB, 50));
    // The replacement: same size and time as the copy, other bytes.
    put(p("spare/new"), bytes(MiB, 51));
    const QString a = p("r/a");
    struct stat original {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &original), 0);
    const auto setTime = [](const QString& path, struct timespec when) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    setTime(p("spare/new"), original.st_mtim);

    // Swapped by a second thread during its full read: the digest is of the
    // file that was opened, and the re-check sees another file.
    bool swapped = false;
    Testing::setBeforeRead([&](const QByteArray& path, bool quick) {
        if (!quick && path == a.toUtf8() && !swapped) {
            swapped = true;
            std::thread([&] { ::rename(QFile::encodeName(p("spare/new")), QFile::encodeName(a)); }).join();
        }
    });
    const Report report = scanned(request({p("r")}));
    Testing::setBeforeRead(nullptr);
    ASSERT_TRUE(swapped);
    ASSERT_EQ(report.groups.size(), 1);
    const DuplicateFile recordedA = report.groups[0].members[0];
    ASSERT_EQ(recordedA.path, a);
    EXPECT_EQ(*reverify(recordedA, Gate::test(root)), DuplicateReverify::changed(Reason::changedInode));

    const DuplicateFile recordedB = report.groups[0].members[1];
    const QString b = recordedB.path.text();
    EXPECT_EQ(*reverify(recordedB, Gate::test(root)), DuplicateReverify::unchanged());

    const struct {
        const char* what;
        std::function<void()> change;
        DuplicateReverify answer;
    } cases[] = {
        {"time", [&] { setTime(b, {1000000, 0}); }, DuplicateReverify::changed(Reason::changedModification)},
        {"same length, other bytes, old time",
         [&] {
             struct stat before {};
             ASSERT_EQ(::stat(QFile::encodeName(b).constData(), &before), 0);
             QFile file(b);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(MiB / 2);
             file.write("changed");
             file.close();
             setTime(b, before.st_mtim);
         },
         DuplicateReverify::changed(Reason::changedHash)},
        {"size", [&] { put(b, bytes(MiB + 1, 50)); }, DuplicateReverify::changed(Reason::changedSize)},
        {"a link", [&] { QFile::remove(b); QFile::link(a, b); }, DuplicateReverify::changed(Reason::symlink)},
        {"deleted", [&] { QFile::remove(b); }, DuplicateReverify::changed(Reason::unreadable)},
    };
    for (const auto& c : cases) {
        QFile::remove(b);
        put(b, bytes(MiB, 50));
        // The record as a scan would make it now.
        const std::optional<Listed> now = status(b);
        ASSERT_TRUE(now);
        const DuplicateFile fresh{b, now->size, now->modified, now->device, now->inode, recordedB.contentHash};
        EXPECT_EQ(*reverify(fresh, Gate::test(root)), DuplicateReverify::unchanged()) << c.what;
        c.change();
        EXPECT_EQ(*reverify(fresh, Gate::test(root)), c.answer) << c.what;
    }

    EXPECT_EQ(reverify(recordedB, Gate::test(p("r/elsewhere"))).error().kind, Failure::Kind::rootOutsideFixture);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(reverify(recordedB, Gate::test(root), stop.get_token()).error().kind, Failure::Kind::cancelled);
}

TEST_F(DuplicateScanTest, VolumePresenceOfAMissingCopy)
{
    put(p("v/here"), "x");
    const std::uint64_t device = status(p("v/here"))->device;
    DuplicateFile missing{p("v/gone/deeper/file"), 1, 0, device, 1, {}};
    EXPECT_EQ(volumePresence(missing), VolumePresence::sameDevice);
    // Recorded on a drive no longer there: the nearest folder is on another device.
    missing.device = device + 1;
    EXPECT_EQ(volumePresence(missing), VolumePresence::otherDevice);
    // A link on the way is passed over like a missing path.
    ASSERT_TRUE(QFile::link(p("nowhere"), p("v/link")));
    missing.path = p("v/link");
    EXPECT_EQ(volumePresence(missing), VolumePresence::otherDevice);
    missing.path = QStringLiteral("relative");
    EXPECT_EQ(volumePresence(missing), VolumePresence::undetermined);
}

} // namespace
