#include "system/runtime/VerifyWindowPreferences.h"

#include "platform/ProgramIdentity.h"
#include "platform/Preferences.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace VerifyWindowPreferences {

namespace {

struct State {
    std::mutex lock;
    std::optional<QString> fixture;
    bool installed = false;
};

State& state()
{
    static State shared;
    return shared;
}

// Each write reads the whole file and rewrites it; writes are serialized so
// that two threads never lose each other's keys.
std::mutex& fileLock()
{
    static std::mutex lock;
    return lock;
}

// The fixture home while the route is installed.
std::optional<QString> capturingHome()
{
    std::lock_guard lock(state().lock);
    return state().installed ? state().fixture : std::nullopt;
}

QVariantMap readDictionary(const QString& home)
{
    const QVariant stored = PropertyList::readFile(preferencesFilePath(home));
    return stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
}

Preferences::Route route()
{
    Preferences::Route route;
    route.handles = [](const QString& key) { return isHandledKey(key) && capturingHome().has_value(); };
    route.read = [](const QString& key) {
        const std::optional<QString> home = capturingHome();
        return home ? value(*home, key) : QVariant();
    };
    route.write = [](const QString& key, const QVariant& stored) {
        if (const std::optional<QString> home = capturingHome())
            write(*home, key, stored);
    };
    return route;
}

} // namespace

QString verificationBundleIdentifier()
{
    return ProgramIdentity::bundleIdentifier() + QStringLiteral(".verify");
}

bool shouldInstall(const std::optional<QString>& bundleID, const std::optional<QString>& fixture)
{
    return bundleID && *bundleID == verificationBundleIdentifier() && fixture.has_value();
}

void install(const std::optional<QString>& bundleID, const std::optional<QString>& home)
{
    if (!home || !shouldInstall(bundleID, home))
        return;
    {
        std::lock_guard lock(state().lock);
        state().fixture = home;
        if (state().installed)
            return;
    }
    // Unlike swapping the settings object's methods, installing a route
    // cannot fail halfway, so there is nothing to undo.
    Preferences::setRoute(route());
    std::lock_guard lock(state().lock);
    state().installed = true;
}

QString processBundleIdentifier()
{
    // The desktop file name is a property of the GUI application object;
    // reading it by name keeps this layer free of the GUI library.
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        const QString id = application->property("desktopFileName").toString();
        if (!id.isEmpty())
            return id;
    }
    return ProgramIdentity::bundleIdentifier();
}

bool installFromProcess()
{
    install(processBundleIdentifier(), LarkspanRuntime::fixtureHome());
    return isInstalled();
}

bool isInstalled()
{
    std::lock_guard lock(state().lock);
    return state().installed;
}

bool isHandledKey(const QString& key)
{
    return key.startsWith(QLatin1String("NSWindow")) || key == QLatin1String("showMenuBarHUD")
        || key == QLatin1String("statusInterval") || key == QLatin1String("ziveBinaryPath");
}

QString preferencesFilePath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("Library/Preferences/") + verificationBundleIdentifier()
                               + QStringLiteral(".plist"));
}

void write(const QString& home, const QString& key, const QVariant& stored)
{
    std::lock_guard lock(fileLock());
    QVariantMap dictionary = readDictionary(home);
    if (stored.isValid())
        dictionary.insert(key, stored);
    else
        dictionary.remove(key);
    // Only inside the fixture home, and never through a link planted there.
    PropertyList::writeFile(home, preferencesFilePath(home), dictionary);
}

QVariant value(const QString& home, const QString& key)
{
    std::lock_guard lock(fileLock());
    return readDictionary(home).value(key);
}

void resetForTesting()
{
    Preferences::setRoute(std::nullopt);
    std::lock_guard lock(state().lock);
    state().fixture.reset();
    state().installed = false;
}

} // namespace VerifyWindowPreferences
