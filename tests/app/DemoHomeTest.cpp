// The demo home the scenarios start from: the template made once per run
// (DemoHomeTemplate, the CTest fixture the scenarios wait for) and the copy
// each test gets, which must be the home the generator makes, at the test's
// own path, in everything the scans read.
#include "support/DemoHome.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

namespace {

using TestEnvironment::s;

// Reads without touching the access time, which the copies take from the
// template.
QByteArray homeCopyBytes(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("<unreadable>");
    QFile file;
    QByteArray bytes = file.open(fd, QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    file.close();
    ::close(fd);
    return bytes;
}

bool homeCopySameBytes(const QString& one, const QString& other)
{
    const int a = ::open(QFile::encodeName(one).constData(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    const int b = ::open(QFile::encodeName(other).constData(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    QByteArray left(1 << 20, '\0');
    QByteArray right(1 << 20, '\0');
    for (qint64 offset = 0; same;) {
        const ssize_t got = ::pread(a, left.data(), size_t(left.size()), offset);
        const ssize_t gotOther = ::pread(b, right.data(), size_t(right.size()), offset);
        same = got == gotOther && got >= 0 && std::memcmp(left.constData(), right.constData(), size_t(got)) == 0;
        if (got <= 0)
            break;
        offset += got;
    }
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
}

struct stat homeCopyStat(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

QMap<QByteArray, QByteArray> homeCopyUserAttributes(const QString& path)
{
    QMap<QByteArray, QByteArray> attributes;
    const QByteArray name = QFile::encodeName(path);
    QByteArray names(4096, '\0');
    const ssize_t listed = llistxattr(name.constData(), names.data(), size_t(names.size()));
    if (listed <= 0)
        return attributes;
    names.truncate(listed);
    for (const QByteArray& attribute : names.split('\0')) {
        if (!attribute.startsWith("user."))
            continue;
        QByteArray value(4096, '\0');
        const ssize_t size = lgetxattr(name.constData(), attribute.constData(), value.data(), size_t(value.size()));
        value.truncate(qMax<ssize_t>(size, 0));
        attributes.insert(attribute, value);
    }
    return attributes;
}

// Every entry below a folder, relative, links not followed.
QStringList homeCopyEntries(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

// The names of each file with more than one, as groups of relative names.
QList<QStringList> homeCopyLinkGroups(const QString& root, const QStringList& entries)
{
    std::map<std::pair<dev_t, ino_t>, QStringList> byInode;
    for (const QString& entry : entries) {
        const struct stat status = homeCopyStat(root + QLatin1Char('/') + entry);
        if (S_ISREG(status.st_mode) && status.st_nlink > 1)
            byInode[{status.st_dev, status.st_ino}].append(entry);
    }
    QList<QStringList> groups;
    for (auto& [inode, names] : byInode) {
        names.sort();
        groups.append(names);
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

void homeCopyWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void homeCopyDate(const QString& path, qint64 secondsAgo, long nanoseconds)
{
    const time_t now = time(nullptr);
    const struct timespec times[2] = {{now - secondsAgo - 7, nanoseconds}, {now - secondsAgo, nanoseconds + 1}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

// Both homes, here, while nothing else runs: a test that made one itself
// would make it under its own wait and beside the run's load.
TEST(DemoHomeTemplate, BothAreMadeAfreshForTheRun)
{
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "standard");
        QString problem;
        ASSERT_TRUE(DemoHome::remakeTemplate(large, &problem)) << problem.toStdString();
        EXPECT_TRUE(QFileInfo::exists(DemoHome::templateHome(large) + s("/.larkspan-demo-home")));
        EXPECT_TRUE(QFileInfo::exists(DemoHome::templateHome(large) + s("/.local/bin/mo")));
    }
    EXPECT_TRUE(QFileInfo::exists(DemoHome::templateHome(true) + s("/.larkspan-demo-simctl.json")));
}

// A small tree of every kind the generator makes, copied: blocks allocated
// without bytes stay allocated, holes stay holes, written bytes are copied,
// links and their targets, user attributes, modes and times (nanoseconds
// included) are kept, and the home's path is rewritten in the files listed.
TEST(DemoHomeCopy, KeepsWhatTheScansRead)
{
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString from = folder.path() + s("/from");
    const QString to = folder.path() + s("/to");
    const auto at = [](const QString& root, const char* relative) -> QString { return root + QLatin1Char('/') + s(relative); };

    homeCopyWrite(at(from, "Movies/allocated.mov"), {});
    homeCopyWrite(at(from, "Movies/started.mov"), QByteArray(100'000, 'x'));
    homeCopyWrite(at(from, "Downloads/archive.zip"), {});
    homeCopyWrite(at(from, "Downloads/empty"), {});
    homeCopyWrite(at(from, "Documents/photo.jpg"), QByteArray(300'000, 'p'));
    homeCopyWrite(at(from, "bin/tool"), "#!/bin/sh\n");
    homeCopyWrite(at(from, "private/secret"), "kept");
    {
        // Allocated without writing (as fallocate makes the large files), a
        // file partly written and allocated beyond, and a sparse file with
        // bytes in its middle only.
        const int allocated = ::open(QFile::encodeName(at(from, "Movies/allocated.mov")).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(fallocate(allocated, 0, 0, 3'000'000), 0);
        ASSERT_EQ(fsetxattr(allocated, "user.xdg.origin.url", "https://example.org/a", 21, 0), 0);
        ::close(allocated);
        const int started = ::open(QFile::encodeName(at(from, "Movies/started.mov")).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(fallocate(started, 0, 0, 2'000'000), 0);
        ::close(started);
        const int sparse = ::open(QFile::encodeName(at(from, "Downloads/archive.zip")).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::ftruncate(sparse, 50'000'000), 0);
        ASSERT_EQ(::pwrite(sparse, "middle", 6, 20'000'000), 6);
        ::close(sparse);
    }
    ASSERT_EQ(::link(QFile::encodeName(at(from, "Documents/photo.jpg")).constData(),
                     QFile::encodeName(at(from, "Downloads/photo (link).jpg")).constData()),
              0);
    QDir().mkpath(at(from, "Desktop"));
    ASSERT_EQ(::symlink("../Documents/photo.jpg", QFile::encodeName(at(from, "Desktop/alias.jpg")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(at(from, "bin/tool")).constData(),
                        QFile::encodeName(at(from, "Desktop/tool")).constData()),
              0);
    QByteArray escaped = QFile::encodeName(from);
    escaped.replace("/", "\\/");
    homeCopyWrite(at(from, "agent.plist"), "<string>" + QFile::encodeName(from) + "/bin/tool</string>\n");
    homeCopyWrite(at(from, "history.json"), "[{\"path\":\"" + escaped + "\\/Documents\"}]");
    ASSERT_EQ(::chmod(QFile::encodeName(at(from, "bin/tool")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(at(from, "private/secret")).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(at(from, "private")).constData(), 0700), 0);
    qint64 age = 86'400;
    for (const char* entry : {"Movies/allocated.mov", "Movies/started.mov", "Downloads/archive.zip", "Documents/photo.jpg",
                              "Desktop/alias.jpg", "private/secret", "Movies", "Downloads", "Documents", "Desktop",
                              "private", "bin", ""})
        homeCopyDate(at(from, entry), age += 86'400, 123'456'789);

    QString problem;
    QByteArray escapedTo = QFile::encodeName(to);
    escapedTo.replace("/", "\\/");
    ASSERT_TRUE(DemoHome::copyTree(from, to, {"agent.plist", "history.json"},
                                   {{escaped, escapedTo}, {QFile::encodeName(from), QFile::encodeName(to)}}, &problem))
        << problem.toStdString();

    const QStringList entries = homeCopyEntries(from);
    ASSERT_EQ(homeCopyEntries(to), entries);
    QSet<std::pair<dev_t, ino_t>> sourceInodes;
    for (const QString& entry : entries) {
        const struct stat status = homeCopyStat(from + QLatin1Char('/') + entry);
        sourceInodes.insert({status.st_dev, status.st_ino});
    }
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        const struct stat source = homeCopyStat(from + QLatin1Char('/') + entry);
        const struct stat copy = homeCopyStat(to + QLatin1Char('/') + entry);
        EXPECT_EQ(copy.st_mode, source.st_mode);
        EXPECT_FALSE(sourceInodes.contains({copy.st_dev, copy.st_ino}));
        EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
        EXPECT_EQ(copy.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
        if (!S_ISREG(source.st_mode))
            continue;
        EXPECT_EQ(copy.st_atim.tv_sec, source.st_atim.tv_sec);
        EXPECT_EQ(copy.st_atim.tv_nsec, source.st_atim.tv_nsec);
        EXPECT_EQ(homeCopyUserAttributes(to + QLatin1Char('/') + entry),
                  homeCopyUserAttributes(from + QLatin1Char('/') + entry));
        if (entry == u"agent.plist" || entry == u"history.json")
            continue;
        EXPECT_EQ(copy.st_size, source.st_size);
        EXPECT_EQ(copy.st_blocks, source.st_blocks);
        EXPECT_TRUE(homeCopySameBytes(to + QLatin1Char('/') + entry, from + QLatin1Char('/') + entry));
    }
    // Allocated where the template is, and only there.
    EXPECT_GE(TestEnvironment::allocatedOf(at(to, "Movies/allocated.mov")), 3'000'000);
    EXPECT_GE(TestEnvironment::allocatedOf(at(to, "Movies/started.mov")), 2'000'000);
    EXPECT_LT(TestEnvironment::allocatedOf(at(to, "Downloads/archive.zip")), 1'000'000);
    EXPECT_EQ(homeCopyUserAttributes(at(to, "Movies/allocated.mov")).value("user.xdg.origin.url"),
              QByteArray("https://example.org/a"));
    // The hard link is one file in the copy, and the copy's own.
    EXPECT_EQ(TestEnvironment::identityOf(at(to, "Documents/photo.jpg")),
              TestEnvironment::identityOf(at(to, "Downloads/photo (link).jpg")));
    EXPECT_EQ(homeCopyStat(at(to, "Documents/photo.jpg")).st_nlink, nlink_t(2));
    EXPECT_EQ(QFile::symLinkTarget(at(to, "Desktop/alias.jpg")), at(to, "Documents/photo.jpg"));
    EXPECT_EQ(QFileInfo(at(to, "Desktop/tool")).symLinkTarget(), at(to, "bin/tool"));
    EXPECT_EQ(homeCopyBytes(at(to, "agent.plist")), "<string>" + QFile::encodeName(to) + "/bin/tool</string>\n");
    EXPECT_EQ(homeCopyBytes(at(to, "history.json")), "[{\"path\":\"" + escapedTo + "\\/Documents\"}]");
}

TEST(DemoHomeCopy, RefusesWhatTheHomeNeverHolds)
{
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString from = folder.path() + s("/from");
    QDir().mkpath(from);
    ASSERT_EQ(mkfifo(QFile::encodeName(from + s("/pipe")).constData(), 0600), 0);
    QString problem;
    EXPECT_FALSE(DemoHome::copyTree(from, folder.path() + s("/to"), {}, {}, &problem));
    EXPECT_TRUE(problem.contains(s("/from/pipe"))) << problem.toStdString();
}

// A generator that fails says why: its exit status and the last lines it
// wrote. A path no copy can rewrite (a quote in it) is made by the generator
// itself, which refuses a folder that is not a demo home.
TEST(DemoHomeGenerator, AFailureSaysHowTheGeneratorEndedAndWhatItLastWrote)
{
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path() + s("/someone's files");
    homeCopyWrite(home + s("/letter.txt"), "kept");
    QString problem;
    EXPECT_FALSE(DemoHome::make(home, false, &problem));
    EXPECT_TRUE(problem.contains(s("exited with status 2"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(s("refusing to replace ") + home + s(": not a demo home"))) << problem.toStdString();
    EXPECT_EQ(homeCopyBytes(home + s("/letter.txt")), QByteArray("kept"));
}

// The generator makes a home afresh, but what is mounted in the old one
// (someone's folder bound into it, in a child with mounts of its own) is
// never removed with it: the generator refuses instead.
TEST(DemoHomeGenerator, NeverRemovesWhatIsMountedInTheHome)
{
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path() + s("/home");
    const QString theirs = folder.path() + s("/theirs");
    homeCopyWrite(home + s("/.larkspan-demo-home"), "");
    QDir().mkpath(home + s("/Documents"));
    homeCopyWrite(theirs + s("/letter.txt"), "dear");
    const QByteArray command = "bash '" + QFile::encodeName(TestEnvironment::sourceDir())
        + "/tools/demo-home/make-demo-home.sh' '" + QFile::encodeName(home) + "' 2>/dev/null";
    const QByteArray report = MountNamespace::inChild(
        [&] { return MountNamespace::bind(theirs, home + s("/Documents")); },
        [&] {
            const int status = std::system(command.constData());
            QByteArray problems;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 2)
                problems += "the generator ended with " + QByteArray::number(status) + "; ";
            if (homeCopyBytes(theirs + s("/letter.txt")) != "dear")
                problems += "their letter went; ";
            return problems;
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_TRUE(report.isEmpty()) << report.constData();
    EXPECT_EQ(homeCopyBytes(theirs + s("/letter.txt")), QByteArray("dear"));
}

// The home a test gets is the run's template at the test's own path: the
// same entries, modes, times, sizes, allocated blocks, bytes, attributes
// and links, no inode shared with the template, and every mention of the
// template's path (plain in property lists, "/" escaped in history records)
// naming the home instead.
TEST(DemoHomeCopy, AHomeIsTheTemplateAtItsOwnPath)
{
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString home = folder.path() + s("/home");
    QString problem;
    ASSERT_TRUE(DemoHome::make(home, false, &problem)) << problem.toStdString();
    const QString model = DemoHome::templateHome(false);

    const QStringList entries = homeCopyEntries(model);
    ASSERT_GT(entries.size(), 100);
    ASSERT_EQ(homeCopyEntries(home), entries);
    EXPECT_EQ(homeCopyLinkGroups(home, entries), homeCopyLinkGroups(model, entries));
    EXPECT_EQ(homeCopyLinkGroups(home, entries).size(), 2);

    QByteArray modelEscaped = QFile::encodeName(model);
    modelEscaped.replace("/", "\\/");
    QByteArray homeEscaped = QFile::encodeName(home);
    homeEscaped.replace("/", "\\/");
    QSet<std::pair<dev_t, ino_t>> modelInodes;
    for (const QString& entry : entries) {
        const struct stat status = homeCopyStat(model + QLatin1Char('/') + entry);
        modelInodes.insert({status.st_dev, status.st_ino});
    }
    int named = 0;
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        const QString original = model + QLatin1Char('/') + entry;
        const QString copied = home + QLatin1Char('/') + entry;
        const struct stat source = homeCopyStat(original);
        const struct stat copy = homeCopyStat(copied);
        EXPECT_EQ(copy.st_mode, source.st_mode);
        EXPECT_FALSE(modelInodes.contains({copy.st_dev, copy.st_ino}));
        EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
        EXPECT_EQ(copy.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
        if (S_ISLNK(source.st_mode)) {
            EXPECT_EQ(QFile::symLinkTarget(copied).replace(home, model), QFile::symLinkTarget(original));
        }
        if (!S_ISREG(source.st_mode))
            continue;
        EXPECT_EQ(copy.st_atim.tv_sec, source.st_atim.tv_sec);
        EXPECT_EQ(homeCopyUserAttributes(copied), homeCopyUserAttributes(original));
        if (source.st_size > 1'000'000) {
            // The large files hold no path: compared chunk by chunk.
            EXPECT_EQ(copy.st_size, source.st_size);
            EXPECT_EQ(copy.st_blocks, source.st_blocks);
            EXPECT_TRUE(homeCopySameBytes(copied, original));
            continue;
        }
        QByteArray expected = homeCopyBytes(original);
        const qsizetype size = expected.size();
        expected.replace(modelEscaped, homeEscaped).replace(QFile::encodeName(model), QFile::encodeName(home));
        if (expected.size() == size) {
            EXPECT_EQ(copy.st_size, source.st_size);
            EXPECT_EQ(copy.st_blocks, source.st_blocks);
        } else {
            ++named;
        }
        EXPECT_TRUE(homeCopyBytes(copied) == expected);
    }
    // The engine's setting, the history records and the agents name the home.
    EXPECT_GE(named, 5);
    EXPECT_TRUE(homeCopyBytes(home + s("/Library/Preferences/app.larkspan.Larkspan.verify.plist"))
                    .contains(QFile::encodeName(home + s("/.local/bin/mo"))));
    EXPECT_TRUE(homeCopyBytes(home + s("/Library/Application Support/Larkspan/duplicates-history.json"))
                    .contains(QByteArray(homeEscaped + "\\/Documents\\/report copy.pdf")));
    // The download keeps the origin the scans read, the large files their blocks.
    EXPECT_EQ(homeCopyUserAttributes(home + s("/Downloads/conference-talk.mp4")).value("user.xdg.origin.url"),
              QByteArray("https://media.example.org/talks/conference-talk.mp4"));
    EXPECT_GE(TestEnvironment::allocatedOf(home + s("/Movies/Raw Footage.mov")), 40'000'000);
    EXPECT_EQ(TestEnvironment::allocatedOf(home + s("/Downloads/site-export.zip")), 0);
}

} // namespace
