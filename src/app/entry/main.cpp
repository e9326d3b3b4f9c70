#include "app/AppState.h"
#include "app/LaunchOptions.h"
#include "app/MenuBarExtra.h"
#include "app/ShellSettings.h"
#include "app/StartupClock.h"
#include "app/WindowDirector.h"
#include "bigforgotten/BigForgottenRules.h"
#include "design/ConfirmPrompt.h"
#include "health/NotificationRelay.h"
#include "platform/ProgramIdentity.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopNotifications.h"
#include "platform/ProcessWaitPool.h"
#include "platform/TerminationSignals.h"
#include "system/LarkspanRuntime.h"
#include "system/SudoAuth.h"
#include "system/VerifyWindowPreferences.h"
#include "system/quicklook/QuickLookPresenter.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Larkspan_AppPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_QuickLookPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_JunkPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_OverviewPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HealthPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DiskMapPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HelpPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_SettingsPlugin)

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

    // Before anything reads a setting or a path: a fixture home replaces the
    // real one everywhere, and a verification build keeps its window settings
    // inside that fixture.
    LarkspanRuntime::adopt(application.arguments(), LarkspanRuntime::processEnvironment());
    // A run on a fixture home is a verification run: its window frames and
    // settings stay inside the fixture and never touch the user's own.
    if (LarkspanRuntime::fixtureHome())
        QGuiApplication::setDesktopFileName(VerifyWindowPreferences::verificationBundleIdentifier());
    VerifyWindowPreferences::installFromProcess();
    ShellSettings settings;

    // Answers to storage alerts reach the relay from now on; it keeps them
    // until the drive-health store attaches. Verification and test runs post
    // nothing, so nothing can answer.
    if (!LarkspanRuntime::fixtureHome() && !LarkspanRuntime::isRunningUnitTests())
        NotificationRelay::shared().becomeDelegate(DesktopNotifications::session());

    QQmlApplicationEngine engine;
    // The modules live in the program's resources, never in a folder beside it.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QmlConfirmPresenter confirmPresenter(engine);
    QuickLookPresenter quickLookPresenter(engine);

    AppState app(std::nullopt, AppState::Dependencies::live(), options);
    WindowDirector windows(engine, app);

    // The administrator password is asked on the GUI thread; the asking
    // thread waits for the answer.
    SudoAuth::setPasswordPrompt([&windows](const QString& reason) {
        std::optional<QString> answer;
        QMetaObject::invokeMethod(
            &windows, [&] { answer = windows.askPassword(reason); }, Qt::BlockingQueuedConnection);
        return answer;
    });

    MenuBarExtra extra(settings);
    QObject::connect(&extra, &MenuBarExtra::activated, &windows, &WindowDirector::openPanel);

    QQuickWindow* main = windows.openMain();
    if (!main)
        return 1;
    // The startup benchmark asks for the time from process start to the main
    // window's first frame, then for the process to end.
    if (qEnvironmentVariableIsSet("LARKSPAN_REPORT_FIRST_FRAME")) {
        QObject::connect(main, &QQuickWindow::frameSwapped, &application, [] {
            std::printf("first frame %.1f ms after process start\n", StartupClock::millisecondsSinceProcessStart());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }, Qt::SingleShotConnection);
    }
    const int status = application.exec();
    SudoAuth::setPasswordPrompt({});
    // Child waits still running are told to stop now, so that nothing below
    // waits on them; the application object's destructor then drains their
    // pool before Qt's own state goes.
    ProcessWaitPool::close();
    return status;
}
