/*
 * Turns the category, action identifier and user information of a notification response into one
 * AlertAction, or none. parse first extracts the optional volume and drive, then compares the
 * action identifier with the known buttons. Only a click on the notification itself goes on to
 * show, where the category selects the alert key to open.
 */
#include "health/DriveHealthModel.h"

namespace {

// The identifier the notification centre gives a click on the notification
// itself.
const QString kSystemDefaultAction = QStringLiteral("com.apple.UNNotificationDefaultActionIdentifier");

// The type is checked before reading because QVariant would otherwise convert, say, a number into
// text and yield an identity nobody sent.
std::optional<QString> textOf(const QVariantMap& userInfo, const QString& key)
{
    const auto found = userInfo.constFind(key);
    if (found == userInfo.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

// The show action of a category: what a click on the notification opens.
std::optional<AlertAction> show(const QString& category, const std::optional<VolumeID>& volume,
                                const std::optional<DriveID>& drive)
{
    const std::optional<AlertCategory> known = alertCategoryFromString(category);
    if (!known)
        return std::nullopt;
    // Storage categories need the volume and the SMART category needs the drive, since their keys
    // carry that identity; the battery key carries none.
    switch (*known) {
    case AlertCategory::storageLow:
        if (volume)
            return AlertAction{AlertAction::Show{AlertKey::low(*volume)}};
        return std::nullopt;
    case AlertCategory::storageCritical:
        if (volume)
            return AlertAction{AlertAction::Show{AlertKey::critical(*volume)}};
        return std::nullopt;
    case AlertCategory::healthSmart:
        if (drive)
            return AlertAction{AlertAction::Show{AlertKey::smartFailing(*drive)}};
        return std::nullopt;
    case AlertCategory::healthBattery:
        return AlertAction{AlertAction::Show{AlertKey::batteryService()}};
    }
    return std::nullopt;
}

} // namespace

std::optional<AlertAction> AlertAction::parse(const QString& category, const QString& action,
                                              const QVariantMap& userInfo)
{
    std::optional<VolumeID> volume;
    if (const std::optional<QString> text = textOf(userInfo, QStringLiteral("volume")))
        volume = VolumeID{*text};
    std::optional<DriveID> drive;
    if (const std::optional<QString> text = textOf(userInfo, QStringLiteral("drive")))
        drive = DriveID{*text};

    if (action == QLatin1String("reviewJunk"))
        return AlertAction{ReviewJunk{}};
    if (action == QLatin1String("openDiskMap"))
        return AlertAction{OpenDiskMap{}};
    if (action == QLatin1String("backUpNow"))
        return AlertAction{BackUpNow{}};
    if (action == QLatin1String("learnMore"))
        return AlertAction{LearnMore{}};
    // The action holds only the scope to silence, not the duration, so the 24 hours named in the
    // identifier do not travel with it.
    if (action == QLatin1String("snooze24h"))
        return volume ? std::optional(AlertAction{Snooze{SnoozeScope::volume(*volume)}}) : std::nullopt;
    if (action == QLatin1String("snooze7d"))
        return drive ? std::optional(AlertAction{Snooze{SnoozeScope::drive(*drive)}}) : std::nullopt;
    // Tested after the buttons, so the category never overrides a button's meaning.
    if (action.isEmpty() || action == kSystemDefaultAction)
        return show(category, volume, drive);
    return std::nullopt;
}
