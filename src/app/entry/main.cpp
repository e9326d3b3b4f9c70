#include "app/ApplicationRoot.h"
#include "app/LaunchOptions.h"
#include "app/ProgramPlugins.h"
#include "app/StartupClock.h"
#include "bigforgotten/rules/Rules.h"
#include "health/NotificationRelay.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopNotifications.h"
#include "platform/ProgramIdentity.h"
#include "platform/TerminationSignals.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    ChildProcess::ignoreSigpipe();

    // The projection benchmark leaves before any window, tray or state exists.
    const LaunchOptions options = LaunchOptions::parse(argumentsOf(argc, argv));
    if (options.projectBenchmark)
        return BigForgotten::Rules::releaseProjectFailed() ? 1 : 0;

    QApplication application(argc, argv);
    // The session's request to end takes the same way out as Quit.
    TerminationSignals::quitApplicationOnRequest();
    QApplication::setApplicationName(ProgramIdentity::name());
    QApplication::setApplicationVersion(QStringLiteral(LARKSPAN_VERSION));
    QApplication::setOrganizationDomain(ProgramIdentity::bundleIdentifierPrefix());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    for (const QString& problem : options.problems)
        std::fprintf(stderr, "Larkspan: %s\n", qPrintable(problem));

    // Before anything reads a setting or a path.
    ApplicationRoot::adoptProcess(application.arguments(), LarkspanRuntime::processEnvironment());

    // Answers to storage alerts reach the relay from now on; it keeps them
    // until the drive-health store attaches. Verification and test runs post
    // nothing, so nothing can answer.
    if (!LarkspanRuntime::fixtureHome() && !LarkspanRuntime::isRunningUnitTests())
        NotificationRelay::shared().becomeDelegate(DesktopNotifications::session());

    ApplicationRoot root(options);
    QQuickWindow* main = root.start();
    if (!main)
        return 1;
    // The startup benchmark asks for the time from process start to the main
    // window's first frame and to the first frame that shows its screens,
    // then for the process to end.
    if (qEnvironmentVariableIsSet("LARKSPAN_REPORT_FIRST_FRAME")) {
        QObject::connect(main, &QQuickWindow::frameSwapped, &application, [main, first = true]() mutable {
            const double now = StartupClock::millisecondsSinceProcessStart();
            if (first)
                std::printf("first frame %.1f ms after process start\n", now);
            first = false;
            if (main->property("contentReady").toBool()) {
                std::printf("content frame %.1f ms after process start\n", now);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
            std::fflush(stdout);
        });
    }
    return root.exec();
}
