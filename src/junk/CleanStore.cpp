/*
 * Holds the scanned junk plan and keeps its totals, its path index and the category model in step
 * with it. publishPlan replaces the plan and rebuilds what is derived from it; toggles and rule
 * changes then edit the plan in place and tell the models which rows to refresh. Protecting or
 * unprotecting a path changes the skip list file first and reaches the plan when the written rules
 * are read back. Scans, deletions and prompts come in as replaceable functions.
 */
#include "junk/CleanStore.h"

#include "junk/CleanViewCopy.h"
#include "system/files/DirectorySize.h"
#include "junk/JunkPlanModels.h"
#include "junk/JunkWhitelist.h"
#include "junk/SystemJunkNativeScanner.h"
#include "junk/rules/RunningAppProbe.h"
#include "maintenance/installers/InstallerScanner.h"
#include "platform/HostLayout.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/SystemAccess.h"

#include <QStorageInfo>

#include <algorithm>

namespace {

const QString kSkipListFailed = QStringLiteral("Couldn\u2019t update the skip list.");

// Either level is enough: an item can carry the trash category inside a category of another kind.
bool isTrashItem(const SystemJunkPlan::Category& category, const SystemJunkPlan::Item& item)
{
    return category.kind == JunkCategory::trash || item.category == JunkCategory::trash;
}

// The item would take part in a clean (SystemJunkPlan::cleanRequest's rule).
bool isCleanable(const SystemJunkPlan::Category& category, const SystemJunkPlan::Item& item)
{
    if (!item.isSelected || item.protection)
        return false;
    // Items already in the Trash are left out; one with a simulator identifier still takes part,
    // whatever its category.
    return item.removal.simulatorIdentifier() != nullptr || !isTrashItem(category, item);
}

// What an item adds to the selected total. An item of unknown size adds 0 yet can still make a
// clean possible, so a total of 0 does not mean that nothing is ticked.
double countedSelected(const SystemJunkPlan::Category& category, const SystemJunkPlan::Item& item)
{
    if (!item.isSelected || isTrashItem(category, item) || !item.sizeKnown || !item.countsInTotal)
        return 0;
    return item.bytes;
}

} // namespace

// ---- Construction ----------------------------------------------------------------

CleanStore::System CleanStore::realSystem()
{
    System system;
    system.enginePreview = [] { return CleanPlan::scan(); };
    system.nativeScan = [](const QString& home, bool includeSystem, bool deep) {
        return SystemJunkNativeScanner::scan(home, includeSystem, deep);
    };
    system.artifactScan = [] { return ArtifactScanner::measurements(3, DirectorySize::folderSizes); };
    system.installerScan = [] { return InstallerScanner::scan(); };
    system.unavailableRuntimes = [] { return SimulatorRuntimeProbe::unavailable(); };
    system.deleteRuntimes = [](const QStringList& identifiers) {
        return SimulatorRuntimeProbe::deleteRuntimes(identifiers);
    };
    system.runningApps = [] { return RunningAppProbe::current(); };
    // Only Denied counts as no access; any other state is reported as access.
    system.fullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    system.moveToTrash = [](const QString& path) { return TrashService::move(path); };
    system.allocatedSize = [](const QString& path) { return SystemJunkNativeScanner::allocatedSize(path); };
    system.askEmptyTrash = [](std::int64_t count, std::int64_t bytes, bool moved,
                              std::function<void(TrashEmptyChoice)> completion) {
        TrashEmptyAlert::ask(count, bytes, moved, std::move(completion));
    };
    system.reveal = [](const QStringList& paths) { TrashService::reveal(paths); };
    system.now = [] { return QDateTime::currentDateTimeUtc(); };
    return system;
}

CleanStore::CleanStore(QObject* parent) : CleanStore(realSystem(), parent) {}

// The model gets the address of m_plan, not a copy, so a later plan must be assigned into that
// same member.
CleanStore::CleanStore(System system, QObject* parent)
    : QObject(parent), m_system(std::move(system)), m_categories(new JunkCategoryModel(&m_plan, this))
{
    // This and the two functions below are set for a passed-in System too; replacing them means
    // assigning them after construction.
    makeDeleter = [](const QString& root) -> std::unique_ptr<TrashDeleting> {
        return std::make_unique<ProductionTrashDeleter>(root);
    };
    readsFullDiskAccess = [] { return SystemAccess::fullDiskAccess() != FullDiskAccess::Denied; };
    readVolume = [] {
        const QStorageInfo volume(HostLayout::current()->dataVolume);
        // -1 marks a volume that could not be read, since 0 is a possible amount of free space.
        return volume.isValid() ? double(volume.bytesAvailable()) : -1.0;
    };
}

CleanStore::~CleanStore() = default;

// ---- Simple state ------------------------------------------------------------------

