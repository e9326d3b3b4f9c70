/*
 * Joins the fixed feature list with live figures from the app's stores and presents them as rows,
 * a header and a footer. Signals from the stores are gathered into a few coarse ones: a badge
 * change refreshes the badge roles of all rows, while engine, access, status and volume changes
 * reach the header or footer. Selection runs in a circle: select() and step() ask the app to move,
 * and the app's own signal then updates the view. Volume figures are read on a pool thread, and a
 * generation number drops outdated answers.
 */
#include "app/SidebarModel.h"

#include "app/AppState.h"
#include "diskmap/services/SpaceMapVolume.h"
#include "duplicates/DuplicatesStore.h"
#include "junk/CleanStore.h"
#include "maintenance/InstallerStore.h"
#include "maintenance/PurgeStore.h"
#include "overview/StatusStore.h"
#include "platform/Afterwards.h"
#include "platform/HostLayout.h"
#include "system/trash/VolumeRemeasure.h"
#include "uninstall/UninstallStore.h"

#include <QtConcurrent/QtConcurrentRun>

// The default reader asks HostLayout for the data volume at each reading, not once at
// construction. The announcement is connected here and not in setApp(), so it leads to a
// measurement with or without an app.
SidebarModel::SidebarModel(QObject* parent)
    : QAbstractListModel(parent),
      readVolume([] { return SpaceMapVolume::readCapacity(HostLayout::current()->dataVolume); })
{
    connect(&VolumeRemeasure::shared(), &VolumeRemeasure::requested, this, &SidebarModel::measureVolume);
}

void SidebarModel::setApp(AppState* app)
{
    if (app == m_app)
        return;
    // The connections are kept as handles because they start from several objects behind the app.
    // Without this loop the stores of an earlier app would go on refreshing this model.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // The number of rows doesn't depend on the app, but the badges do; the reset makes views read
    // every row again.
    beginResetModel();
    m_app = app;
    endResetModel();
    if (m_app) {
        m_connections << connect(m_app, &AppState::featureChanged, this, [this] {
            Q_EMIT selectionChanged();
            measureVolume();
        });
        m_connections << connect(m_app, &AppState::engineChanged, this, &SidebarModel::headerChanged);
        m_connections << connect(m_app, &AppState::accessChanged, this, &SidebarModel::footerChanged);
        m_connections << connect(m_app->status(), &StatusStore::statusChanged, this, &SidebarModel::footerChanged);
        // Every new plan and every tick changes the selected amount.
        m_connections << connect(m_app->clean(), &CleanStore::selectionChanged, this, &SidebarModel::refreshBadges);
        m_connections << connect(m_app->uninstall(), &UninstallStore::appsChanged, this, &SidebarModel::refreshBadges);
        // The mode needs its own connection: the badge depends on it as well as on the number of
        // apps, so it can change while the list stays the same.
        m_connections << connect(m_app->uninstall(), &UninstallStore::modeChanged, this, &SidebarModel::refreshBadges);
        m_connections << connect(m_app->duplicates(), &DuplicatesStore::reclaimableBytesChanged, this,
                                 &SidebarModel::refreshBadges);
        m_connections << connect(m_app->purge(), &PurgeStore::totalBytesChanged, this, &SidebarModel::refreshBadges);
        m_connections << connect(m_app->installers(), &InstallerStore::totalBytesChanged, this,
                                 &SidebarModel::refreshBadges);
        m_connections << connect(m_app->storageHealth(), &StorageHealthStore::snapshotChanged, this,
                                 &SidebarModel::refreshBadges);
        // The sidebar is shown: measure once now.
        measureVolume();
    }
    // Sent for a null app too, so that bindings let go of the earlier app's values. The last
    // measured volume stays.
    Q_EMIT appChanged();
    Q_EMIT selectionChanged();
    Q_EMIT headerChanged();
    Q_EMIT footerChanged();
}

void SidebarModel::setIncreaseContrast(bool on)
{
    if (on == m_increaseContrast)
        return;
    m_increaseContrast = on;
    // The contrast setting feeds the filled and ink roles, so the rows have to be announced along
    // with the property.
    refreshBadges();
}

void SidebarModel::refreshBadges()
{
    // With no rows, index(rowCount() - 1) would be an invalid index. Naming the roles spares views
    // from reading titles and symbols again.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1),
                           {HasBadgeRole, BadgeTextRole, BadgeSpokenRole, BadgeHotRole, BadgeFilledRole, BadgeInkRole});
    Q_EMIT badgesChanged();
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(kAllFeatures.size());
}

