#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppState;

// The permissions card: nothing while no permission needs attention,
// otherwise one row per missing permission (Full Disk Access first), each
// with its shortcut to the settings pane.
class PermissionsCalloutModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    // The rows' "Open Settings…" only where the panes can open.
    Q_PROPERTY(bool opensSystemSettings READ opensSystemSettings CONSTANT)

public:
    explicit PermissionsCalloutModel(QObject* parent = nullptr);

    AppState* app() const { return m_app; }
    void setApp(AppState* app);

    bool shown() const;
    // Each row: "row" (its name), "title", "detail".
    QVariantList rows() const;
    QString symbol() const { return QStringLiteral("lock.shield"); }
    static bool opensSystemSettings();

    Q_INVOKABLE void recheck();
    Q_INVOKABLE void openSettingsFor(const QString& row);

Q_SIGNALS:
    void changed();

private:
    QPointer<AppState> m_app;
    QMetaObject::Connection m_connection;
};
