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
#include <QMetaObject>
#include <QQuickStyle>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <memory>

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
    // then for the process to end. A swap handled on the GUI thread may come
    // after the next scene was built but before it was drawn, so both are
    // taken where the frame is drawn and swapped: the screens count as shown
    // from the first frame whose scene was synchronized after they existed.
    if (qEnvironmentVariableIsSet("LARKSPAN_REPORT_FIRST_FRAME")) {
        auto syncedWithContent = std::make_shared<std::atomic<bool>>(false);
        auto reported = std::make_shared<std::atomic<int>>(0);
        QObject::connect(
            main, &QQuickWindow::beforeSynchronizing, main,
            [main, syncedWithContent] {
                // The GUI thread waits while the scene is synchronized: its
                // items may be read here.
                if (main->property("contentReady").toBool())
                    syncedWithContent->store(true);
            },
            Qt::DirectConnection);
        QObject::connect(
            main, &QQuickWindow::frameSwapped, main,
            [syncedWithContent, reported] {
                const double now = StartupClock::millisecondsSinceProcessStart();
                if (reported->load() == 0) {
                    std::printf("first frame %.1f ms after process start\n", now);
                    std::fflush(stdout);
                    reported->store(1);
                }
                if (syncedWithContent->load() && reported->load() == 1) {
                    reported->store(2);
                    std::printf("content frame %.1f ms after process start\n", now);
                    std::fflush(stdout);
                    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
                }
            },
            Qt::DirectConnection);
    }
    return root.exec();
}
