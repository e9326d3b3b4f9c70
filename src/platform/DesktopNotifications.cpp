/*
 * Posts notifications through blocking D-Bus calls and turns the service's signals into responses
 * for the delegate. post() looks up the category's buttons and the id to replace, sends the call,
 * then records the returned id with the category and user data. A later ActionInvoked signal
 * carries just an id and an action key, so that record is what turns a click into a response.
 * NotificationClosed marks the record so its id is not offered for replacement again. One mutex
 * guards the records, the categories and the cached markup answer, and it is released before each
 * bus call.
 */
#include "platform/DesktopNotifications.h"

#include "platform/ProgramIdentity.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Sent as the first key of the action list and compared again in actionInvoked, so both sides must
// use the same text.
const QString kDefaultAction = QStringLiteral("default");

// A service that does not answer within this time counts as refusing: a
// check waits for each posting before the next.
constexpr int kCallTimeoutMs = 5000;

// The session bus from the environment or the user's runtime folder. A bus
// is never launched here: without one there is nothing to connect to.
QDBusConnection sessionConnection()
{
    const QString name = QStringLiteral("larkspan-notifications");
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // An autolaunch entry would let the bus library start a bus. The whole address is dropped,
    // even if it lists others, and the runtime folder's socket is tried instead.
    if (address.contains(QLatin1String("autolaunch:")))
        address.clear();
    if (address.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket = runtime + QStringLiteral("/bus");
        if (!runtime.isEmpty() && QFileInfo(socket).exists())
            address = QStringLiteral("unix:path=") + socket;
    }
    if (address.isEmpty())
        return QDBusConnection(name); // not connected
    return QDBusConnection::connectToBus(address, name);
}

// Errors and timeouts arrive as error messages and fail the type test. Requiring an argument lets
// callers use constFirst(), which must not be called on an empty list.
bool replyIsOk(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

} // namespace

DesktopNotifications& DesktopNotifications::session()
{
    // Kept for the process lifetime (never destroyed: responses may arrive
    // until the very end).
    static DesktopNotifications* notifier = [] {
        auto* made = new DesktopNotifications(sessionConnection());
        // The first caller may be a worker thread. Slots run through the event loop of the thread
        // the object lives in, so it moves to the application's thread; the move has to be made
        // here, by the thread that created it.
        if (QCoreApplication* application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *notifier;
}

DesktopNotifications::DesktopNotifications(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    if (!m_connection.isConnected())
        return;
    // Naming the service makes the bus library accept these signals only
    // from the name's owner.
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint,QString)));
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint,uint)));
}

DesktopNotifications::~DesktopNotifications()
{
    if (!m_connection.isConnected())
        return;
    m_connection.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                            SLOT(actionInvoked(uint,QString)));
    m_connection.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                            SLOT(notificationClosed(uint,uint)));
}

bool DesktopNotifications::isAvailable() const
{
    // Asks the bus itself, not the service, so the check does not start the service. A running
    // service owns the name; otherwise the bus may still be able to start it on the first call,
    // which the second question finds out.
    if (!m_connection.isConnected())
        return false;
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(bus, busPath, bus, QStringLiteral("NameHasOwner"));
    hasOwner << kService;
    const QDBusMessage owned = m_connection.call(hasOwner, QDBus::Block, kCallTimeoutMs);
    if (replyIsOk(owned) && owned.arguments().constFirst().toBool())
        return true;
    const QDBusMessage activatable = m_connection.call(
        QDBusMessage::createMethodCall(bus, busPath, bus, QStringLiteral("ListActivatableNames")), QDBus::Block,
        kCallTimeoutMs);
    return replyIsOk(activatable) && activatable.arguments().constFirst().toStringList().contains(kService);
}

void DesktopNotifications::setCategories(const QList<NotificationCategory>& categories)
{
    QMutexLocker locker(&m_mutex);
    m_categories = categories;
}

QList<NotificationCategory> DesktopNotifications::categories() const
{
    QMutexLocker locker(&m_mutex);
    return m_categories;
}

