#pragma once

#include "health/DriveHealthModel.h"
#include "platform/DesktopNotifications.h"

#include <QList>
#include <QObject>

#include <functional>

// The process-wide receiver of the user's answers to storage alerts. Each
// response becomes an AlertAction (AlertAction::parse) and goes to the handler
// the storage-health store attaches; actions that come before the store is
// ready wait in arrival order and are handed over on attach. The handler
// always runs in a queued call on the GUI thread of its own, never inside the
// callback that received the response.
//
// GUI thread: attach() and the delegate callback share `handler` and
// `pending` without a lock; a response that arrives on another thread is
// passed to the GUI thread first.
class NotificationRelay : public QObject, public NotificationDelegate {
    Q_OBJECT

public:
    using Handler = std::function<void(const AlertAction&)>;

    // Made on first use on the application's thread; kept for the process
    // lifetime.
    static NotificationRelay& shared();

    explicit NotificationRelay(QObject* parent = nullptr);

    // Installs the handler (replacing any earlier one) and hands it every
    // pending action, oldest first, each in its own queued call. Actions
    // already forwarded are not repeated.
    void attach(Handler handler);

    // The notification centre's callback for a response of the user. The
    // completion handler is called at once, before the action is handled.
    void userNotificationCenter(const NotificationResponse& response,
                                const std::function<void()>& completionHandler) override;

    // Makes this relay the receiver of the centre's responses.
    void becomeDelegate(DesktopNotifications& centre);

    bool isAttached() const { return static_cast<bool>(m_handler); }
    // Actions waiting for a handler, oldest first.
    const QList<AlertAction>& pending() const { return m_pending; }

private:
    void forward(const Handler& handler, const AlertAction& action);

    Handler m_handler;
    QList<AlertAction> m_pending;
};
