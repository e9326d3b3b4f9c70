#include "system/protection/ListingProtection.h"

#include "junk/rules/RunningAppProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct ProgramSourceReset {
    ~ProgramSourceReset() { RunningAppProbe::setFixtureSource({}); }
};

// A mover judges each item by the running programs as they are just before
// it goes, not as they were when the move began: a program started from a
// later item while earlier ones move keeps that item in place, at once when
// it is a new process; and running programs read from elsewhere (the demo
// home's simulated ones) are read again once the last reading has aged.
TEST(ListingProtection, AMoveSeesAProgramStartedFromALaterItem)
{
    TestEnvironment::ThrowawayFolder folder;
    const QString home = QDir(folder.path()).canonicalPath() + QStringLiteral("/home");
    const QString sleeper = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleeper.isEmpty());
    const QString first = home + QStringLiteral("/Projects/a/tool"), later = home + QStringLiteral("/Projects/b/tool"),
                  untouched = home + QStringLiteral("/Projects/c/tool");
    for (const QString& copy : {first, later, untouched}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
        ASSERT_TRUE(QFile::copy(sleeper, copy));
        ASSERT_TRUE(QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    {
        SCOPED_TRACE("a new process runs the later item");
        const std::function<bool(const QString&)> mayMove = ListingProtection::mayMove(home);
        EXPECT_TRUE(mayMove(first));
        QByteArray path = QFile::encodeName(later), seconds = "600";
        char* argv[] = {path.data(), seconds.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        const std::shared_ptr<void> ended(nullptr, [pid](void*) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        });
        ASSERT_TRUE(TestEnvironment::pollUntil(
            [&] { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == later; }));
        EXPECT_FALSE(mayMove(later)) << "the program started since the move began was not seen";
        EXPECT_TRUE(mayMove(untouched));
    }

    {
        SCOPED_TRACE("the simulated running programs change, no process starts");
        ProgramSourceReset reset;
        std::mutex mutex;
        RunningAppSnapshot simulated;
        RunningAppProbe::setFixtureSource([&]() -> std::optional<RunningAppSnapshot> {
            std::lock_guard lock(mutex);
            return simulated;
        });
        const std::function<bool(const QString&)> mayMove = ListingProtection::mayMove(home);
        EXPECT_TRUE(mayMove(first));
        {
            std::lock_guard lock(mutex);
            simulated.bundlePaths = {later};
        }
        EXPECT_TRUE(TestEnvironment::pollUntil([&] { return !mayMove(later); }))
            << "a reading older than " << ListingProtection::programsFreshFor.count() << " ms was used";
        EXPECT_TRUE(mayMove(untouched));
    }
}

} // namespace
