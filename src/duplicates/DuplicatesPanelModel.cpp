/*
 * Sits between the store and the panel's view: the store's changed signal runs refresh(), which
 * caches the selected group's title, rows and totals and then emits the model's own changed, so
 * bindings read them again. The notice, the rule name and the progress of a move aren't cached but
 * read from the store on demand. Actions go the other way, as calls on the store, and their effect
 * comes back through the same signal. The model's own state beyond the cache is the folder
 * chooser: whether it is up and whether its rule is for all groups. Without a store the getters
 * fall back to empty or zero values and the actions do nothing.
 */
#include "duplicates/DuplicatesPanelModel.h"

#include "design/formats/TextCase.h"
#include "duplicates/DuplicatesPanelCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "system/quicklook/QuickLookPanel.h"

#include <limits>

namespace {

namespace PanelCopy = DuplicatesPanelCopy;

// Saturating sum. Zero and negative sizes add nothing, so a total that starts at 0 never goes
// negative and max - total can't overflow. With total at max - 5, adding 10 gives max instead of
// wrapping round.
std::int64_t addedBytes(std::int64_t total, std::int64_t bytes)
{
    if (bytes <= 0)
        return total;
    return bytes > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                     : total + bytes;
}

// Ties a menu key to the function that makes its title, so the table can be constexpr while the
// QString is built only when the menu is.
struct PanelMenuRule {
    const char* key;
    QString (*title)();
};

// The rules of the menu, once for the group and once for every group.
constexpr PanelMenuRule kPanelMenuRules[] = {
    {"newest", &PanelCopy::keepNewest},
    {"oldest", &PanelCopy::keepOldest},
    {"shortestPath", &PanelCopy::keepShortestPath},
    {"folder", &PanelCopy::keepInFolder},
};

// Prefix that turns a rule key into its every-group form: "all:newest" is "newest" for all groups.
// chooseRule() strips it again.
const QString kPanelToAll = QStringLiteral("all:");

// Covers the rules that need nothing but their key. "folder" gives nullopt like an unknown key,
// because that rule also needs a path; chooseRule() handles it separately.
std::optional<DuplicateKeepRule> panelRuleFor(const QString& key)
{
    if (key == u"newest")
        return DuplicateKeepRule::newest();
    if (key == u"oldest")
        return DuplicateKeepRule::oldest();
    if (key == u"shortestPath")
        return DuplicateKeepRule::shortestPath();
    return std::nullopt;
}

// The name is built from the title, as in "duplicates.rule:Clear All Ticks", so rewording a title
// also renames its entry. The explicit QString matters where + yields a string builder, which a
// QVariant can't hold.
QVariantMap panelMenuEntry(const QString& key, const QString& title)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("title"), title},
            {QStringLiteral("name"), QString(QStringLiteral("duplicates.rule:") + title)},
            {QStringLiteral("divider"), false}};
}

// Has the same four fields as an entry, so the view can read either kind alike; the number keeps
// the keys of the dividers distinct.
QVariantMap panelMenuDivider(int number)
{
    return {{QStringLiteral("key"), QStringLiteral("divider%1").arg(number)},
            {QStringLiteral("title"), QString()},
            {QStringLiteral("name"), QString()},
            {QStringLiteral("divider"), true}};
}

} // namespace

DuplicatesPanelModel::DuplicatesPanelModel(QObject* parent) : QObject(parent) {}

// The old connection goes first, or the former store would go on refreshing this model. Setting
// null is allowed: refresh() then empties the panel.
void DuplicatesPanelModel::setStore(DuplicatesStore* store)
{
    if (store == m_store)
        return;
    disconnect(m_connection);
    m_store = store;
    if (store)
        m_connection = connect(store, &DuplicatesStore::changed, this, &DuplicatesPanelModel::refresh);
    refresh();
}

// Pure sum over the groups, kept apart from the model's state. Two ticked copies of 4 MB in one
// group of three give copies 2, groups 1 and 8 MB, and clones 2 if that group may free less. The
// shown group is walked again for its own two fields only, so it isn't counted twice in the
// overall ones.
DuplicatesPanelModel::Totals DuplicatesPanelModel::totals(const QList<DuplicateGroup>& groups,
                                                          const QSet<QString>& ticks,
                                                          const std::optional<DuplicateGroup>& shown)
{
    Totals totals;
    for (const DuplicateGroup& group : groups) {
        bool touched = false;
        for (const DuplicateFile& file : group.members) {
            if (!ticks.contains(file.path.text()))
                continue;
            touched = true;
            ++totals.copies;
            totals.bytes = addedBytes(totals.bytes, file.byteSize);
            if (group.mayFreeLess == DuplicateCloneNote::mayFreeLess)
                ++totals.clones;
        }
        // Counted once per group, however many of its copies are ticked.
        totals.groups += touched ? 1 : 0;
    }
    if (shown) {
        for (const DuplicateFile& file : shown->members) {
            if (ticks.contains(file.path.text())) {
                ++totals.groupTicked;
                totals.groupBytes = addedBytes(totals.groupBytes, file.byteSize);
            }
        }
    }
    return totals;
}

