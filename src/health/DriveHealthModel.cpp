/*
 * Implements the shared operations of the drive health values: ordering of identity texts,
 * conversion between enums and their names, access to current readings, notification identifiers,
 * and upkeep of the alert ledger. Each enum has one table that serves both directions, through
 * nameOf and fromName. The ledger methods are handed the moment to compare with and do not read a
 * clock, so callers decide what "now" is.
 */
#include "health/DriveHealthModel.h"

namespace {

// UTF-16 order equals scalar order except that surrogates (scalars above
// U+FFFF) sort below U+E000..U+FFFF there; lifting them above fixes that.
int scalarRank(char16_t unit)
{
    // The shifted ranges do not overlap: units below U+D800 stay put, U+E000 to U+FFFF move to
    // 0xD800 to 0xF7FF, and surrogates to 0xF800 to 0xFFFF. So U+FF5E (0xF75E) sorts below a pair
    // starting with 0xD83D (0xF83D).
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return int(unit) + 0x2000;
    if (unit >= 0xE000)
        return int(unit) - 0x800;
    return unit;
}

template <typename E>
struct Named {
    E value;
    const char16_t* text;
};

// A value without a row gives a null string, so a new enumerator needs a row in its table as well.
template <typename E, size_t N>
QString nameOf(const Named<E> (&table)[N], E value)
{
    for (const auto& entry : table) {
        if (entry.value == value)
            return QString::fromUtf16(entry.text);
    }
    return {};
}

// The match is exact, including letter case; unknown text gives none rather than a default.
template <typename E, size_t N>
std::optional<E> fromName(const Named<E> (&table)[N], const QString& text)
{
    for (const auto& entry : table) {
        if (text == QStringView(entry.text))
            return entry.value;
    }
    return std::nullopt;
}

const Named<SmartStatus> kSmart[] = {
    {SmartStatus::verified, u"verified"},
    {SmartStatus::failing, u"failing"},
    {SmartStatus::notAvailable, u"notAvailable"},
};
const Named<SmartUnavailable> kUnavailable[] = {
    {SmartUnavailable::needsPrivileges, u"needsPrivileges"},
    {SmartUnavailable::asleep, u"asleep"},
};
const Named<BatteryCondition> kCondition[] = {
    {BatteryCondition::normal, u"normal"},
    {BatteryCondition::serviceRecommended, u"serviceRecommended"},
};
const Named<NotificationAuthorization> kAuthorization[] = {
    {NotificationAuthorization::notDetermined, u"notDetermined"},
    {NotificationAuthorization::authorized, u"authorized"},
    {NotificationAuthorization::denied, u"denied"},
};
// AlertAction::parse finds the category of a clicked notification through these texts, so they
// must equal the category identifiers it is given.
const Named<AlertCategory> kCategory[] = {
    {AlertCategory::storageLow, u"storage.low"},
    {AlertCategory::storageCritical, u"storage.critical"},
    {AlertCategory::healthSmart, u"health.smart"},
    {AlertCategory::healthBattery, u"health.battery"},
};

constexpr qint64 kSentKeptMs = 172'800'000; // 48 hours

} // namespace

// The first differing unit decides. It returns equal only for identical texts, which keeps the
// ordering of VolumeID and DriveID consistent with their equality when they serve as map keys.
std::strong_ordering scalarOrder(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return scalarRank(x) <=> scalarRank(y);
    }
    // One text is a prefix of the other here, so the shorter sorts first: "ab" before "abc".
    return a.size() <=> b.size();
}

QString toString(SmartStatus status) { return nameOf(kSmart, status); }
std::optional<SmartStatus> smartStatusFromString(const QString& text) { return fromName(kSmart, text); }
QString toString(SmartUnavailable reason) { return nameOf(kUnavailable, reason); }
std::optional<SmartUnavailable> smartUnavailableFromString(const QString& text)
{
    return fromName(kUnavailable, text);
}
QString toString(BatteryCondition condition) { return nameOf(kCondition, condition); }
std::optional<BatteryCondition> batteryConditionFromString(const QString& text) { return fromName(kCondition, text); }
QString toString(NotificationAuthorization authorization) { return nameOf(kAuthorization, authorization); }
std::optional<NotificationAuthorization> notificationAuthorizationFromString(const QString& text)
{
    return fromName(kAuthorization, text);
}
QString toString(AlertCategory category) { return nameOf(kCategory, category); }
std::optional<AlertCategory> alertCategoryFromString(const QString& text) { return fromName(kCategory, text); }

// None has several causes: the source is pending, it failed with nothing known before, or the
// computer has no battery.
std::optional<BatteryReading> HealthReadings::currentBattery() const
{
    if (const Battery* battery = this->battery.current())
        return battery->present;
    return std::nullopt;
}

QList<DriveReading> HealthReadings::drivesThatCount() const
{
    if (const QList<DriveReading>* list = drives.current())
        return *list;
    // An empty list can therefore mean "not known" as well as "no drives"; the state of the source
    // tells them apart.
    return {};
}

QString AlertKey::requestIdentifier() const
{
    if (const auto* low = std::get_if<Low>(&value))
        return QStringLiteral("storage.low.") + low->volume.rawValue;
    if (const auto* critical = std::get_if<Critical>(&value))
        return QStringLiteral("storage.critical.") + critical->volume.rawValue;
    if (const auto* smart = std::get_if<SmartFailing>(&value))
        return QStringLiteral("health.smart.") + smart->drive.rawValue;
    if (std::holds_alternative<BatteryService>(value))
        return QStringLiteral("health.battery.service");
    // The one alternative left is BatteryBelowEighty; another alternative added to the variant
    // would also end up with this identifier unless it is tested above.
    return QStringLiteral("health.battery.below-eighty");
}

void AlertLedger::prune(const QDateTime& now)
{
    const QDateTime oldest = now.addMSecs(-kSentKeptMs);
    // A record exactly 48 hours old goes too. After pruning, storageSent can count only within
    // that span, so an earlier "since" finds nothing more.
    sent.removeIf([&](const SentAlert& alert) { return alert.at <= oldest; });
    std::erase_if(snoozedUntil, [&](const auto& entry) { return entry.second <= now; });
}

qint64 AlertLedger::storageSent(const QDateTime& since) const
{
    return std::count_if(sent.cbegin(), sent.cend(),
                         [&](const SentAlert& alert) { return alert.key.isStorage() && alert.at > since; });
}

bool AlertLedger::isSnoozed(const SnoozeScope& scope, const QDateTime& now) const
{
    const auto found = snoozedUntil.find(scope);
    // A snooze is over at its end moment itself, matching prune, so dropping ended entries never
    // changes this answer for the same moment.
    return found != snoozedUntil.end() && found->second > now;
}
