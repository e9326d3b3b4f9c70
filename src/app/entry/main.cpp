#include "app/LaunchOptions.h"
#include "platform/ProgramIdentity.h"
#include "platform/ChildProcess.h"
#include "system/LarkspanRuntime.h"
#include "system/VerifyWindowPreferences.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Larkspan_AppPlugin)

int main(int argc, char* argv[])
{
    ChildProcess::ignoreSigpipe();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(ProgramIdentity::name());
    QGuiApplication::setOrganizationDomain(ProgramIdentity::bundleIdentifierPrefix());
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Before anything reads a setting or a path: a fixture home replaces the
    // real one everywhere, and a verification build keeps its window settings
    // inside that fixture.
    LarkspanRuntime::adopt(application.arguments(), LarkspanRuntime::processEnvironment());
    VerifyWindowPreferences::installFromProcess();

    const LaunchOptions options = LaunchOptions::parse(application.arguments().mid(1));
    Q_UNUSED(options);

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &application,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Larkspan/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return application.exec();
}
