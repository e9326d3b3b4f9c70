/*
 * Creates a QML window on first request and reuses it afterwards. The guarded pointer turns null
 * if the window is destroyed elsewhere, so the next present() makes a new one and emits created()
 * again, before showing it.
 */
#include "app/help/WindowPresenter.h"

#include <QQmlComponent>
#include <QQmlEngine>

WindowPresenter::WindowPresenter(QQmlEngine& engine, QUrl source, QVariantMap initialProperties, QObject* parent)
    : QObject(parent), m_engine(engine), m_source(std::move(source)), m_initialProperties(std::move(initialProperties))
{
}

WindowPresenter::~WindowPresenter()
{
    delete m_window.data();
}

bool WindowPresenter::present()
{
    if (!m_window) {
        QQmlComponent component(&m_engine, m_source);
        QObject* made = component.createWithInitialProperties(m_initialProperties);
        m_window = qobject_cast<QQuickWindow*>(made);
        if (!m_window) {
            if (component.isError())
                qWarning("%s", qPrintable(component.errorString()));
            // Here the root object is either null or something other than a window; nothing else
            // holds it.
            delete made;
            return false;
        }
        Q_EMIT created(m_window);
    }
    // A window that is up only comes forward; one that is not comes up in
    // front by being shown.
    if (m_window->isVisible())
        m_window->raise();
    else
        m_window->show();
    m_window->requestActivate();
    return true;
}
