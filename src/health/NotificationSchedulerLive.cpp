/*
 * Turns alert deliveries into desktop notifications, or into a JSON record when a fixture is in
 * use. The functions without a notifier argument pick the mode: fixture first, then unit tests,
 * and only then the overload that takes the session's notifier. The overloads and the builders
 * behind them do not ask for the mode. A delivery's key decides the request's identifier, its
 * category and so its buttons, and the user info, which NotificationRelay reads from the response
 * to rebuild the action.
 */
#include "health/NotificationSchedulerLive.h"

#include "platform/ProgramIdentity.h"
#include "platform/SafeFileWrite.h"
#include "platform/SystemSettings.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace NotificationSchedulerLive {

namespace {

// Appends read the whole record and write it back: one at a time.
QMutex& recordLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

NotificationAuthorization permission()
{
    // The fixture's desktop answers as a real one does, allowed or not: an
    // answer left open would keep the alerts switch off with nothing said.
    if (const std::optional<LarkspanRuntime::Doubles> doubles = LarkspanRuntime::currentDoubles())
        return doubles->notificationService ? NotificationAuthorization::authorized
                                            : NotificationAuthorization::denied;
    // Asked after the fixture, so a unit test that sets up doubles still gets their answer.
    if (LarkspanRuntime::isRunningUnitTests())
        return NotificationAuthorization::notDetermined;
    return permission(DesktopNotifications::session());
}

NotificationAuthorization requestPermission()
{
    return permission();
}

void deliver(const Delivery& delivery)
{
    // The fixture comes before the unit-test check: in the other order a test run with a fixture
    // home would return early and record nothing.
    if (const std::optional<QString> home = LarkspanRuntime::fixtureHome()) {
        appendDoubled(delivery, *home);
        return;
    }
    if (LarkspanRuntime::isRunningUnitTests())
        return;
    deliver(delivery, DesktopNotifications::session());
}

void registerCategories()
{
    if (LarkspanRuntime::fixtureHome() || LarkspanRuntime::isRunningUnitTests())
        return;
    registerCategories(DesktopNotifications::session());
}

NotificationAuthorization permission(const DesktopNotifications& notifier)
{
    return notifier.isAvailable() ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
}

void deliver(const Delivery& delivery, DesktopNotifications& notifier)
{
    // A refusal changes nothing: the ledger already counts the alert as sent.
    (void)notifier.post(request(delivery));
}

void registerCategories(DesktopNotifications& notifier)
{
    notifier.setCategories(categories());
}

QList<NotificationCategory> categories()
{
    // The first text of each pair is the identifier and the second the button's label. Identifiers
    // must stay in step with AlertAction::parse, which receives the chosen one from the relay.
    const QList<NotificationAction> storage{
        {QStringLiteral("reviewJunk"), QStringLiteral("Review junk")},
        {QStringLiteral("openDiskMap"), QStringLiteral("Open Disk Map")},
        {QStringLiteral("snooze24h"), QStringLiteral("Snooze 24 h")},
    };
    // "Back Up Now" opens the backup settings: offered only where they open.
    QList<NotificationAction> smart;
    if (SystemSettings::available())
        smart.append({QStringLiteral("backUpNow"), QStringLiteral("Back Up Now")});
    smart.append({QStringLiteral("learnMore"), QStringLiteral("Learn More")});
    smart.append({QStringLiteral("snooze7d"), QStringLiteral("Snooze for 7 Days")});
    return {
        {toString(AlertCategory::storageLow), storage},
        {toString(AlertCategory::storageCritical), storage},
        {toString(AlertCategory::healthSmart), smart},
        {toString(AlertCategory::healthBattery), {{QStringLiteral("learnMore"), QStringLiteral("Learn More")}}},
    };
}

// The last return takes every kind not tested above it, so a new kind of key would be filed under
// the battery category until it gets its own test here.
QString categoryIdentifier(const AlertKey& key)
{
    if (std::holds_alternative<AlertKey::Low>(key.value))
        return toString(AlertCategory::storageLow);
    if (std::holds_alternative<AlertKey::Critical>(key.value))
        return toString(AlertCategory::storageCritical);
    if (std::holds_alternative<AlertKey::SmartFailing>(key.value))
        return toString(AlertCategory::healthSmart);
    return toString(AlertCategory::healthBattery);
}

QVariantMap userInfo(const AlertKey& key)
{
    if (const auto* low = std::get_if<AlertKey::Low>(&key.value))
        return {{QStringLiteral("volume"), low->volume.rawValue}};
    if (const auto* critical = std::get_if<AlertKey::Critical>(&key.value))
        return {{QStringLiteral("volume"), critical->volume.rawValue}};
    if (const auto* smart = std::get_if<AlertKey::SmartFailing>(&key.value))
        return {{QStringLiteral("drive"), smart->drive.rawValue}};
    return {};
}

NotificationRequest request(const Delivery& delivery)
{
    return NotificationRequest{delivery.key.requestIdentifier(), delivery.title, delivery.body,
                               categoryIdentifier(delivery.key), userInfo(delivery.key)};
}

QString doubledNotificationsPath(const QString& home)
{
    return home + QStringLiteral("/Library/Application Support/") + ProgramIdentity::name()
        + QStringLiteral("/doubled-notifications.json");
}

// All or nothing: [{"id":"a"},{"id":1}] gives nullopt because of the one number, while [] gives an
// empty array, which is a valid record.
std::optional<QJsonArray> doubledEntries(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray entries = document.array();
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject object = entry.toObject();
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            if (!member.value().isString())
                return std::nullopt;
        }
    }
    return entries;
}

void appendDoubled(const Delivery& delivery, const QString& home)
{
    const QString path = doubledNotificationsPath(home);
    // Held to the end of the function, over both the read and the replace. Two interleaved
    // deliveries would each write back the old array plus their own entry, and one entry would be
    // lost.
    QMutexLocker locker(&recordLock());
    QDir().mkpath(QFileInfo(path).absolutePath());

    QJsonArray entries;
    QFile existing(path);
    // A missing file fails to open and leaves the array empty, so the first delivery starts a
    // record with one entry.
    if (existing.open(QIODevice::ReadOnly))
        entries = doubledEntries(existing.readAll()).value_or(QJsonArray{});
    // Releases the file before it is replaced below; closing does nothing when the open failed.
    existing.close();

    // The values must all stay texts: doubledEntries rejects the whole array for a single number,
    // and the next append would then start again from an empty one.
    entries.append(QJsonObject{
        {QStringLiteral("id"), delivery.key.requestIdentifier()},
        {QStringLiteral("title"), delivery.title},
        {QStringLiteral("body"), delivery.body},
    });
    (void)SafeFileWrite::replace(home, path, QJsonDocument(entries).toJson(QJsonDocument::Indented));
}

} // namespace NotificationSchedulerLive