std::optional<ShellRules::SidebarBadge> SidebarModel::badge(Feature feature) const
{
    using ShellRules::SidebarBadge;
    if (!m_app)
        return std::nullopt;
    switch (feature) {
    case Feature::clean:
        return SidebarBadge::reclaimable(m_app->clean()->selectedBytes());
    case Feature::uninstall:
        return ShellRules::uninstallBadge(int(m_app->uninstall()->apps().size()),
                                          m_app->uninstall()->mode() == UninstallStore::Mode::leftovers);
    case Feature::duplicates:
        return SidebarBadge::reclaimable(m_app->duplicates()->reclaimableBytes(), m_app->duplicates()->badgeSpeech());
    case Feature::purge:
        return SidebarBadge::reclaimable(m_app->purge()->totalBytes());
    case Feature::installers:
        return SidebarBadge::reclaimable(m_app->installers()->totalBytes());
    case Feature::driveHealth:
        return ShellRules::driveHealthBadge(m_app->storageHealth()->snapshot().volumes);
    default:
        return std::nullopt;
    }
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Feature feature = kAllFeatures[std::size_t(index.row())];
    switch (role) {
    case FeatureRole: return toString(feature);
    case TitleRole: return title(feature);
    case SymbolRole: return symbol(feature);
    case SectionRole: return title(group(feature));
    default: break;
    }
    // Worked out only for the badge roles; the fixed roles above have returned by now and need no
    // app.
    const std::optional<ShellRules::SidebarBadge> shown = badge(feature);
    switch (role) {
    case HasBadgeRole: return shown.has_value();
    case BadgeTextRole: return shown ? shown->text() : QString();
    case BadgeSpokenRole: return shown ? shown->spokenValue() : QString();
    case BadgeHotRole: return shown && shown->hot;
    case BadgeFilledRole: return shown && shown->filled(m_increaseContrast);
    case BadgeInkRole:
        // Under Increase Contrast a hot badge keeps the chip and speaks in
        // the accent colour instead.
        if (!shown)
            return QString();
        // Filled is tested before hot, so a hot badge that is filled gives "filled". A hot one
        // that isn't gives "accent", and the rest give "plain".
        if (shown->filled(m_increaseContrast))
            return QStringLiteral("filled");
        return shown->hot ? QStringLiteral("accent") : QStringLiteral("plain");
    default: return {};
    }
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    return {{FeatureRole, "feature"},       {TitleRole, "title"},         {SymbolRole, "symbol"},
            {SectionRole, "section"},       {HasBadgeRole, "hasBadge"},   {BadgeTextRole, "badgeText"},
            {BadgeSpokenRole, "badgeSpoken"}, {BadgeHotRole, "badgeHot"}, {BadgeFilledRole, "badgeFilled"},
            {BadgeInkRole, "badgeInk"}};
}

QString SidebarModel::selected() const
{
    return m_app ? m_app->featureName() : QString();
}

void SidebarModel::select(const QString& featureName)
{
    if (!m_app || featureName.isEmpty())
        return;
    m_app->goTo(featureName);
}

void SidebarModel::step(int steps)
{
    if (!m_app)
        return;
    // From row 0, a step of -1 gives -1, which is clamped to 0, so the app is asked for the screen
    // it already shows. A feature not in the list counts as one past the last row.
    const auto* at = std::find(kAllFeatures.begin(), kAllFeatures.end(), m_app->feature());
    const qsizetype index = std::clamp<qsizetype>(qsizetype(at - kAllFeatures.begin()) + steps, 0,
                                                  qsizetype(kAllFeatures.size()) - 1);
    m_app->go(kAllFeatures[std::size_t(index)]);
}

void SidebarModel::showPermissions()
{
    if (m_app)
        m_app->go(Feature::dashboard);
}

void SidebarModel::measureVolume()
{
    // With requests 4 and 5 both under way, the answer to 4 finds the counter at 5 and is dropped,
    // even when it arrives last.
    const quint64 generation = ++m_measureGeneration;
    // The reader is copied into the task, so the pool thread doesn't touch the model's member. An
    // empty reader gives a default headline.
    afterwards(this, QtConcurrent::run([read = readVolume] { return read ? read() : SpaceMapHeadline{}; }),
               [this, generation](const SpaceMapHeadline& volume) {
                   if (generation != m_measureGeneration)
                       return;
                   m_volume = volume;
                   ++m_measureCount;
                   Q_EMIT footerChanged();
               });
}

QString SidebarModel::engineLine() const
{
    return ShellRules::engineLine(m_app ? m_app->ziveVersion() : std::nullopt);
}

bool SidebarModel::permissionIndicatorShown() const
{
    return m_app && m_app->needsPermissionsAttention();
}

bool SidebarModel::footerShown() const
{
    // The status may still be empty, so it is tested before the boot disk is asked for.
    const bool bootDisk = m_app && m_app->status()->status() && m_app->status()->status()->bootDisk();
    return ShellRules::footerShown(permissionIndicatorShown(), m_volume.capacity, bootDisk);
}

std::optional<ShellRules::Pill> SidebarModel::pill() const
{
    if (!m_app || !m_app->status()->status())
        return std::nullopt;
    const auto disk = m_app->status()->status()->bootDisk();
    return disk ? ShellRules::smartPill(disk->smartStatus) : std::nullopt;
}
