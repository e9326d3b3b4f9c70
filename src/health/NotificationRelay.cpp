/*
 * Turns notification responses into alert actions and routes them to one handler, or into a list
 * while there is none. A response on another thread re-enters the same callback through the event
 * queue of the relay's thread, so parsing and the choice between handler and list happen there.
 */
#include "health/NotificationRelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

NotificationRelay& NotificationRelay::shared()
{
    // Never destroyed: a response may arrive until the process ends.
    static NotificationRelay* relay = [] {
        auto* made = new NotificationRelay;
        // First use may be on a worker thread; without the move, queued calls would wait on that
        // thread's event loop.
        if (QCoreApplication* application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *relay;
}

NotificationRelay::NotificationRelay(QObject* parent) : QObject(parent) {}

void NotificationRelay::attach(Handler handler)
{
    m_handler = std::move(handler);
    // Emptied before forwarding, so a later attach finds none of these actions again.
    const QList<AlertAction> taken = std::exchange(m_pending, {});
    for (const AlertAction& action : taken)
        forward(m_handler, action);
}

void NotificationRelay::userNotificationCenter(const NotificationResponse& response,
                                               const std::function<void()>& completionHandler)
{
    // The queued copy gets an empty completion handler because the real one runs here, once.
    if (QThread::currentThread() != thread()) {
        // Keep handler and pending on one thread: take the response there.
        QMetaObject::invokeMethod(
            this, [this, response] { userNotificationCenter(response, [] {}); }, Qt::QueuedConnection);
        if (completionHandler)
            completionHandler();
        return;
    }
    const std::optional<AlertAction> action =
        AlertAction::parse(response.category, response.actionIdentifier, response.userInfo);
    if (action) {
        if (m_handler)
            forward(m_handler, *action);
        else
            m_pending.append(*action);
    }
    if (completionHandler)
        completionHandler();
}

void NotificationRelay::becomeDelegate(DesktopNotifications& centre)
{
    centre.setDelegate(this);
}

void NotificationRelay::forward(const Handler& handler, const AlertAction& action)
{
    QMetaObject::invokeMethod(
        this, [handler, action] { handler(action); }, Qt::QueuedConnection);
}