// Fills the cached fields before emitting changed, since the signal makes bindings read them at
// once. Group, rows and totals are filled even while the panel is closed; only m_shown depends on
// it being open.
void DuplicatesPanelModel::refresh()
{
    const std::optional<DuplicateGroup> group = has() ? m_store->selectedGroup() : std::nullopt;
    m_shown = has() && m_store->panelOpen() && group.has_value();
    m_title = group ? TextCase::oneLine(DuplicatesNaming::name(*group)) : QString();
    m_groupCopies = group ? group->members.size() : 0;
    m_eachLine = group ? PanelCopy::eachLine(m_groupCopies, group->byteSize) : QString();
    m_quickLookPath = group && !group->members.isEmpty() ? group->members.first().path.text() : QString();
    m_totals = has() ? totals(m_store->groups(), m_store->ticks(), group) : Totals{};
    m_rows.setRows(group ? DuplicatesCopyRows::make(*group, m_store->ticks()) : QList<DuplicatesCopyRows::Row>{});
    Q_EMIT changed();
}

QVariantMap DuplicatesPanelModel::text()
{
    return {{QStringLiteral("close"), PanelCopy::closeTitle()},
            {QStringLiteral("closeLabel"), PanelCopy::closeLabel()},
            {QStringLiteral("ruleMenuLabel"), PanelCopy::ruleMenuLabel()},
            {QStringLiteral("quickLook"), PanelCopy::quickLookTitle()},
            {QStringLiteral("guardTitle"), PanelCopy::guardTitle()},
            {QStringLiteral("keepOther"), PanelCopy::keepTheOtherCopy()},
            {QStringLiteral("ok"), PanelCopy::ok()},
            {QStringLiteral("clearTicks"), PanelCopy::clearTicks()},
            {QStringLiteral("stop"), PanelCopy::stop()},
            {QStringLiteral("chooserTitle"), PanelCopy::folderChooserTitle()}};
}

// Twelve entries: four rules for the group, a divider, the same four for all groups, a divider and
// the two clearing entries.
QVariantList DuplicatesPanelModel::ruleMenu()
{
    QVariantList menu;
    for (const PanelMenuRule& rule : kPanelMenuRules)
        menu << panelMenuEntry(QLatin1String(rule.key), rule.title());
    menu << panelMenuDivider(1);
    for (const PanelMenuRule& rule : kPanelMenuRules)
        menu << panelMenuEntry(kPanelToAll + QLatin1String(rule.key), PanelCopy::toAllGroups(rule.title()));
    menu << panelMenuDivider(2);
    menu << panelMenuEntry(QStringLiteral("clearGroup"), PanelCopy::clearGroupTicks());
    menu << panelMenuEntry(QStringLiteral("clearAll"), PanelCopy::clearAllTicks());
    return menu;
}

QString DuplicatesPanelModel::keptLine() const
{
    return has() ? TextCase::oneLine(PanelCopy::keptByRule(m_store->ruleName())) : QString();
}

QString DuplicatesPanelModel::ruleMenuTitle() const
{
    return TextCase::oneLine(PanelCopy::ruleMenuTitle(has() ? m_store->ruleName() : QString()));
}

bool DuplicatesPanelModel::hasGuard() const
{
    return has() && m_store->guardAlert().has_value();
}

QString DuplicatesPanelModel::guardBody() const
{
    return hasGuard() ? PanelCopy::guardBody(m_store->guardAlert()->twoCopy) : QString();
}

// Asks for the same two things the store's keepTheOtherCopy() needs, so the button isn't offered
// where the store would ignore it.
bool DuplicatesPanelModel::offersKeepOther() const
{
    return hasGuard() && m_store->guardAlert()->twoCopy && m_store->guardAlert()->otherPath.has_value();
}

QString DuplicatesPanelModel::guardSpoken() const
{
    return hasGuard() ? PanelCopy::guardSpoken(m_store->guardAlert()->fileName) : QString();
}

QString DuplicatesPanelModel::ruleResult() const
{
    return has() ? m_store->ruleResult() : QString();
}

QString DuplicatesPanelModel::groupTotals() const
{
    return PanelCopy::groupTotals(m_totals.groupTicked, m_groupCopies, m_totals.groupBytes);
}

QString DuplicatesPanelModel::allTotals() const
{
    return PanelCopy::allTotals(m_totals.copies, m_totals.groups, m_totals.bytes);
}

