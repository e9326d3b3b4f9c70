#pragma once

#include "health/DriveHealthModel.h"
#include "platform/DesktopNotifications.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Storage alerts as desktop notifications: the permission, the four
// categories with their buttons, and one notification per delivery. With a
// fixture home nothing is posted or registered: deliveries are recorded in
// doubled-notifications.json under it, and the permission is the fixture
// desktop's answer (authorized while it runs a notification service, else
// denied), never left open. Under unit tests without a fixture home nothing
// is posted or registered and the permission is notDetermined.
//
// Any thread. permission(), requestPermission() and deliver() wait for the
// session bus (a few seconds at most) or write the fixture's record: call
// them off the GUI thread. Records are appended one at a time.
namespace NotificationSchedulerLive {

// In fixture mode the fixture desktop's answer (authorized, or denied when it
// runs no notification service); notDetermined under unit tests without a
// fixture home; otherwise authorized when the notification service is on the
// session bus, else denied.
NotificationAuthorization permission();
// The same answer: the desktop asks nothing before a notification shows.
NotificationAuthorization requestPermission();
// Posts the delivery (records it in fixture mode); a refusal is ignored.
void deliver(const Delivery& delivery);
// Registers the four categories; nothing in fixture mode or under unit tests.
void registerCategories();

// The same, against one notifier whatever the mode.
NotificationAuthorization permission(const DesktopNotifications& notifier);
void deliver(const Delivery& delivery, DesktopNotifications& notifier);
void registerCategories(DesktopNotifications& notifier);

// ---- The pieces, exposed for tests and fuzzing -----------------------------

// The four categories with their buttons, in their fixed order ("Back Up
// Now" only where settings panes open).
QList<NotificationCategory> categories();
// "storage.low", "storage.critical", "health.smart" or "health.battery".
QString categoryIdentifier(const AlertKey& key);
// "volume" or "drive" with the id text; empty for the battery keys.
QVariantMap userInfo(const AlertKey& key);
// The notification of a delivery.
NotificationRequest request(const Delivery& delivery);

// <home>/Library/Application Support/Larkspan/doubled-notifications.json
QString doubledNotificationsPath(const QString& home);
// The record's entries when the bytes are a JSON array of objects whose
// members are all texts; none otherwise.
std::optional<QJsonArray> doubledEntries(const QByteArray& bytes);
// Appends the delivery to the record under the home; failures are ignored
// and unreadable content is replaced by a new array.
void appendDoubled(const Delivery& delivery, const QString& home);

} // namespace NotificationSchedulerLive
