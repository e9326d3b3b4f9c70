/*
 * Recognises the application object's thread and refuses blocking waits there, asserting in debug
 * builds unless a shared counter is above zero.
 */
#include "platform/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace GuiThread {

namespace {
// A count, not a flag, so that nested scopes keep the assertion off until the last one ends.
std::atomic_int assertionsOff{0};
}

bool isCurrent()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

bool refusesBlockingWait(const char* what)
{
    if (!isCurrent())
        return false;
    Q_ASSERT_X(assertionsOff.load() > 0, what, "waits on a child process on the GUI thread; run it on ProcessWaitPool");
    (void)what;
    return true;
}

ScopedAssertionOff::ScopedAssertionOff()
{
    ++assertionsOff;
}

ScopedAssertionOff::~ScopedAssertionOff()
{
    --assertionsOff;
}

} // namespace GuiThread
