/*
 * Checks how login items are listed, added and removed through scripts, without scripting another
 * application. ScriptedCaller takes the place of the script facility, records each call and
 * returns a preset answer, so the tests can check both the arguments sent and the way answers
 * become results. The tests that expect scripts to run first lift unit-test mode with a ScopedEnv
 * and call through offGuiThread() or threads of their own, since a call on the GUI thread is
 * refused. Parsing of the listed text is tested separately, without a caller.
 */
#include "platform/AutomationScripts.h"
#include "platform/GuiThread.h"
#include "startup/LoginItemsScripting.h"
#include "startup/SystemEventsLoginItems.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using LoginItemsScripting::ScriptError;
using StartupItems::LoginItem;
using TestEnvironment::offGuiThread;
using TestEnvironment::s;
using TestEnvironment::ScopedEnv;

namespace {

// The script facility as tests see it: every call recorded, answered from a
// script of answers.
class ScriptedCaller {
public:
    // One recorded call. hadSource tells whether the script text passed along defines the handler
    // that was asked for, and thread is the one the call ran on.
    struct Call {
        QString handler;
        QList<AutomationScripts::Argument> arguments;
        bool hadSource = false;
        std::thread::id thread;
    };

    // Installs a caller that refers to this object, so the object has to outlive every script call
    // made through it.
    ScriptedCaller()
    {
        AutomationScripts::setCallerForTesting(
            [this](const QString& source, const QString& handler, const QList<AutomationScripts::Argument>& arguments) {
                // Counts this call in and raises the highest count if needed. A failed exchange
                // loads the current maximum into most, so the loop tries again only while this
                // call's count is still higher.
                const int running = ++m_running;
                int most = m_mostAtOnce;
                while (running > most && !m_mostAtOnce.compare_exchange_weak(most, running)) {
                }
                // Sleeps while the call is still counted as running, so that calls allowed to
                // overlap would be seen together.
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                --m_running;
                std::lock_guard lock(m_mutex);
                m_calls.append({handler, arguments,
                                source.contains(QLatin1String("on ") + handler + QLatin1Char('(')), std::this_thread::get_id()});
                return answer;
            });
    }
    // Takes the caller out again, because it would otherwise keep a pointer to a destroyed object.
    ~ScriptedCaller() { AutomationScripts::setCallerForTesting({}); }

    // Returns a copy made under the lock, so a test can go through it without holding the mutex.
    QList<Call> calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int mostAtOnce() const { return m_mostAtOnce; }

    // Given to every call until it is changed. Tests write it without the lock, so it may be set
    // only while no call is running.
    Expected<QString, int> answer = QString();
    // Milliseconds each call takes; like the answer, it is set before the calls start.
    int pause = 0;

private:
    std::mutex m_mutex;
    QList<Call> m_calls;
    std::atomic_int m_running{0};
    std::atomic_int m_mostAtOnce{0};
};

// The runtime's state is shared by the whole process, and one test here adopts a fixture home, so
// it is reset on both sides of each test.
class LoginItemsTest : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

const LoginItem kNotes{s("Notes"), s("/Applications/Notes.app"), true};

} // namespace

// A group is name, path and hidden flag. Groups are cut by position before they are judged, so a
// group with an empty name or path is dropped without shifting the next one. An incomplete group
// at the end is ignored, which also covers a closing line feed.
TEST(LoginItemsParse, TakesWholeGroupsOfThreeLines)
{
    const LoginItem a{s("A"), s("/Applications/A.app"), false};
    const LoginItem b{s("B"), s("/Applications/B.app"), true};
    const struct {
        const char* name;
        QString text;
        QList<LoginItem> items;
    } table[] = {
        {"empty", s(""), {}},
        {"one line", s("A"), {}},
        {"two lines", s("A\n/Applications/A.app"), {}},
        {"one item", s("A\n/Applications/A.app\nfalse"), {a}},
        {"seven lines: the last is ignored", s("A\n/Applications/A.app\nfalse\nB\n/Applications/B.app\ntrue\nC"), {a, b}},
        {"a trailing line feed", s("A\n/Applications/A.app\nfalse\n"), {a}},
        {"an empty path skips its group in place", s("X\n\ntrue\nB\n/Applications/B.app\nTRUE"), {b}},
        {"an empty name skips its group in place", s("\n/Applications/X.app\ntrue\nA\n/Applications/A.app\nno"), {a}},
        {"hidden in any case", s("B\n/Applications/B.app\nTrUe"), {b}},
        {"hidden is only true", s("A\n/Applications/A.app\nyes"), {a}},
        {"a carriage return is part of the line",
         s("A\r\n/Applications/A.app\r\ntrue"), {{s("A\r"), s("/Applications/A.app\r"), true}}},
    };
    for (const auto& row : table)
        EXPECT_EQ(SystemEventsLoginItems::parse(row.text), row.items) << row.name;
}