QString DuplicatesPanelModel::allTotalsSpoken() const
{
    return PanelCopy::allTotalsSpoken(m_totals.copies, m_totals.groups, m_totals.bytes);
}

QString DuplicatesPanelModel::estimate() const
{
    return PanelCopy::estimate(m_totals.clones);
}

QString DuplicatesPanelModel::moveTitle() const
{
    return has() ? PanelCopy::moveTitle(m_store->movingDone(), m_store->movingTotal(), m_totals.bytes)
                 : PanelCopy::moveTitle(0, 0, 0);
}

// Tests the ticks, not the bytes, so ticked empty files can be moved. Both a move's total and
// isMoving() must be clear, which keeps a second move from being requested during the first.
bool DuplicatesPanelModel::moveEnabled() const
{
    return has() && !m_store->ticks().isEmpty() && m_store->movingTotal() == 0 && !m_store->isMoving();
}

bool DuplicatesPanelModel::moving() const
{
    return has() && m_store->movingTotal() >= 1;
}

bool DuplicatesPanelModel::stopsByKey() const
{
    return moving() && m_store->phase() != DuplicatesPhase::scanning;
}

// ---- Actions -------------------------------------------------------------------------

void DuplicatesPanelModel::close()
{
    if (has())
        m_store->setPanelOpen(false);
}

void DuplicatesPanelModel::toggle(const QString& path)
{
    if (has())
        m_store->toggle(path);
}

void DuplicatesPanelModel::chooseRule(const QString& key)
{
    if (!has())
        return;
    // Rules are compared without the prefix, the clearing keys with the whole key: "all:folder"
    // becomes "folder" with toAll set, while "all:clearAll" would match nothing.
    const bool toAll = key.startsWith(kPanelToAll);
    const QString rule = toAll ? key.mid(kPanelToAll.size()) : key;
    if (const std::optional<DuplicateKeepRule> chosen = panelRuleFor(rule)) {
        applyRule(*chosen, toAll);
    } else if (rule == u"folder") {
        // Remembered until folderChosen(), as the chooser's answer carries only the folder.
        m_folderToAll = toAll;
        m_folderChooserOpen = true;
        Q_EMIT changed();
    } else if (key == u"clearGroup") {
        m_store->clearTicks(false);
    } else if (key == u"clearAll") {
        m_store->clearTicks(true);
    }
}

void DuplicatesPanelModel::folderChosen(const QUrl& folder)
{
    if (!m_folderChooserOpen)
        return;
    // Lowered before the rule is applied, so a refresh set off by the store already sees the
    // chooser closed, and a second answer is ignored. A non-local or empty URL closes it without
    // applying a rule.
    m_folderChooserOpen = false;
    if (has() && folder.isLocalFile() && !folder.toLocalFile().isEmpty())
        applyRule(DuplicateKeepRule::folder(folder.toLocalFile()), m_folderToAll);
    Q_EMIT changed();
}

// Callers must have checked has(), as the store is used here unguarded. Setting the selection
// comes first because the store's apply() looks the group up by it and returns without a match.
void DuplicatesPanelModel::applyRule(const DuplicateKeepRule& rule, bool toAll)
{
    // The store rules in the selected group only; when the selection names
    // no group (it went), the panel shows the first listed one, and that is
    // the group the user means.
    if (!toAll) {
        const std::optional<DuplicateGroup> group = m_store->selectedGroup();
        if (!group)
            return;
        if (m_store->selection() != group->id)
            m_store->setSelection(group->id);
    }
    m_store->apply(rule, toAll);
}

void DuplicatesPanelModel::folderCancelled()
{
    if (!m_folderChooserOpen)
        return;
    m_folderChooserOpen = false;
    Q_EMIT changed();
}

void DuplicatesPanelModel::keepTheOtherCopy()
{
    if (has())
        m_store->keepTheOtherCopy();
}

void DuplicatesPanelModel::dismissGuard()
{
    if (has())
        m_store->setGuardAlert(std::nullopt);
}

void DuplicatesPanelModel::quickLook()
{
    if (m_shown && !m_quickLookPath.isEmpty())
        QuickLookPanel::show(m_quickLookPath);
}

// Passes false, so other groups keep their ticks; the menu's "clearAll" is the way to drop every
// tick.
void DuplicatesPanelModel::clearTicks()
{
    if (has())
        m_store->clearTicks(false);
}

// Checks again what the button shows, since a call can arrive by another way or after the state
// has changed.
void DuplicatesPanelModel::requestMove()
{
    if (moveEnabled())
        m_store->requestMove();
}

void DuplicatesPanelModel::stopMove()
{
    if (moving())
        m_store->setStopMove(true);
}
