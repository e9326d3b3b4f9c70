#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;

// One window of its kind: made from its QML file with the application's
// engine the first time it is asked for, kept, and shown or brought forward
// at every later request, so there is never a second one. The engine must
// outlive the presenter.
class WindowPresenter : public QObject {
    Q_OBJECT

public:
    WindowPresenter(QQmlEngine& engine, QUrl source, QVariantMap initialProperties, QObject* parent = nullptr);
    ~WindowPresenter() override;

    // Shows the window, making it first when needed; false when it could
    // not be made.
    bool present();

    // The window, once made.
    QQuickWindow* window() const { return m_window; }

Q_SIGNALS:
    // The window was just made (connect its signals here).
    void created(QQuickWindow* window);

private:
    QQmlEngine& m_engine;
    const QUrl m_source;
    const QVariantMap m_initialProperties;
    QPointer<QQuickWindow> m_window;
};
