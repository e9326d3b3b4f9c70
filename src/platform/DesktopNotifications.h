#pragma once

#include <QDBusConnection>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// One answer of the user to a notification: a click on it or on one of its
// buttons, with what the notification was posted with.
struct NotificationResponse {
    QString category;
    QString actionIdentifier; // empty: the notification itself was clicked
    QVariantMap userInfo;
    bool operator==(const NotificationResponse&) const = default;
};

// Who receives the responses. Called on the notifier's thread (the GUI
// thread); the completion handler acknowledges the response.
class NotificationDelegate {
public:
    virtual ~NotificationDelegate() = default;
    virtual void userNotificationCenter(const NotificationResponse& response,
                                        const std::function<void()>& completionHandler) = 0;
};

struct NotificationAction {
    QString identifier;
    QString title; // the button's text
    bool operator==(const NotificationAction&) const = default;
};

// A kind of notification and the buttons every notification of it carries.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
    bool operator==(const NotificationCategory&) const = default;
};

// One notification to show at once.
struct NotificationRequest {
    QString identifier; // a later request with the same identifier replaces the notification
    QString title;
    QString body;       // plain text; escaped here where the service reads markup
    QString category;
    QVariantMap userInfo; // kept here, handed back with a response; never sent
    bool operator==(const NotificationRequest&) const = default;
};

// The desktop's notification service (org.freedesktop.Notifications on the
// session bus) as this program's notification centre. Notifications carry the
// buttons of their category, replace the earlier notification of the same
// request identifier, and come back as responses to the delegate when the
// user clicks them.
//
// Threads: the object lives on the GUI thread, where responses reach the
// delegate. isAvailable(), setCategories() and post() may be called from any
// thread; isAvailable() and post() wait for the bus (a few seconds at most)
// and belong off the GUI thread.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    // The notifier of the user's session bus, made on first use on the
    // application's thread and kept for the process lifetime. Without a
    // session bus it is not connected: nothing is available or posted. It
    // never launches a bus of its own.
    static DesktopNotifications& session();

    explicit DesktopNotifications(const QDBusConnection& connection, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // True when the notification service runs on the bus or the bus can
    // start it.
    bool isAvailable() const;

    // Whether the user can turn this program's notifications off in the
    // desktop's settings. This desktop's service offers no such switch to
    // ask about, so here a refusal always means that no service is running.
    static bool refusableInSettings() { return false; }

    // Replaces the registered categories.
    void setCategories(const QList<NotificationCategory>& categories);
    QList<NotificationCategory> categories() const;

    // Shows the notification; true when the service accepted it.
    bool post(const NotificationRequest& request);

    // Where responses go; none drops them. The delegate must outlive its
    // installation. GUI thread.
    void setDelegate(NotificationDelegate* delegate);

    // The text with "&", "<" and ">" written as the markup's entities.
    static QString escapeMarkup(const QString& text);

    // The action list of the service's call: the default action ("default")
    // first, then identifier and title of each button.
    static QStringList actionList(const QList<NotificationAction>& actions);

    // The name the service shows as the sender.
    static QString applicationName();

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    struct Posted {
        QString requestIdentifier;
        uint id = 0;
        bool open = true; // false once the service reported it closed
        QString category;
        QVariantMap userInfo;
    };

    bool bodyTakesMarkup();

    QDBusConnection m_connection;
    mutable QMutex m_mutex; // guards the members below
    QList<NotificationCategory> m_categories;
    QList<Posted> m_posted; // one entry per request identifier
    std::optional<bool> m_bodyMarkup;
    NotificationDelegate* m_delegate = nullptr; // GUI thread only
};
