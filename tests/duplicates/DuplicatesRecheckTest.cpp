/*
 * Checks the look taken at a recorded copy just before a move, and the facts read about the disk a
 * folder lies on. A real file is written and recorded, then the file or its record is altered, and
 * the store has to name the state that results. The record must be taken before the alteration,
 * since the state is the difference between the two. The last test works on a tmpfs mount and
 * hands its findings back as text.
 */
#include "DuplicatesStoreTestSupport.h"

#include "support/MountNamespace.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

using namespace DuplicatesStoreTestSupport;

QByteArray content(char fill, int length = 300'000)
{
    return QByteArray(length, fill);
}

// Sets or clears the immutable attribute; false where the file system has none.
bool setImmutable(const QString& path, bool on)
{
    // Read-only, because an immutable file refuses to be opened for writing, and this same
    // function has to clear the attribute again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Changing this bit needs a privilege on Linux (CAP_LINUX_IMMUTABLE), so false can also
        // mean that the user isn't allowed to.
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

DuplicateMemberState stateOf(const DuplicatesStore& store, const DuplicateFile& file)
{
    return waitFor(store.functions().stateOf(file)).state;
}

TEST(DuplicatesRecheck, RealCopiesAsTheyStandJustBeforeAMove)
{
    SupportFolder support;
    DuplicatesStore store(support.path());
    struct Case {
        const char* name;
        std::function<void(const QString& path, DuplicateFile& recorded)> change;
        DuplicateMemberState state;
    };
    const QList<Case> cases{
        {"unchanged", [](const QString&, DuplicateFile&) {}, DuplicateMemberState::unchanged},
        {"size", [](const QString& path, DuplicateFile&) { put(path, content('a', 299'999)); },
         DuplicateMemberState::changed},
        {"time",
         [](const QString& path, DuplicateFile&) {
             const struct utimbuf times{1'000'000, 1'000'000};
             ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
         },
         DuplicateMemberState::changed},
        {"content, same size and time",
         [](const QString& path, DuplicateFile& recorded) {
             put(path, content('b'));
             // utime sets whole seconds only, so the record is floored to match: a file recorded
             // at 1000.7 is set to 1000 and its record becomes 1000.0. Otherwise the time would
             // differ and the case could pass without the content being compared.
             const struct utimbuf times{time_t(recorded.modified), time_t(recorded.modified)};
             ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
             recorded.modified = std::floor(recorded.modified);
             // Proves the set-up: with time and inode equal and the length unchanged, none of
             // these can give the change away.
             const std::optional<DuplicateScan::Listed> now = DuplicateScan::status(path);
             ASSERT_TRUE(now.has_value());
             ASSERT_EQ(now->modified, recorded.modified);
             ASSERT_EQ(now->inode, recorded.inode);
         },
         DuplicateMemberState::changed},
        {"replaced by another file", [](const QString& path, DuplicateFile&) {
             ASSERT_TRUE(QFile::remove(path));
             put(path + QStringLiteral(".new"), content('a'));
             ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                QFile::encodeName(path).constData()), 0);
         },
         DuplicateMemberState::changed},
        {"missing", [](const QString& path, DuplicateFile&) { ASSERT_TRUE(QFile::remove(path)); },
         DuplicateMemberState::missing},
        {"ejected: recorded on another device, gone now",
         [](const QString& path, DuplicateFile& recorded) {
             ASSERT_TRUE(QFile::remove(path));
             // The case before deletes the file in the same way and expects missing; the device
             // number that no longer matches turns the answer into ejected.
             recorded.device += 1;
         },
         DuplicateMemberState::ejected},
        {"a link in its place", [](const QString& path, DuplicateFile&) {
             ASSERT_TRUE(QFile::remove(path));
             // The link's target doesn't exist, so a look that followed it would find nothing;
             // changed shows that the link itself was seen.
             ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(path).constData()), 0);
         },
         DuplicateMemberState::changed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = support.path() + QStringLiteral("/copies/copy-") + QString::number(n++) + QStringLiteral(".bin");
        put(path, content('a'));
        DuplicateFile file = recorded(path);
        c.change(path, file);
        EXPECT_EQ(stateOf(store, file), c.state);
    }

    // Outside the folder the gate confines a test run to: never touched.
    const QString outside = TestEnvironment::home() + QStringLiteral("/outside-copy.bin");
    put(outside, content('a'));
    // The file exists and matches its record, yet the answer is missing: where the path lies
    // decides, not the comparison.
    EXPECT_EQ(stateOf(store, recorded(outside)), DuplicateMemberState::missing);
}

TEST(DuplicatesRecheck, ALockedCopyIsLocked)
{
    SupportFolder support;
    DuplicatesStore store(support.path());
    const QString path = support / "locked.bin";
    put(path, content('a'));
    const DuplicateFile file = recorded(path);
    if (!setImmutable(path, true))
        GTEST_SKIP() << "the file system here keeps no immutable attribute";
    // The state is kept and the attribute cleared before anything is compared, since an immutable
    // file can't be deleted and would outlive the test.
    const DuplicateMemberState state = stateOf(store, file);
    EXPECT_TRUE(setImmutable(path, false));
    EXPECT_EQ(state, DuplicateMemberState::locked);
    // The record from before the lock still matches, as the attribute changes neither content nor
    // modification time.
    EXPECT_EQ(stateOf(store, file), DuplicateMemberState::unchanged);
}

TEST(DuplicatesRecheck, VolumeFactsOfAnotherMount)
{
    const QString home = TestEnvironment::home();
    const QString mount = home + QStringLiteral("/Volumes-test/Stick");
    ASSERT_TRUE(QDir().mkpath(mount));
    EXPECT_FALSE(DuplicatesVolume::read(home).external);
    EXPECT_FALSE(DuplicatesVolume::read(home).network);
    // The first function mounts, the second looks around and returns its problems as text, empty
    // when there are none. The answer "skip" stands for no mount.
    const QByteArray report = MountNamespace::inChild([&] { return MountNamespace::tmpfs(mount); }, [&]() -> QByteArray {
        QByteArray problems;
        const DuplicatesVolume facts = DuplicatesVolume::read(mount);
        if (facts != DuplicatesVolume{QStringLiteral("External"), true, false})
            problems += "facts: " + facts.name.toUtf8() + (facts.external ? " external" : " local")
                + (facts.network ? " network; " : "; ");
        if (!DuplicatesVolume::isExternal(mount + QStringLiteral("/x")))
            problems += "a missing path on it is not external; ";
        // The second condition catches a device that couldn't be read, which would otherwise pass
        // as different from home's.
        if (DuplicatesVolume::device(mount) == DuplicatesVolume::device(home) || !DuplicatesVolume::device(mount))
            problems += "same device; ";
        SupportFolder support;
        // This child has no thread pool: the store reads the folder's facts
        // as it is added.
        DuplicatesStore::Functions inChild;
        inChild.runsInline = [] { return true; };
        DuplicatesStore store(support.path(), inChild);
        store.addFolder(mount);
        // Three default folders and the one just added make four, with the new one last.
        if (store.folders().size() != 4 || !store.folders().last().external || store.folders().last().volume != QLatin1String("External")
            || store.folders().last().name != QLatin1String("Stick"))
            problems += "folder not added as external; ";
        // The home folder's disk is never the external one: its own label,
        // else the startup disk.
        const QString homeDisk = DuplicatesVolume::read(home).name;
        if (store.startupDisk()
                != (homeDisk == DuplicatesVolume::startupDisk() ? QStringLiteral("the startup disk") : homeDisk)
            || store.startupDisk() == QLatin1String("External"))
            problems += "startup disk " + store.startupDisk().toUtf8() + "; ";
        // A second store on the same support folder reads back an equal list, so adding a folder
        // also saves it.
        if (DuplicatesStore(support.path()).folders() != store.folders())
            problems += "not kept; ";
        return problems;
    });
    if (report == "skip")
        GTEST_SKIP() << "no mounts here";
    EXPECT_EQ(report, QByteArray());
}

} // namespace