bool CleanStore::offersShowInTrash() const
{
    // Landed paths may be empty strings, and those offer nothing: a list of "" and "/a" qualifies,
    // a list of just "" does not.
    return m_cleanCompleted
        && std::any_of(m_landedTrashPaths.cbegin(), m_landedTrashPaths.cend(),
                       [](const QString& path) { return !path.isEmpty(); });
}

void CleanStore::setShowTranscript(bool shown)
{
    if (m_showTranscript == shown)
        return;
    m_showTranscript = shown;
    Q_EMIT showTranscriptChanged();
}

void CleanStore::setDryRun(bool on)
{
    if (m_dryRun == on)
        return;
    m_dryRun = on;
    Q_EMIT dryRunChanged();
}

void CleanStore::setCancelRequested(bool requested)
{
    if (m_cancelRequested == requested)
        return;
    m_cancelRequested = requested;
    Q_EMIT cancelRequestedChanged();
}

QStringList CleanStore::emptyLeftLines() const
{
    QStringList lines;
    for (const TrashLeft& left : m_emptyLeft)
        lines.append(CleanViewCopy::leftLine(left));
    return lines;
}

void CleanStore::setPhase(const LoadPhase& phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

// Stores all four values before signalling once, so listeners never see a new result beside old
// figures. Nothing is compared, so a repeated failure is signalled again.
void CleanStore::setOutcome(std::optional<QString> result, bool completed, double reclaimed, QStringList landed)
{
    m_lastResult = std::move(result);
    m_cleanCompleted = completed;
    m_reclaimedBytes = reclaimed;
    m_landedTrashPaths = std::move(landed);
    Q_EMIT outcomeChanged();
}

QString CleanStore::resolvedHomeURL() const
{
    // The plan's own home wins, so skip rules are resolved against the same home as the items; the
    // runtime's home serves while the plan has none.
    return m_plan.home.isEmpty() ? LarkspanRuntime::homeURL() : m_plan.home;
}

// ---- The plan and its selection --------------------------------------------------------

void CleanStore::publishPlan(SystemJunkPlan plan)
{
    m_plan = std::move(plan);
    // Old positions would lead to the wrong items in the new plan, so the index is emptied before
    // it is refilled.
    m_index.clear();
    m_itemCount = 0;
    qsizetype total = 0;
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories))
        total += category.items.size();
    m_index.reserve(total);
    for (qsizetype c = 0; c < m_plan.categories.size(); ++c) {
        const QList<SystemJunkPlan::Item>& items = m_plan.categories.at(c).items;
        m_itemCount += int(items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            m_index.insert(items.at(i).path, {c, i});
    }
    // The model is reset and the totals recomputed before planChanged goes out, so its listeners
    // read matching rows and figures.
    m_categories->reset();
    refreshSelection();
    Q_EMIT planChanged();
}

void CleanStore::refreshSelection()
{
    // A full recount, for changes that may touch many items; toggleItem adjusts the selected total
    // by difference instead.
    double selected = 0;
    bool cleanable = false;
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories)) {
        for (const SystemJunkPlan::Item& item : category.items) {
            selected += countedSelected(category, item);
            cleanable = cleanable || isCleanable(category, item);
        }
    }
    m_selectedBytes = selected;
    m_hasCleanRequest = cleanable;
    m_reviewBytes = m_plan.reviewBytes();
    m_protectedCount = m_plan.protectedCount();
    Q_EMIT selectionChanged();
}

void CleanStore::toggleItem(const QString& path)
{
    const auto found = m_index.constFind(path);
    if (found == m_index.cend())
        return;
    const auto [c, i] = *found;
    const SystemJunkPlan::Category& category = m_plan.categories.at(c);
    // The state before the toggle is kept as plain values, because the toggle changes the item in
    // place.
    const bool wasCleanable = isCleanable(category, category.items.at(i));
    const double before = countedSelected(category, category.items.at(i));
    const bool wasSelected = category.items.at(i).isSelected;
    m_plan.toggleItemAt(c, i);
    const SystemJunkPlan::Item& item = m_plan.categories.at(c).items.at(i);
    // If the plan left the tick as it was, no total moves and no signal goes out.
    if (item.isSelected == wasSelected)
        return;
    // Adding the difference avoids summing the whole plan: with 300 selected, unticking an item of
    // 100 gives 300 + (0 - 100) = 200.
    m_selectedBytes += countedSelected(category, item) - before;
    if (isCleanable(category, item) != wasCleanable) {
        if (isCleanable(category, item)) {
            // One cleanable item is enough, so ticking one settles the answer without a search.
            m_hasCleanRequest = true;
        } else {
            // Only a full look tells whether anything else is still ticked.
            m_hasCleanRequest = false;
            for (const SystemJunkPlan::Category& each : std::as_const(m_plan.categories)) {
                for (const SystemJunkPlan::Item& other : each.items) {
                    if (isCleanable(each, other)) {
                        m_hasCleanRequest = true;
                        break;
                    }
                }
                // The inner break leaves only the item loop; this one ends the search at the first
                // hit.
                if (m_hasCleanRequest)
                    break;
            }
        }
    }
    // The item model can be null; the category is told of the change either way.
    if (JunkItemModel* items = m_categories->items(c))
        items->rowsChanged(i, i);
    m_categories->selectionChanged(c);
    Q_EMIT selectionChanged();
}

