/*
 * Checks what the runner answers in the test modes and outside them, with a replaceable asker in
 * place of the real request. The asker and the runtime state belong to the whole process, so a
 * guard object at the top of a test resets them on the way out. The tests cover refusals made
 * without asking, the text filled in for a wordless refusal, and calls from several threads being
 * taken in turn.
 */
#include "system/trash/FinderTrashRunner.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include <atomic>

namespace {

using TestEnvironment::ScopedEnv;
namespace A = FinderTrashRunner::Answer;

// Must be declared before the asker is set: the askers capture test locals by reference, and one
// left installed would outlive them. The reset on entry drops runtime state an earlier test left
// behind.
struct Switchboard {
    Switchboard() { LarkspanRuntime::resetForTesting(); }
    ~Switchboard()
    {
        FinderTrashRunner::setAskerForTesting({});
        LarkspanRuntime::resetForTesting();
    }
};

TEST(FinderTrashRunner, NothingIsAskedUnderUnitTestsOrInFixtureMode)
{
    Switchboard board;
    int asked = 0;
    FinderTrashRunner::setAskerForTesting([&](const QString&) {
        ++asked;
        // This asker would report success, so a Declined answer has to come from the runner
        // itself.
        return FinderTrashRunner::Result(A::Trashed{"/x"});
    });
    EXPECT_EQ(FinderTrashRunner::move("/Applications/Tool.app"), FinderTrashRunner::Result(A::Declined{}));

    TestEnvironment::ThrowawayFolder home;
    // "0" turns the unit-test mode off, which leaves the fixture home as the reason for declining.
    ScopedEnv unitTests("LARKSPAN_UNIT_TESTS", "0");
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", home.path().toUtf8());
    EXPECT_EQ(FinderTrashRunner::move("/Applications/Tool.app"), FinderTrashRunner::Result(A::Declined{}));
    EXPECT_EQ(asked, 0);
}

TEST(FinderTrashRunner, OutsideTestsThisPlatformRefusesWithTheUsualText)
{
    Switchboard board;
    ScopedEnv unitTests("LARKSPAN_UNIT_TESTS", "0");
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", nullptr);
    // No asker is installed yet, so this is the runner's own answer on this platform.
    EXPECT_EQ(FinderTrashRunner::move("/opt/Tool.app"),
              FinderTrashRunner::Result(A::Refused{QStringLiteral("Couldn\u2019t move this to the Trash.")}));
    // An asker's refusal without words gets the usual text; other answers pass.
    FinderTrashRunner::setAskerForTesting([](const QString& path) {
        if (path == "/empty")
            return FinderTrashRunner::Result(A::Refused{});
        if (path == "/denied")
            return FinderTrashRunner::Result(A::AutomationDenied{});
        return FinderTrashRunner::Result(A::Trashed{path + "-landed"});
    });
    EXPECT_EQ(FinderTrashRunner::move("/empty"), FinderTrashRunner::Result(A::Refused{FinderTrashRunner::refusalText()}));
    EXPECT_EQ(FinderTrashRunner::move("/denied"), FinderTrashRunner::Result(A::AutomationDenied{}));
    EXPECT_EQ(FinderTrashRunner::move("/a"), FinderTrashRunner::Result(A::Trashed{"/a-landed"}));
}

TEST(FinderTrashRunner, CallsFromManyThreadsAreAskedOneAtATime)
{
    Switchboard board;
    ScopedEnv unitTests("LARKSPAN_UNIT_TESTS", "0");
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", nullptr);
    std::atomic_int inFlight{0};
    std::atomic_int most{0};
    std::atomic_int calls{0};
    FinderTrashRunner::setAskerForTesting([&](const QString&) {
        const int now = ++inFlight;
        most = std::max(most.load(), now);
        // Keeps a call open long enough for another thread to overlap it. Without the runner's
        // queueing, inFlight would reach 2 and so would most.
        QThread::msleep(5);
        --inFlight;
        ++calls;
        return FinderTrashRunner::Result(A::Declined{});
    });
    QList<QThread*> threads;
    for (int i = 0; i < 4; ++i)
        threads << QThread::create([] { FinderTrashRunner::move("/opt/Tool.app"); });
    for (QThread* thread : threads)
        thread->start();
    for (QThread* thread : threads) {
        // QThread::create() leaves the object to its caller, and a QThread must have finished
        // before it is deleted.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(most, 1);
}

} // namespace
