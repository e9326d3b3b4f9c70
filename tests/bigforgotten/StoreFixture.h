#pragma once

#include "bigforgotten/BigForgottenStore.h"
#include "design/ConfirmPrompt.h"

#include "system/runtime/LarkspanRuntime.h"

#include "support/NativeFiles.h"
#include "support/TestEnvironment.h"
#include "support/VolumeType.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

// What the store's tests share: a fixture home of real files, an environment
// that reads nothing else of this machine, and a walk the test can hold.
namespace StoreFixture {

using namespace BigForgotten;

constexpr double kNow = 1'800'000'000; // 2027-01-15

// A fixture home of the test's own with big files made of real allocated
// blocks (elsewhere in the temporary folder a chosen folder would be a
// system location).
struct StoreHome {
    // Removed by its bytes (some names are not UTF-8), never across a mount.
    TestEnvironment::ThrowawayFolder dir{LarkspanRuntime::unitTestFixturesFolder() + "/bigforgotten-store-XXXXXX"};
    QString home = QDir(dir.path()).canonicalPath();
    std::unique_ptr<TestEnvironment::ScopedEnv> fixture;

    StoreHome()
    {
        QDir().mkpath(home + "/Library/Application Support/Larkspan/file-index-fixtures");
        LarkspanRuntime::resetForTesting();
        fixture = std::make_unique<TestEnvironment::ScopedEnv>("LARKSPAN_FIXTURE_HOME", home.toUtf8());
    }
    ~StoreHome()
    {
        // Work a store left running (the history write after a move) ends
        // before the home goes, or it makes the home's folders again.
        TestEnvironment::drainPools();
        fixture.reset();
        LarkspanRuntime::resetForTesting();
    }

    QString put(const QString& relative, qint64 bytes, double modified = kNow - 400 * 86400.0)
    {
        return QFile::decodeName(putNative(QFile::encodeName(relative), bytes, modified));
    }

    // A file of `length` bytes of holes only, plus `written` bytes written
    // at its middle: it takes only the blocks written. Made beside the home
    // and renamed into place, so a watch never sees it half written.
    QString putSparse(const QString& relative, qint64 length, qint64 written = 0,
                      double modified = kNow - 400 * 86400.0)
    {
        const QByteArray path = QFile::encodeName(home + "/" + relative);
        QDir().mkpath(QFileInfo(QFile::decodeName(path)).path());
        const QByteArray staged = QFile::encodeName(home) + ".staged";
        const int fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << staged.constData();
        EXPECT_EQ(::ftruncate(fd, length), 0);
        const QByteArray block(1 << 20, 'x');
        for (qint64 done = 0; done < written; done += block.size())
            EXPECT_EQ(::pwrite(fd, block.constData(), size_t(std::min<qint64>(block.size(), written - done)),
                               length / 2 + done),
                      std::min<qint64>(block.size(), written - done));
        const struct timespec times[2] = {{time_t(modified), 0}, {time_t(modified), 0}};
        ::futimens(fd, times);
        ::close(fd);
        const int failure = ::rename(staged.constData(), path.constData()) == 0 ? 0 : errno;
        EXPECT_EQ(failure, 0) << path.constData() << ": " << std::strerror(failure);
        // Beside the home, it lies outside the folder the test removes.
        if (failure != 0)
            ::unlink(staged.constData());
        return QFile::decodeName(path);
    }

    // Whether the home's file system keeps its own block counts (a hole
    // there takes no room, as du counts it).
    bool reportsAllocation() const { return TestEnvironment::reportsAllocation(home); }

    // The same by the name's own bytes (a name that is not UTF-8).
    QByteArray putNative(const QByteArray& relative, qint64 bytes, double modified = kNow - 400 * 86400.0)
    {
        const QByteArray path = QFile::encodeName(home) + "/" + relative;
        QDir().mkpath(QFileInfo(QFile::decodeName(path)).path());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << path.constData();
        EXPECT_EQ(::posix_fallocate(fd, 0, bytes), 0);
        const struct timespec times[2] = {{time_t(modified), 0}, {time_t(modified), 0}};
        ::futimens(fd, times);
        ::close(fd);
        return path;
    }

