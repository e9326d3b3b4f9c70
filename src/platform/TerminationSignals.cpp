#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The handler may run on any thread, at any moment: it only writes one byte
// to this pipe, which the GUI thread reads.
int requestPipe[2] = {-1, -1};

void onSignal(int number)
{
    const int saved = errno;
    const char byte = static_cast<char>(number);
    (void)!::write(requestPipe[1], &byte, 1);
    errno = saved;
}

void setHandler(int number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

void quitApplicationOnRequest()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || requestPipe[0] >= 0)
        return;
    if (::pipe2(requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        requestPipe[0] = requestPipe[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(requestPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char bytes[16];
        while (::read(requestPipe[0], bytes, sizeof bytes) > 0) {
        }
        // Asked once: a second request is not queued behind a slow ending.
        for (const int number : kSignals)
            setHandler(number, SIG_DFL);
        QCoreApplication::quit();
    });
    for (const int number : kSignals)
        setHandler(number, onSignal);
}

} // namespace TerminationSignals
