// Feeds arbitrary bytes to the readers of notification traffic: the fixture
// record of posted notifications, a response's category, action and user
// information, and the markup escaping of a notification body. Nothing may
// crash, hang or trip a sanitizer.
#include "health/NotificationSchedulerLive.h"
#include "platform/DesktopNotifications.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)NotificationSchedulerLive::doubledEntries(bytes);

    // Category, action and the two user-information values, split at NULs.
    const QList<QByteArray> parts = bytes.split('\0');
    const auto part = [&](qsizetype i) { return QString::fromUtf8(parts.value(i)); };
    QVariantMap userInfo;
    if (parts.size() > 2)
        userInfo.insert(QStringLiteral("volume"), part(2));
    if (parts.size() > 3)
        userInfo.insert(QStringLiteral("drive"), parts.at(3)); // bytes, not a text
    if (parts.size() > 4)
        userInfo.insert(QStringLiteral("drive"), part(4));
    (void)AlertAction::parse(part(0), part(1), userInfo);
    (void)DesktopNotifications::escapeMarkup(QString::fromUtf8(bytes));
    return 0;
}
