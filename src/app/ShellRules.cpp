/*
 * Makes the shell's display decisions from the values passed in and keeps no state. An empty
 * optional means there is nothing to show, so callers need not test for zero counts or blank texts
 * themselves. Badge rules build a SidebarBadge through its factories, which refuse empty readings,
 * and take the choice of hot rows from DirectionB. The two setup-screen rules also have a side
 * effect: they log engine text that they withhold.
 */
#include "app/ShellRules.h"

#include "app/ShellCopy.h"
#include "design/formats/AvailableSpace.h"
#include "design/formats/ByteFormat.h"
#include "engine/BrandCopy.h"
#include "design/formats/TextCase.h"

#include <algorithm>

namespace ShellRules {

std::optional<SidebarBadge> SidebarBadge::reclaimable(double bytes, std::optional<QString> speech)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(bytes > 0))
        return std::nullopt;
    return SidebarBadge{Reclaimable{bytes}, false, std::move(speech)};
}

std::optional<SidebarBadge> SidebarBadge::apps(int count, bool hot)
{
    if (count < 1)
        return std::nullopt;
    return SidebarBadge{Apps{count}, hot, std::nullopt};
}

std::optional<SidebarBadge> SidebarBadge::attention(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return SidebarBadge{Attention{text}, true, std::nullopt};
}

QString SidebarBadge::text() const
{
    if (const auto* apps = std::get_if<Apps>(&reading))
        return QString::number(apps->count);
    if (const auto* bytes = std::get_if<Reclaimable>(&reading))
        return ByteFormat::string(bytes->bytes);
    // The two tests above leave Attention as the remaining alternative, so this get does not
    // throw. A new alternative in the variant needs its own branch before it, here and in
    // spokenValue.
    return std::get<Attention>(reading).text;
}

QString SidebarBadge::spokenValue() const
{
    // Speech given by the caller replaces the whole value, including the attention suffix, even on
    // a hot badge.
    if (speech && !speech->isEmpty())
        return *speech;
    QString value;
    if (const auto* apps = std::get_if<Apps>(&reading))
        value = apps->count == 1 ? QStringLiteral("1 app") : QString::number(apps->count) + QStringLiteral(" apps");
    else if (const auto* bytes = std::get_if<Reclaimable>(&reading))
        value = ByteFormat::string(bytes->bytes) + QStringLiteral(" reclaimable");
    else
        value = std::get<Attention>(reading).text;
    // Added last, so three hot apps are spoken as "3 apps, needs attention".
    if (hot)
        value += ShellCopy::needsAttentionSuffix();
    return value;
}

std::optional<SidebarBadge> uninstallBadge(int appCount, bool leftoversMode)
{
    // The count goes in only in leftovers mode, and 0 otherwise; the empty list keeps volume
    // levels out of the decision. The badge still shows the count in both modes.
    const QList<DirectionB::Row> rows = DirectionB::hotItems(leftoversMode ? appCount : 0, {});
    return SidebarBadge::apps(appCount, rows.contains(DirectionB::Row::uninstallLeftovers));
}

std::optional<SidebarBadge> driveHealthBadge(const QList<VolumeRow>& volumes)
{
    QList<DirectionB::Arc> levels;
    for (const VolumeRow& volume : volumes) {
        // A volume without thresholds is not watched, so its level must not raise a badge.
        if (!volume.thresholds)
            continue;
        switch (volume.level) {
        case StorageLevel::ok: levels.append(DirectionB::Arc::ok); break;
        case StorageLevel::low: levels.append(DirectionB::Arc::low); break;
        case StorageLevel::critical: levels.append(DirectionB::Arc::critical); break;
        }
    }
    const QList<DirectionB::Row> rows = DirectionB::hotItems(0, levels);
    // Critical is tested before low, so if both rows are hot the badge reads "Critical".
    if (rows.contains(DirectionB::Row::driveHealthCritical))
        return SidebarBadge::attention(ShellCopy::attentionCritical());
    if (rows.contains(DirectionB::Row::driveHealthLow))
        return SidebarBadge::attention(ShellCopy::attentionLow());
    return std::nullopt;
}

QString engineLine(const std::optional<QString>& version)
{
    // A version that names the engine is left out and written nowhere.
    if (!version || version->isEmpty() || BrandCopy::mentionsEngine(*version))
        return ShellCopy::engineLineBare();
    return ShellCopy::engineLineBare() + QLatin1Char(' ') + *version;
}

bool footerShown(bool needsPermissionsAttention, std::int64_t capacity, bool hasBootDisk)
{
    return needsPermissionsAttention || capacity > 0 || hasBootDisk;
}

QString volumeName(const QString& measured)
{
    // The volume's own label; the startup disk without one (or with blanks
    // only) is called what it is, never another machine's disk name.
    return measured.trimmed().isEmpty() ? ShellCopy::volumeNameFallback() : measured;
}

