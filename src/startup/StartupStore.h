#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The Startup Items store. This is its least form: the home and user it
// inventories and the five probes the application state replaces; the
// inventory itself comes with its screen.
class StartupStore : public QObject {
    Q_OBJECT

public:
    StartupStore(QString home, unsigned uid, QObject* parent = nullptr);

    const QString& home() const { return m_home; }
    unsigned uid() const { return m_uid; }

    // The installed application bundles (paths).
    std::function<QStringList()> apps;
    // The team identifier of the code signature at a path, or none.
    std::function<std::optional<QString>(const QString& path)> team;
    // Whether the machine is enrolled in device management.
    std::function<bool()> enrolled;
    // The system extensions listing, as text.
    std::function<QString()> extensionList;
    // Whether the item of a property list waits for the user's approval.
    std::function<bool(const QString& plistPath)> requiresApproval;

private:
    QString m_home;
    unsigned m_uid = 0;
};