    void writeIndex(const QJsonArray& records) const
    {
        QFile file(BigForgottenStore::fixtureIndexFile(home));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(records).toJson());
    }
};

// An environment that reads nothing of this machine beyond the files the
// test makes: no volumes, no destinations, the fixture index of the home.
inline BigForgottenStore::Environment quietEnvironment(const QString& home)
{
    BigForgottenStore::Environment env = BigForgottenStore::Environment::live(home);
    env.now = [] { return kNow; };
    env.calendar = [] { return QTimeZone::utc(); };
    env.fileIndex = FileIndex::fixtureReader(BigForgottenStore::fixtureIndexFile(home), home);
    env.runningBundles = [] { return QStringList{}; };
    env.readsFullDiskAccess = [] { return true; };
    env.volumeSource = [] { return QList<SpaceMapMountedVolume>{}; };
    env.destinationReader = [] { return QList<TimeMachineDestinations::Place>{}; };
    env.volumeIsLocal = [](const QString&) { return std::optional<bool>(true); };
    return env;
}

using TestEnvironment::drainPools;

// The review holds every ticked row: their paths' identities, read on the
// pool, have landed.
inline bool reviewRead(const BigForgottenStore& store)
{
    return store.review() && store.review()->items.size() == store.selection().size();
}

// Opens the review and waits until it holds every ticked row.
inline bool openReviewRead(BigForgottenStore& store)
{
    store.openReview();
    return TestEnvironment::waitUntil([&store] { return reviewRead(store); });
}

inline bool scanEnded(const BigForgottenStore& store)
{
    return store.phase().kind != ScanPhase::Kind::scanning && store.phase().kind != ScanPhase::Kind::idle;
}

inline QStringList primaryPaths(const QList<Candidate>& rows)
{
    QStringList paths;
    for (const Candidate& row : rows)
        paths.append(row.primaryPath);
    return paths;
}

// A walk that waits for the test: each call is gated separately, delivers
// what the real scanner delivers for its path, and counts itself.
// Gated walks hold their global-pool threads until released, and a test may
// hold three at once while the store's other steps need the pool too: on a
// machine with two cores the pool would run out of threads and the test
// would wait for ever. The pool gets room for them while the runner lives.
class GlobalPoolRoom {
public:
    explicit GlobalPoolRoom(int threads) : m_before(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(m_before, threads));
    }
    ~GlobalPoolRoom() { QThreadPool::globalInstance()->setMaxThreadCount(m_before); }
    GlobalPoolRoom(const GlobalPoolRoom&) = delete;
    GlobalPoolRoom& operator=(const GlobalPoolRoom&) = delete;

private:
    int m_before;
};

struct GatedRunner {
    GlobalPoolRoom room{6};
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic_int> calls = std::make_shared<std::atomic_int>(0);

    auto runner() const
    {
        return [gate = gate, calls = calls](const QString& path, const SpaceMapScanner::Progress& progress,
                                            const std::atomic_bool* cancelled) {
            calls->fetch_add(1);
            gate->acquire();
            SpaceMapScanner::scan(path, SpaceMapScanner::ProgressDetail::rootTotals, progress, cancelled);
        };
    }
};

using NativeFiles::exists;

// The prompts a store asked, answered when the test says.
struct Prompts {
    struct Asked {
        QString title, message, proceed;
        bool destructive = false;
        ConfirmPrompt::Completion completion;
    };
    std::shared_ptr<QList<Asked>> asked = std::make_shared<QList<Asked>>();

    auto confirm() const
    {
        return [asked = asked](const QString& title, const QString& message, const QString& proceed,
                               bool destructive, ConfirmPrompt::Completion completion) {
            asked->append({title, message, proceed, destructive, std::move(completion)});
        };
    }
    // Answers the newest prompt.
    void answer(ConfirmPrompt::Choice choice) const
    {
        ASSERT_FALSE(asked->isEmpty());
        asked->last().completion(choice);
    }
};

inline ItemID idOf(const QByteArray& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    return ItemID{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

inline std::optional<Candidate> rowWithId(const BigForgottenStore& store, const ItemID& id)
{
    for (const Candidate& row : store.candidates())
        if (row.id == id)
            return row;
    return std::nullopt;
}

} // namespace StoreFixture
