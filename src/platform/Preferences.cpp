/*
 * Passes each read and write of a setting either to the process-wide route or to this object's
 * QSettings. The typed readers and setters all go through value() and setValue(), so routing and
 * the change signal are each handled in one place. The route is shared by all instances and
 * guarded by a mutex, while the store belongs to the instance.
 */
#include "platform/Preferences.h"

#include "platform/PreferenceChanges.h"

#include <QSettings>

#include <mutex>

namespace {

std::mutex& routeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const Preferences::Route>& routeStorage()
{
    static std::shared_ptr<const Preferences::Route> route;
    return route;
}

// The route for this key, when one is installed and handles it. The lock is
// released before the route runs: a route may read files or take locks of
// its own.
std::shared_ptr<const Preferences::Route> routeFor(const QString& key)
{
    // The copied pointer keeps the route alive for the caller even if setRoute() replaces it
    // meanwhile.
    std::shared_ptr<const Preferences::Route> route;
    {
        std::lock_guard lock(routeMutex());
        route = routeStorage();
    }
    if (route && route->handles && route->handles(key))
        return route;
    return nullptr;
}

} // namespace

Preferences::Preferences() : m_settings(std::make_unique<QSettings>()) {}

Preferences::Preferences(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
Preferences::~Preferences() = default;
Preferences::Preferences(Preferences&&) noexcept = default;
Preferences& Preferences::operator=(Preferences&&) noexcept = default;

QVariant Preferences::value(const QString& key) const
{
    // A handled key without a read function counts as absent; the store is not asked instead.
    if (const auto route = routeFor(key))
        return route->read ? route->read(key) : QVariant();
    return m_settings->value(key);
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    if (const auto route = routeFor(key)) {
        if (route->write)
            route->write(key, value);
    } else if (value.isValid()) {
        m_settings->setValue(key, value);
    } else {
        m_settings->remove(key);
    }
    // Emitted after the write, so that a receiver that reads the key at once finds the new value.
    // Writing an equal value is announced too.
    Q_EMIT PreferenceChanges::instance().changed(key);
}

void Preferences::remove(const QString& key)
{
    setValue(key, QVariant());
}

void Preferences::setBool(const QString& key, bool value)
{
    setValue(key, value);
}

void Preferences::setInteger(const QString& key, qint64 value)
{
    setValue(key, value);
}

void Preferences::setDouble(const QString& key, double value)
{
    setValue(key, value);
}

void Preferences::setUrl(const QString& key, const QUrl& url)
{
    setValue(key, url.isEmpty() ? QVariant() : QVariant(url.toString(QUrl::FullyEncoded)));
}

bool Preferences::boolValue(const QString& key, bool fallback) const
{
    const QVariant stored = value(key);
    // A value can still be a real bool, for example from a route.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // The INI store gives every value back as text.
    const QString text = stored.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    // Only the exact lower-case words count: "1" or "True" gives the fallback.
    return fallback;
}

qint64 Preferences::integerValue(const QString& key, qint64 fallback) const
{
    bool ok = false;
    // An absent key gives an invalid QVariant, which fails to convert just as "abc" does, so one
    // flag covers both; "42" gives 42.
    const qint64 number = value(key).toLongLong(&ok);
    return ok ? number : fallback;
}

double Preferences::doubleValue(const QString& key, double fallback) const
{
    bool ok = false;
    const double number = value(key).toDouble(&ok);
    return ok ? number : fallback;
}

QString Preferences::stringValue(const QString& key, const QString& fallback) const
{
    const QVariant stored = value(key);
    // A stored empty string is returned as it is; only an absent key gives the fallback.
    return stored.isValid() ? stored.toString() : fallback;
}

QUrl Preferences::urlValue(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QUrl)
        return stored.toUrl();
    return stored.isValid() ? QUrl(stored.toString()) : QUrl();
}

void Preferences::sync()
{
    m_settings->sync();
}

void Preferences::setRoute(std::optional<Route> route)
{
    std::lock_guard lock(routeMutex());
    // Calls already under way finish with the route they copied; later ones see the new one, or
    // the store after nullopt.
    routeStorage() = route ? std::make_shared<const Route>(std::move(*route)) : nullptr;
}