// Away from unit-test mode and fixture homes the three calls run their
// handlers, with paths and flags as typed arguments, on the login-item worker.
TEST_F(LoginItemsTest, CallsTheScriptsHandlersWithTypedArguments)
{
    ScriptedCaller script;
    // In unit-test mode the calls would be answered without reaching the caller, as
    // TestsAndFixtureHomesRunNothing shows.
    ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);

    script.answer = s("Notes\n/Applications/Notes.app\ntrue\nMail\n/Applications/Mail.app\nfalse");
    const auto listed = offGuiThread([] { return LoginItemsScripting::list(); });
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (QList<LoginItem>{kNotes, {s("Mail"), s("/Applications/Mail.app"), false}}));

    // Adding needs no particular text back: an empty answer is a success as long as the call gives
    // no error.
    script.answer = s("");
    EXPECT_TRUE(offGuiThread([] { return LoginItemsScripting::add(kNotes); }));
    script.answer = s("1");
    EXPECT_TRUE(offGuiThread([] { return SystemEventsLoginItems::remove(kNotes); }));
    // The script call itself succeeds here, but removing reads its answer: "1" is a success, while
    // "0" becomes the error -1728.
    script.answer = s("0");
    const auto missing = offGuiThread([] { return SystemEventsLoginItems::remove(kNotes); });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ScriptError{-1728});

    const QList<ScriptedCaller::Call> calls = script.calls();
    // One list, one add and two removes. The count is asserted because the lines below index into
    // the list.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].handler, s("listItems"));
    EXPECT_TRUE(calls[0].arguments.isEmpty());
    EXPECT_EQ(calls[1].handler, s("addItem"));
    // The item goes by its path and hidden flag; its name is not sent. Removing sends the path
    // alone.
    EXPECT_EQ(calls[1].arguments, (QList<AutomationScripts::Argument>{kNotes.path, true}));
    EXPECT_EQ(calls[2].handler, s("dropLoginItem"));
    EXPECT_EQ(calls[2].arguments, (QList<AutomationScripts::Argument>{kNotes.path}));
    for (const auto& call : calls) {
        EXPECT_TRUE(call.hadSource) << qPrintable(call.handler);
        EXPECT_NE(call.thread, std::this_thread::get_id());
    }
    // The item's path never becomes script text.
    EXPECT_FALSE(SystemEventsLoginItems::scriptSource().contains(kNotes.path));
}

TEST_F(LoginItemsTest, ScriptErrorsPassThroughWithTheirNumbers)
{
    ScriptedCaller script;
    ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
    // With this the caller itself fails, and all three operations must hand on the same number
    // instead of one of their own.
    script.answer = unexpected(-1743);
    const auto listed = offGuiThread([] { return LoginItemsScripting::list(); });
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), ScriptError{-1743});
    const auto added = offGuiThread([] { return LoginItemsScripting::add(kNotes); });
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), ScriptError{-1743});
    const auto removed = offGuiThread([] { return SystemEventsLoginItems::remove(kNotes); });
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), ScriptError{-1743});
}

// This host has no scripting of other applications: the reading fails with
// the error that carries no number, which the store shows as unavailable.
TEST_F(LoginItemsTest, ThisHostsFacilityFailsWithoutANumber)
{
    // No ScriptedCaller is installed, so this call reaches the host's own facility.
    ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
    const auto listed = offGuiThread([] { return LoginItemsScripting::list(); });
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), ScriptError{-1});
}

TEST_F(LoginItemsTest, ScriptsRunOneAtATime)
{
    ScriptedCaller script;
    // Four callers start at nearly the same time; with calls this long, any that were let through
    // side by side would push mostAtOnce() above 1.
    script.pause = 30;
    script.answer = s("1");
    ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
    std::vector<std::thread> callers;
    // Atomic because the four threads add to it at once.
    std::atomic_int succeeded{0};
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            if (SystemEventsLoginItems::remove(kNotes))
                ++succeeded;
        });
    }
    // The threads use the locals above by reference, so all are joined before the results are read
    // and before those go out of scope.
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(succeeded, 4);
    EXPECT_EQ(script.mostAtOnce(), 1);
    const QList<ScriptedCaller::Call> calls = script.calls();
    ASSERT_EQ(calls.size(), 4);
    // Each call comes from a different thread, yet all must run on one and the same worker.
    for (const auto& call : calls)
        EXPECT_EQ(call.thread, calls.first().thread);
}

// Under unit tests and with a fixture home nothing is scripted: the list is
// empty, adding succeeds, removing and any other call fail with -1.
TEST_F(LoginItemsTest, TestsAndFixtureHomesRunNothing)
{
    ScriptedCaller script;
    // Removing would succeed with this answer, so the -1 expected below shows that the caller was
    // not asked.
    script.answer = s("1");
    // The mode is only a label for failure messages. A failed ASSERT leaves the lambda, not the
    // test, but it does keep the failed result from being read.
    const auto expectQuiet = [](const char* mode) {
        const auto listed = offGuiThread([] { return LoginItemsScripting::list(); });
        ASSERT_TRUE(listed) << mode;
        EXPECT_TRUE(listed->isEmpty()) << mode;
        EXPECT_TRUE(offGuiThread([] { return LoginItemsScripting::add(kNotes); })) << mode;
    };
    expectQuiet("unit tests");
    const auto removed = offGuiThread([] { return SystemEventsLoginItems::remove(kNotes); });
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), ScriptError{-1});
    EXPECT_EQ(offGuiThread([] { return SystemEventsLoginItems::run(s("listItems"), {}); }).error(), ScriptError{-1});

    TestEnvironment::ThrowawayFolder fixture;
    LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), fixture.path()}, {});
    // Unit-test mode is lifted only now, so from here on the fixture home alone has to keep the
    // calls quiet.
    ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
    expectQuiet("fixture home");
    EXPECT_TRUE(script.calls().isEmpty());
}

TEST_F(LoginItemsTest, RefusedOnTheGuiThread)
{
    ScriptedCaller script;
    ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
    // The assertion is off for this scope, so the refusal comes back as an error that can be
    // checked.
    GuiThread::ScopedAssertionOff release;
    const auto answer = SystemEventsLoginItems::run(s("listItems"), {});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), ScriptError{-1});
    EXPECT_TRUE(script.calls().isEmpty());
}
