/*
 * Lists and edits the session's login items by running an embedded AppleScript against System
 * Events. A call enters at run, which turns away unit tests and the GUI thread, and is queued on
 * the one LoginScriptWorker. The worker's thread runs the script through the file's own perform,
 * and the answer returns to the waiting caller through a future. remove is built on run, and parse
 * turns the text of listItems into records. The job queue is the only state that changes between
 * calls, and the worker's mutex guards it.
 */
#include "startup/SystemEventsLoginItems.h"

#include "platform/GuiThread.h"
#include "platform/SystemSettings.h"
#include "system/runtime/LarkspanRuntime.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace SystemEventsLoginItems {

using LoginItemsScripting::ScriptError;

namespace {

// One thread that runs the scripts handed to it in order, while their
// callers wait. Made on first use and kept for the life of the process (never
// destroyed, so no exit-time teardown can meet a script still running).
class LoginScriptWorker {
public:
    static LoginScriptWorker& shared()
    {
        // A function-local static is initialised once even when several threads arrive together,
        // so no second worker can start.
        static LoginScriptWorker* worker = new LoginScriptWorker;
        return *worker;
    }

    // Blocks until the worker has run the work. It must not be called from a job on the worker:
    // that job would wait for one queued behind it, and neither would end. An exception from the
    // work is kept by the packaged task and thrown again by get().
    template <typename Work>
    auto perform(Work work) -> decltype(work())
    {
        using Result = decltype(work());
        // The job owns the task, so the answer's state outlives the job's
        // last step on the worker however soon the caller goes on.
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        std::future<Result> answer = task->get_future();
        {
            std::lock_guard lock(m_mutex);
            // A packaged_task can only be moved, while std::function needs something it can copy,
            // so the job holds the shared pointer.
            m_jobs.emplace_back([task] { (*task)(); });
        }
        m_wake.notify_one();
        return answer.get();
    }

private:
    LoginScriptWorker()
    {
        // Members are initialised before the constructor's body runs, though they are declared
        // further down, so the new thread finds the mutex and the queue ready.
        std::thread([this] {
            // The queue's label is longer than a thread name may be here.
            ::pthread_setname_np(::pthread_self(), "larkspan.login");
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(m_mutex);
                    // The condition covers spurious wake-ups and a job queued before the thread
                    // first waits, whose notification nobody heard.
                    m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                    // The job is taken out under the lock but run after it is released, so other
                    // callers can queue work during a slow script.
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
                job();
            }
        }).detach();
    }

    std::mutex m_mutex; // guards m_jobs
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
};

Expected<QString, ScriptError> perform(const QString& handler, const QList<AutomationScripts::Argument>& arguments)
{
    const Expected<QString, int> answer = AutomationScripts::call(scriptSource(), handler, arguments);
    if (!answer)
        return unexpected(ScriptError{answer.error()});
    return *answer;
}

} // namespace

const QString& scriptSource()
{
    // parse depends on the shape listItems gives: three lines per item, with the linefeed
    // delimiter putting the same break between items, so two items make six lines. dropLoginItem
    // returns straight after its delete, because the indexes of the later items shift and the
    // loop's count no longer holds.
    static const QString source = QStringLiteral(
        "on listItems()\n"
        "\ttell application \"System Events\"\n"
        "\t\tset output to {}\n"
        "\t\trepeat with oneItem in login items\n"
        "\t\t\tset end of output to (name of oneItem as text) & linefeed & (POSIX path of oneItem as text) & linefeed & (hidden of oneItem as text)\n"
        "\t\tend repeat\n"
        "\t\tset AppleScript's text item delimiters to linefeed\n"
        "\t\treturn output as text\n"
        "\tend tell\n"
        "end listItems\n"
        "\n"
        "on dropLoginItem(itemPath)\n"
        "\ttell application \"System Events\"\n"
        "\t\trepeat with itemIndex from 1 to (count of login items)\n"
        "\t\t\tif (POSIX path of (login item itemIndex) as text) is itemPath then\n"
        "\t\t\t\tdelete login item itemIndex\n"
        "\t\t\t\treturn 1\n"
        "\t\t\tend if\n"
        "\t\tend repeat\n"
        "\t\treturn 0\n"
        "\tend tell\n"
        "end dropLoginItem\n"
        "\n"
        "on addItem(itemPath, itemHidden)\n"
        "\ttell application \"System Events\"\n"
        "\t\tmake new login item at end with properties {path:itemPath, hidden:itemHidden}\n"
        "\tend tell\n"
        "end addItem\n");
    return source;
}

Expected<QString, ScriptError> run(const QString& handler, const QList<AutomationScripts::Argument>& arguments)
{
    if (LarkspanRuntime::isRunningUnitTests())
        return unexpected(ScriptError{-1});
    // The call below waits until the script has ended, which would freeze the interface if it were
    // made on the GUI thread.
    if (GuiThread::refusesBlockingWait("SystemEventsLoginItems::run"))
        return unexpected(ScriptError{-1});
    return LoginScriptWorker::shared().perform([handler, arguments] { return perform(handler, arguments); });
}

Expected<Done, ScriptError> remove(const StartupItems::LoginItem& item)
{
    const Expected<QString, ScriptError> answer = run(QStringLiteral("dropLoginItem"), {item.path});
    if (!answer)
        return unexpected(answer.error());
    // The script call succeeds even when nothing matched, so the text has to be checked too. Only
    // the path is compared; the item's name and hidden flag play no part.
    if (*answer != QLatin1String("1"))
        return unexpected(ScriptError{LoginItemsScripting::kNotFound});
    return Done{};
}

QList<StartupItems::LoginItem> parse(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QList<StartupItems::LoginItem> items;
    // Empty text still splits into one empty line, so an answer without items ends here.
    if (lines.size() < 3)
        return items;
    for (qsizetype first = 0; first + 3 <= lines.size(); first += 3) {
        const QString& name = lines.at(first);
        const QString& path = lines.at(first + 1);
        if (name.isEmpty() || path.isEmpty())
            continue;
        items.append({name, path, lines.at(first + 2).toLower() == QLatin1String("true")});
    }
    return items;
}

void openPrivacySettings()
{
    SystemSettings::open(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
}

} // namespace SystemEventsLoginItems
