#include "app/ApplicationRoot.h"

#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/SudoAuth.h"
#include "system/runtime/VerifyWindowPreferences.h"

#include <QGuiApplication>
#include <QQuickWindow>

void ApplicationRoot::adoptProcess(const QStringList& arguments, const QHash<QString, QString>& environment)
{
    LarkspanRuntime::adopt(arguments, environment);
    // A run on a fixture home is a verification run: its window frames and
    // settings stay inside the fixture and never touch the user's own.
    if (LarkspanRuntime::fixtureHome())
        QGuiApplication::setDesktopFileName(VerifyWindowPreferences::verificationBundleIdentifier());
    VerifyWindowPreferences::installFromProcess();
}

ApplicationRoot::ApplicationRoot(LaunchOptions options, QObject* parent)
    : ApplicationRoot(std::move(options), Parts{}, parent)
{
}

ApplicationRoot::ApplicationRoot(LaunchOptions options, Parts parts, QObject* parent) : QObject(parent)
{
    // The modules live in the program's resources, never in a folder beside it.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    // Qt.quit() from any window takes the one way out. The engine connects
    // it to nothing of its own until a file is loaded through it, which the
    // window director never does; whatever it connected is replaced here.
    disconnect(&m_engine, &QQmlEngine::quit, nullptr, nullptr);
    connect(&m_engine, &QQmlEngine::quit, this, &ApplicationRoot::quit, Qt::QueuedConnection);
    m_confirmations = std::make_unique<QmlConfirmPresenter>(m_engine);
    m_quickLook = std::make_unique<QuickLookPresenter>(m_engine);

    m_app = std::make_unique<AppState>(std::nullopt, std::move(parts.dependencies), std::move(options));
    m_windows = std::make_unique<WindowDirector>(m_engine, *m_app);

    // The administrator password is asked on the GUI thread; the asking
    // thread waits for the answer.
    WindowDirector* windows = m_windows.get();
    SudoAuth::setPasswordPrompt([windows](const QString& reason) {
        std::optional<QString> answer;
        QMetaObject::invokeMethod(
            windows, [&] { answer = windows->askPassword(reason); }, Qt::BlockingQueuedConnection);
        return answer;
    });

    m_extra = std::make_unique<MenuBarExtra>(m_settings, std::move(parts.tray));
    connect(m_extra.get(), &MenuBarExtra::activated, m_windows.get(), &WindowDirector::openPanel);
    connect(&m_settings, &ShellSettings::showMenuBarHUDChanged, this, &ApplicationRoot::followTray);
    followTray();
}

ApplicationRoot::~ApplicationRoot()
{
    SudoAuth::setPasswordPrompt({});
    // Windows go first, while the state and the engine they show still exist.
    m_extra.reset();
    m_windows.reset();
    m_app.reset();
    m_quickLook.reset();
    m_confirmations.reset();
}

QQuickWindow* ApplicationRoot::start()
{
    return m_windows->openMain();
}

int ApplicationRoot::exec()
{
    const int status = QCoreApplication::exec();
    // Child waits still running are told to stop now, so that nothing
    // waits on them; the application object's destructor then drains
    // their pool before Qt's own state goes.
    ProcessWaitPool::close();
    return status;
}

void ApplicationRoot::quit()
{
    QCoreApplication::quit();
}

void ApplicationRoot::followTray()
{
    QGuiApplication::setQuitOnLastWindowClosed(!m_extra->isInserted());
}