QString usedLine(std::int64_t capacity, std::int64_t available)
{
    const std::int64_t free = std::max<std::int64_t>(available, 0);
    // Keeps used between 0 and capacity. Of 1000 bytes with 250 available, 750 are used, giving
    // 75%; with -5 available free becomes 0, giving 100%; with 1200 available used is 0. The cast
    // drops the fraction, so 999 of 1000 reads 99%.
    const std::int64_t used = free < capacity ? capacity - free : 0;
    // Long double keeps the whole-number cut exact for any byte count.
    const std::int64_t percent =
        capacity > 0 ? std::int64_t((static_cast<long double>(used) / static_cast<long double>(capacity)) * 100) : 0;
    return QString::number(percent) + ShellCopy::usedOf() +
           ByteFormat::string(double(std::max<std::int64_t>(capacity, 0)));
}

QString availableLine(std::int64_t available, std::int64_t purgeable)
{
    // The clamp has to come before the cast, since a negative value turned unsigned would become a
    // huge amount of free space.
    return AvailableSpace::line(quint64(std::max<std::int64_t>(available, 0)),
                                quint64(std::max<std::int64_t>(purgeable, 0)));
}

std::optional<Pill> smartPill(const QString& status)
{
    if (status.isEmpty())
        return std::nullopt;
    const QString text = TextCase::capitalized(status);
    const bool verified = status.toLower().contains(QStringLiteral("verified"));
    return Pill{text, verified ? QStringLiteral("ok") : QStringLiteral("warn")};
}

QString subtitle(Feature feature, const std::optional<ZiveStatus>& sample)
{
    // The sample needs a hardware model to count; a missing processor or memory text is just
    // skipped, so no stray separator appears. Otherwise the feature's own subtitle is used.
    if (feature == Feature::dashboard && sample && !sample->hardware.model.isEmpty()) {
        QStringList parts;
        for (const QString& part : {sample->hardware.model, sample->hardware.cpuModel, sample->hardware.totalRam}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        return parts.join(QStringLiteral(" · "));
    }
    return ::subtitle(feature);
}

std::optional<QString> shownLiveLine(const ZiveSetupPhase& phase)
{
    if (!phase.hasLiveLine() || phase.liveLineText().isEmpty())
        return std::nullopt;
    const QString line = phase.liveLineText();
    if (BrandCopy::mentionsEngine(line)) {
        // Logs on every call, so call this once per phase and keep the result, as
        // SetupScreenModel::refresh does, rather than from a getter that bindings read repeatedly.
        BrandCopy::logHiddenLine(line);
        return ShellCopy::installingNeutralLine();
    }
    return line;
}

std::optional<QString> shownFailureMessage(const ZiveSetupPhase& phase)
{
    if (phase.kind() != ZiveSetupPhase::Kind::failed)
        return std::nullopt;
    const QString message = phase.message();
    if (BrandCopy::mentionsEngine(message)) {
        BrandCopy::logHiddenLine(message);
        return ShellCopy::installerExitedWithError();
    }
    // An empty message is still returned as a value: SetupScreenModel::failed tests whether there
    // is a value, not whether it has text.
    return message;
}

StepBadgeColors stepBadgeColors(bool dark, bool increaseContrast)
{
    // Tested first, so it overrides dark. Equal top and bottom colours make the badge a solid
    // fill.
    if (increaseContrast)
        return {welcomeTextColor(), welcomePanelColor(), welcomePanelColor()};
    if (!dark)
        return {welcomeTextColor(), QColor(0xC2, 0x18, 0x5B), QColor(0x8E, 0x3A, 0x66)};
    // The top colour equals glowColor but is written out separately, so changing one leaves the
    // other as it was.
    return {welcomePanelColor(), QColor(0xFF, 0x7A, 0x4D), QColor(0xFF, 0x3D, 0x81)};
}

bool brandGlows(bool reduceTransparency, bool increaseContrast)
{
    return !(reduceTransparency || increaseContrast);
}

QColor welcomePanelColor() { return QColor(0x2A, 0x12, 0x38); }
QColor welcomeTextColor() { return QColor(0xFF, 0xF6, 0xEC); }
QColor glowColor() { return QColor(0xFF, 0x7A, 0x4D); }

QList<PermissionRow> permissionRows(bool fullDiskAccessDenied, bool hasDownloadsDesktopAccess)
{
    QList<PermissionRow> rows;
    // The two flags point opposite ways: true here means access is missing, while true for the
    // second means it is granted. Denied and no folder access gives both rows; false and true
    // gives an empty list.
    if (fullDiskAccessDenied)
        rows.append(PermissionRow::fullDiskAccess);
    if (!hasDownloadsDesktopAccess)
        rows.append(PermissionRow::downloadsDesktop);
    return rows;
}

} // namespace ShellRules