bool DesktopNotifications::post(const NotificationRequest& request)
{
    if (!m_connection.isConnected())
        return false;
    // Zero asks the service for a new notification. If a request was posted as id 7 and is still
    // open, posting it again sends 7 and updates it in place; once 7 is closed, zero is sent.
    uint replaces = 0;
    QList<NotificationAction> actions;
    {
        // The lock ends with this block because bodyTakesMarkup() takes the same non-recursive
        // mutex, and because a slot on the GUI thread would otherwise wait as long as the bus call
        // does.
        QMutexLocker locker(&m_mutex);
        for (const Posted& posted : std::as_const(m_posted)) {
            if (posted.requestIdentifier == request.identifier && posted.open)
                replaces = posted.id;
        }
        // An unregistered category leaves the list empty, so the notification has no buttons but
        // can still be clicked.
        for (const NotificationCategory& category : std::as_const(m_categories)) {
            if (category.identifier == request.category)
                actions = category.actions;
        }
    }
    const QString body = bodyTakesMarkup() ? escapeMarkup(request.body) : request.body;

    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)); // normal: shown at once, not sticky
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Order and types must match the Notify signature: the id is unsigned, the empty string stands
    // for no icon, and the final -1, a 32-bit integer, leaves the display time to the service.
    call << applicationName() << replaces << QString() << request.title << body << actionList(actions) << hints
         << qint32(-1);
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, kCallTimeoutMs);
    // A failed posting records nothing, so an earlier entry for the same request stays as it was
    // and its clicks still work.
    if (!replyIsOk(reply))
        return false;
    const uint id = reply.arguments().constFirst().toUInt();

    QMutexLocker locker(&m_mutex);
    Posted made{request.identifier, id, true, request.category, request.userInfo};
    // Overwriting the entry keeps one per request identifier. The list therefore grows with the
    // number of distinct identifiers, not with the number of postings.
    for (Posted& posted : m_posted) {
        if (posted.requestIdentifier == request.identifier) {
            posted = std::move(made);
            return true;
        }
    }
    m_posted.append(std::move(made));
    return true;
}

void DesktopNotifications::setDelegate(NotificationDelegate* delegate)
{
    m_delegate = delegate;
}

QString DesktopNotifications::escapeMarkup(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A single pass over the input keeps the ampersand of an entity just written from being
    // escaped a second time.
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QStringList DesktopNotifications::actionList(const QList<NotificationAction>& actions)
{
    // The list is flat, key then title. One button with identifier "show" and title "Show" gives
    // "default", "", "show", "Show".
    QStringList list{kDefaultAction, QString()};
    for (const NotificationAction& action : actions)
        list << action.identifier << action.title;
    return list;
}

QString DesktopNotifications::applicationName()
{
    return ProgramIdentity::name();
}

void DesktopNotifications::actionInvoked(uint id, const QString& actionKey)
{
    NotificationResponse response;
    {
        // The entry is copied out under the lock and the delegate is called after it is released,
        // so a delegate that calls setCategories() or post() does not deadlock.
        QMutexLocker locker(&m_mutex);
        const Posted* found = nullptr;
        for (const Posted& posted : std::as_const(m_posted)) {
            if (posted.id == id)
                found = &posted;
        }
        if (!found)
            return; // not one of ours, or replaced since
        response.category = found->category;
        response.userInfo = found->userInfo;
    }
    // The default key becomes an empty identifier, which the response defines as a click on the
    // notification itself.
    response.actionIdentifier = actionKey == kDefaultAction ? QString() : actionKey;
    if (m_delegate)
        m_delegate->userNotificationCenter(response, [] {});
}

void DesktopNotifications::notificationClosed(uint id, uint /*reason*/)
{
    // A closed notification cannot be replaced any more; the next posting of
    // its request makes a new one. Its entry stays for a click reported late.
    QMutexLocker locker(&m_mutex);
    for (Posted& posted : m_posted) {
        if (posted.id == id)
            posted.open = false;
    }
}

bool DesktopNotifications::bodyTakesMarkup()
{
    {
        QMutexLocker locker(&m_mutex);
        // The answer is cached once the service has given one. A failed query is not stored, so
        // the next posting asks again.
        if (m_bodyMarkup)
            return *m_bodyMarkup;
    }
    const QDBusMessage reply = m_connection.call(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")), QDBus::Block,
        kCallTimeoutMs);
    // Unknown capabilities: escape, so names never turn into markup.
    if (!replyIsOk(reply))
        return true;
    const bool markup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    // Two threads may both have asked meanwhile; the later one simply stores its answer over the
    // first.
    QMutexLocker locker(&m_mutex);
    m_bodyMarkup = markup;
    return markup;
}
