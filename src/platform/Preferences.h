#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

// The one way to the program's settings.
//
// Values live in the user's settings store (QSettings under the application's
// identity). A route, installed once for the whole process, may take some
// keys elsewhere: reads and writes of the keys it handles go to the route
// and never reach the store.
//
// Instances are cheap and are not shared between threads: each thread makes
// its own (QSettings keeps distinct objects on one file consistent).
class Preferences {
public:
    // Where a handled key goes instead of the store.
    struct Route {
        std::function<bool(const QString& key)> handles;
        std::function<QVariant(const QString& key)> read;                     // invalid: absent
        std::function<void(const QString& key, const QVariant& value)> write; // invalid: remove
    };

    // The user's own settings.
    Preferences();
    // Settings kept in the given file (INI format): for tests and for the
    // settings of another program.
    explicit Preferences(const QString& filePath);
    ~Preferences();
    Preferences(Preferences&&) noexcept;
    Preferences& operator=(Preferences&&) noexcept;

    // The stored value; invalid when the key is absent.
    QVariant value(const QString& key) const;
    // An invalid value removes the key. Every write is announced by
    // PreferenceChanges.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    // Kept as the address's full text; an empty address removes the key.
    void setUrl(const QString& key, const QUrl& url);

    // Typed reads: the fallback when the key is absent or not of the type.
    bool boolValue(const QString& key, bool fallback) const;
    qint64 integerValue(const QString& key, qint64 fallback) const;
    double doubleValue(const QString& key, double fallback) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    QUrl urlValue(const QString& key) const;

    // Writes pending changes of the store to disk.
    void sync();

    // Installs the route of the whole process, replacing any earlier one;
    // nullopt removes it.
    static void setRoute(std::optional<Route> route);

private:
    std::unique_ptr<QSettings> m_settings;
};
