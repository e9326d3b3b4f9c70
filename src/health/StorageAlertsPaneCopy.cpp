/*
 * Works out what the storage alerts pane shows and how its controls change the settings. On the
 * way out, volumeSections takes each row's rule from currentRule and builds the labels and button
 * states of its four numbers. On the way back, the edit functions write a whole rule into the
 * caller's settings under the volume's id. RuleNumber links the two: its text goes out in the map,
 * and ruleNumberFromString turns such a text back into the number. Nothing is kept between calls.
 */
#include "health/StorageAlertsPaneCopy.h"

#include <cmath>
#include <limits>

namespace StorageAlertsPaneCopy {

namespace {

// Sets the order of the numbers in a section and is also the list ruleNumberFromString searches:
// an enumerator left out here would neither show nor parse.
constexpr RuleNumber kNumbers[] = {RuleNumber::lowGigabytes, RuleNumber::lowPercent, RuleNumber::criticalGigabytes,
                                   RuleNumber::criticalPercent};

double readable(double value)
{
    // NaN has to go before stepped clamps, since std::clamp would hand it back unchanged.
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

QString toString(RuleNumber number)
{
    switch (number) {
    case RuleNumber::lowGigabytes: return QStringLiteral("lowGigabytes");
    case RuleNumber::lowPercent: return QStringLiteral("lowPercent");
    case RuleNumber::criticalGigabytes: return QStringLiteral("criticalGigabytes");
    case RuleNumber::criticalPercent: return QStringLiteral("criticalPercent");
    }
    return {};
}

std::optional<RuleNumber> ruleNumberFromString(const QString& text)
{
    for (RuleNumber number : kNumbers) {
        if (toString(number) == text)
            return number;
    }
    return std::nullopt;
}

Range range(RuleNumber number)
{
    switch (number) {
    case RuleNumber::lowGigabytes: return {1, 500};
    case RuleNumber::lowPercent: return {1, 90};
    case RuleNumber::criticalGigabytes: return {1, 200};
    case RuleNumber::criticalPercent: return {1, 50};
    }
    // Only a value outside the enumerators gets here; the range has no room, so stepped gives 1
    // for it.
    return {1, 1};
}

double numberOf(const VolumeRule& rule, RuleNumber number)
{
    switch (number) {
    case RuleNumber::lowGigabytes: return rule.low.gigabytes;
    case RuleNumber::lowPercent: return rule.low.percent;
    case RuleNumber::criticalGigabytes: return rule.critical.gigabytes;
    case RuleNumber::criticalPercent: return rule.critical.percent;
    }
    return 0;
}

void setNumber(VolumeRule& rule, RuleNumber number, double value)
{
    switch (number) {
    case RuleNumber::lowGigabytes: rule.low.gigabytes = value; break;
    case RuleNumber::lowPercent: rule.low.percent = value; break;
    case RuleNumber::criticalGigabytes: rule.critical.gigabytes = value; break;
    case RuleNumber::criticalPercent: rule.critical.percent = value; break;
    }
}

VolumeRule defaultRule(bool watched)
{
    return VolumeRule::withDefaultThresholds(watched);
}

VolumeRule currentRule(const VolumeRow& row, const AlertSettings& settings)
{
    const auto saved = settings.volumes.find(row.id);
    return saved != settings.volumes.end() ? saved->second : defaultRule(row.thresholds.has_value());
}

QString wholeNumber(double value)
{
    // 14.9 gives "14" and -0.5 gives "0".
    const double whole = std::trunc(readable(value));
    // 2^63 is the first double beyond the range; below it every whole double converts.
    constexpr double limit = 9223372036854775808.0;
    // The limits are tested before the cast, because converting a double outside the range of
    // qint64 is undefined behaviour.
    if (whole >= limit)
        return QString::number(std::numeric_limits<qint64>::max());
    // Strictly less: -2^63 itself fits and converts exactly.
    if (whole < -limit)
        return QString::number(std::numeric_limits<qint64>::min());
    return QString::number(static_cast<qint64>(whole));
}

QString label(RuleNumber number, double value)
{
    switch (number) {
    case RuleNumber::lowGigabytes: return QStringLiteral("Low, ") + wholeNumber(value) + QStringLiteral(" GB");
    case RuleNumber::lowPercent: return QStringLiteral("Low, ") + wholeNumber(value) + QStringLiteral(" percent");
    case RuleNumber::criticalGigabytes:
        return QStringLiteral("Critical, ") + wholeNumber(value) + QStringLiteral(" GB");
    case RuleNumber::criticalPercent:
        return QStringLiteral("Critical, ") + wholeNumber(value) + QStringLiteral(" percent");
    }
    return {};
}

double stepped(RuleNumber number, double value, int direction)
{
    const Range bounds = range(number);
    // Fractions survive a step: 15.5 GB goes to 16.5. A low percentage of 90 raised gives 91 and
    // is clamped back to 90. A stored 700 GB for low lands on 500 in either direction.
    const double next = readable(value) + (direction < 0 ? -1.0 : 1.0);
    return std::clamp(next, bounds.minimum, bounds.maximum);
}

void editWatched(AlertSettings& settings, const VolumeID& volume, bool watched)
{
    const auto saved = settings.volumes.find(volume);
    // With no saved rule the default numbers are saved along with the switch. With one, its
    // numbers stay, so switching a volume off and on again keeps them.
    VolumeRule rule = saved != settings.volumes.end() ? saved->second : defaultRule(watched);
    rule.watched = watched;
    settings.volumes[volume] = rule;
}

void editNumber(AlertSettings& settings, const VolumeID& volume, bool watchedAsShown, RuleNumber number, double value)
{
    const auto saved = settings.volumes.find(volume);
    // watchedAsShown counts only when nothing is saved yet: the new rule then keeps the switch as
    // the user sees it. A saved rule keeps its own flag.
    VolumeRule rule = saved != settings.volumes.end() ? saved->second : defaultRule(watchedAsShown);
    // Stored as given; the range is applied in stepped, not here.
    setNumber(rule, number, value);
    settings.volumes[volume] = rule;
}

QVariantMap text()
{
    return {
        {QStringLiteral("storageAlerts"), QStringLiteral("Storage alerts")},
        {QStringLiteral("openNotificationSettings"), QStringLiteral("Open Notification Settings")},
        {QStringLiteral("smartFailing"), QStringLiteral("SMART failing")},
        {QStringLiteral("batteryService"), QStringLiteral("Battery service recommended")},
        {QStringLiteral("batteryBelowEighty"), QStringLiteral("Battery below 80 percent")},
        {QStringLiteral("noVolumes"), QStringLiteral("Volumes appear here after the first check.")},
        {QStringLiteral("watchThisVolume"), QStringLiteral("Watch this volume")},
    };
}

QString permissionText(bool refusableInSettings)
{
    if (refusableInSettings)
        return QStringLiteral("Notifications are turned off for Larkspan. These readings stay visible.");
    return QStringLiteral("No notification service is running on this desktop, so storage alerts can\u2019t "
                          "be shown. These readings stay visible.");
}

bool showsPermissionRow(NotificationAuthorization permission)
{
    // notDetermined does not show the row, only an outright denial does.
    return permission == NotificationAuthorization::denied;
}

QVariantList volumeSections(const QList<VolumeRow>& volumes, const AlertSettings& settings)
{
    QVariantList sections;
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        const VolumeRow& row = volumes[i];
        const VolumeRule rule = currentRule(row, settings);
        QVariantList numbers;
        for (RuleNumber number : kNumbers) {
            const double value = numberOf(rule, number);
            // A button is enabled when a step would change the value: at 1 the step down is
            // clamped back to 1, so canLower is false. NaN differs from everything, so both
            // buttons stay enabled and a press of either gives 1.
            numbers.append(QVariantMap{
                {QStringLiteral("number"), toString(number)},
                {QStringLiteral("label"), label(number, value)},
                {QStringLiteral("lowerName"), QString(QStringLiteral("Decrease ") + label(number, value))},
                {QStringLiteral("raiseName"), QString(QStringLiteral("Increase ") + label(number, value))},
                {QStringLiteral("canLower"), stepped(number, value, -1) != value},
                {QStringLiteral("canRaise"), stepped(number, value, +1) != value},
            });
        }
        // The index in front keeps keys distinct even when two rows share an id: "0:x" and "1:x".
        sections.append(QVariantMap{
            {QStringLiteral("key"), QString(QString::number(i) + QLatin1Char(':') + row.id.rawValue)},
            {QStringLiteral("id"), row.id.rawValue},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("watched"), row.thresholds.has_value()},
            {QStringLiteral("numbers"), numbers},
        });
    }
    return sections;
}

} // namespace StorageAlertsPaneCopy
