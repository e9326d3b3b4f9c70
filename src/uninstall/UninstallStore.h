#pragma once

#include "engine/ZiveApp.h"

#include <QList>
#include <QObject>

// The Uninstall store. This is its least form: the listed applications and
// the mode, empty until the Uninstall screen fills them.
class UninstallStore : public QObject {
    Q_OBJECT

public:
    enum class Mode { uninstall, reset, leftovers };
    Q_ENUM(Mode)

    // Applications owned by the administrator are removed through the file
    // manager; the application state passes the default.
    explicit UninstallStore(bool administratorOwned = false, QObject* parent = nullptr);

    const QList<ZiveApp>& apps() const { return m_apps; }
    void setApps(QList<ZiveApp> apps);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

Q_SIGNALS:
    void appsChanged();
    void modeChanged();

private:
    bool m_administratorOwned = false;
    QList<ZiveApp> m_apps;
    Mode m_mode = Mode::uninstall;
};
