#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <csignal>

namespace {

// SIGTERM ends the event loop the way Quit does, instead of ending the
// process on the spot; once asked, the signal takes its default action again.
TEST(TerminationSignalsTest, TerminateQuitsTheEventLoopOnce)
{
    TerminationSignals::quitApplicationOnRequest();
    TerminationSignals::quitApplicationOnRequest();

    QObject scope;
    QTimer::singleShot(0, &scope, [] { ::raise(SIGTERM); });
    // Not quit by the signal: the loop ends with another status.
    QTimer::singleShot(10'000, &scope, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);

    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