void CleanStore::toggleCategory(const QString& kindText)
{
    const std::optional<JunkCategory> kind = junkCategoryFromString(kindText);
    if (!kind)
        return;
    for (qsizetype c = 0; c < m_plan.categories.size(); ++c) {
        if (m_plan.categories.at(c).kind != *kind)
            continue;
        // The ticks are noted first and compared afterwards to find out which items the toggle
        // really changed.
        QList<bool> before;
        for (const SystemJunkPlan::Item& item : m_plan.categories.at(c).items)
            before.append(item.isSelected);
        m_plan.toggleCategory(*kind);
        // The changed rows are reported as one range: if rows 1 and 4 changed, first is 1 and last
        // is 4, and rows 2 and 3 are refreshed with them.
        qsizetype first = -1;
        qsizetype last = -1;
        const QList<SystemJunkPlan::Item>& items = m_plan.categories.at(c).items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).isSelected != before.at(i)) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        // No tick changed, so the totals still hold and nothing is signalled.
        if (first < 0)
            return;
        if (JunkItemModel* model = m_categories->items(c))
            model->rowsChanged(first, last);
        m_categories->selectionChanged(c);
        refreshSelection();
        return;
    }
}

void CleanStore::reapplyRules(const QStringList& rules)
{
    using Protection = SystemJunkPlan::Item::Protection;
    // Protection and tick are both recorded, since new rules can change either. The comparison
    // goes by position, so reapplyWhitelist must keep the order and number of categories and
    // items.
    QList<QList<std::pair<std::optional<Protection>, bool>>> before;
    for (const SystemJunkPlan::Category& category : std::as_const(m_plan.categories)) {
        QList<std::pair<std::optional<Protection>, bool>> states;
        for (const SystemJunkPlan::Item& item : category.items)
            states.append({item.protection, item.isSelected});
        before.append(states);
    }
    m_plan.reapplyWhitelist(rules);
    for (qsizetype c = 0; c < m_plan.categories.size(); ++c) {
        const QList<SystemJunkPlan::Item>& items = m_plan.categories.at(c).items;
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const auto& [protection, selected] = before.at(c).at(i);
            if (items.at(i).protection != protection || items.at(i).isSelected != selected) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        // An unchanged category is passed over, not the end of the work: later ones may still have
        // changed.
        if (first < 0)
            continue;
        if (JunkItemModel* model = m_categories->items(c))
            model->rowsChanged(first, last);
        m_categories->selectionChanged(c);
    }
    // Runs once after all categories, even when no row changed.
    refreshSelection();
}

// ---- The skip list ---------------------------------------------------------------------------

void CleanStore::failSkipListEdit()
{
    // This also replaces the outcome of the last clean: completed turns false and the landed paths
    // are emptied, so the offer to show them in the Trash goes too.
    setOutcome(kSkipListFailed, false, 0, {});
}

void CleanStore::protect(const QString& path)
{
    const QString home = resolvedHomeURL();
    const QString url = JunkWhitelist::fileURL(home);
    // A file that exists but cannot be read is someone's data: never replaced.
    const Expected<QString, JunkWhitelistError> text = JunkWhitelist::read(url);
    if (!text) {
        failSkipListEdit();
        return;
    }
    const Expected<QString, JunkWhitelistError> added = JunkWhitelist::adding(path, *text, home);
    // The write is not reached when adding failed. Either failure leaves the plan as it was.
    if (!added || !JunkWhitelist::write(*added, url)) {
        failSkipListEdit();
        return;
    }
    // The rules are read back from the file, so the plan follows what was stored.
    reapplyRules(JunkWhitelist::rules(url, home));
}

void CleanStore::unprotect(const QString& path)
{
    const QString home = resolvedHomeURL();
    const QString url = JunkWhitelist::fileURL(home);
    // The rule that matches is what gets removed, and it need not equal the path. Other items may
    // have depended on it, so the whole plan is gone over afterwards.
    const QString rule = JunkWhitelist::matchingRule(path, JunkWhitelist::rules(url, home));
    // Without a matching rule the file stays untouched and no failure is reported.
    if (rule.isEmpty())
        return;
    const Expected<QString, JunkWhitelistError> text = JunkWhitelist::read(url);
    if (!text || !JunkWhitelist::write(JunkWhitelist::removing(rule, *text, home), url)) {
        failSkipListEdit();
        return;
    }
    reapplyRules(JunkWhitelist::rules(url, home));
}
