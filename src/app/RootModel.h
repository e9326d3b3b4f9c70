#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppState;

// What the main window shows as a whole: the onboarding in place of
// everything, or the split view whose detail is the engine setup screen
// while the engine is missing and otherwise the selected feature's screen;
// and the window's title and subtitle.
class RootModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool showsOnboarding READ showsOnboarding NOTIFY changed)
    Q_PROPERTY(bool showsSetup READ showsSetup NOTIFY changed)
    Q_PROPERTY(QString feature READ feature NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool hasScreen READ hasScreen NOTIFY changed)
    Q_PROPERTY(QUrl screen READ screen NOTIFY changed)
    Q_PROPERTY(QObject* store READ store NOTIFY changed)
    // The application's access state, for every screen that asks for it.
    Q_PROPERTY(bool fullDiskAccessDenied READ fullDiskAccessDenied NOTIFY changed)

public:
    explicit RootModel(QObject* parent = nullptr);

    AppState* app() const { return m_app; }
    void setApp(AppState* app);

    bool showsOnboarding() const;
    bool showsSetup() const;
    QString feature() const;
    QString title() const;
    // Follows the state on each change of the application state; a new Live
    // Status sample alone does not refresh it.
    QString subtitle() const;
    bool hasScreen() const { return !screen().isEmpty(); }
    QUrl screen() const;
    QObject* store() const;
    bool fullDiskAccessDenied() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<AppState> m_app;
    QList<QMetaObject::Connection> m_connections;
};
