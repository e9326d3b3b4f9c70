/*
 * Presents the junk plan to QML as a list of categories, each row handing out a nested list model
 * of its items. Both models hold only a pointer to the plan and read it afresh on every data call,
 * so the plan must outlive them and they learn of changes only by being told. rowsChanged and
 * selectionChanged announce ticks and protections, while reset is needed once categories or items
 * are replaced, since it rebuilds the item models and the size shares.
 */
#include "junk/JunkPlanModels.h"

#include "design/ColorToken.h"
#include "junk/JunkTints.h"
#include "design/formats/ByteFormat.h"
#include "junk/CleanViewCopy.h"

#include <QDateTime>

#include <algorithm>

using Item = SystemJunkPlan::Item;

JunkItemModel::JunkItemModel(const SystemJunkPlan* plan, qsizetype category, QObject* parent)
    : QAbstractListModel(parent), m_plan(plan), m_category(category)
{
}

// A detached model has category -1 and so reports no rows, which also makes data return nothing
// for indexes a view still holds.
int JunkItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_category < 0 || m_category >= m_plan->categories.size())
        return 0;
    return int(m_plan->categories.at(m_category).items.size());
}

QVariant JunkItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Item& item = m_plan->categories.at(m_category).items.at(index.row());
    const bool inTrash = item.category == JunkCategory::trash;
    switch (role) {
    case PathRole: return item.path;
    case TitleRole: return item.title();
    case PathLineRole: return CleanViewCopy::pathLine(item.path, m_plan->home);
    case DetailRole: return item.detail.value_or(QString());
    case SourceLineRole: return CleanViewCopy::sourceLine(item);
    case OwningAppRole: return item.owningApp.value_or(QString());
    // Worked out against the clock at each read; no signal follows as time passes, so a shown text
    // stays until the row is read again.
    case LastUsedRole: return CleanViewCopy::lastUsedText(item.lastUsed, QDateTime::currentDateTime());
    case StatusRole: return CleanViewCopy::statusLabel(item);
    case ToneRole: return toString(CleanViewCopy::statusTone(item));
    case SizeRole: return CleanViewCopy::sizeText(item);
    case CheckStateRole: return item.isSelected ? QStringLiteral("on") : QStringLiteral("off");
    case ShowsTickRole: return !inTrash;
    // Protection decides the last three roles together. An unprotected item can be ticked and
    // protected; a whitelisted one can only be released; one protected for another reason offers
    // none of these.
    case TickableRole: return !inTrash && !item.protection;
    case CanProtectRole: return !item.protection.has_value();
    case CanReleaseRole: return item.protection == Item::Protection::whitelist;
    default: return {};
    }
}

QHash<int, QByteArray> JunkItemModel::roleNames() const
{
    return {
        {PathRole, "path"},
        {TitleRole, "title"},
        {PathLineRole, "pathLine"},
        {DetailRole, "detail"},
        {SourceLineRole, "sourceLine"},
        {OwningAppRole, "owningApp"},
        {LastUsedRole, "lastUsed"},
        {StatusRole, "status"},
        {ToneRole, "tone"},
        {SizeRole, "size"},
        {CheckStateRole, "checkState"},
        {ShowsTickRole, "showsTick"},
        {TickableRole, "tickable"},
        {CanProtectRole, "canProtect"},
        {CanReleaseRole, "canRelease"},
    };
}

// A range that is not wholly inside the current rows is dropped, not clamped.
void JunkItemModel::rowsChanged(qsizetype first, qsizetype last)
{
    if (first < 0 || last < first || last >= rowCount())
        return;
    // Only the roles that ticks and protection affect are named, so views do not re-read titles,
    // paths or sizes.
    Q_EMIT dataChanged(index(int(first)), index(int(last)),
                       {StatusRole, ToneRole, CheckStateRole, TickableRole, CanProtectRole, CanReleaseRole});
}

void JunkItemModel::detach()
{
    beginResetModel();
    // The plan pointer stays the same when the plan is replaced, so keeping the old index would
    // show items of the new plan through this old model.
    m_category = -1;
    endResetModel();
}

JunkCategoryModel::JunkCategoryModel(const SystemJunkPlan* plan, QObject* parent)
    : QAbstractListModel(parent), m_plan(plan)
{
}

int JunkCategoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant JunkCategoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const qsizetype row = index.row();
    // The row was checked against m_items, not the plan, so this holds only while both have the
    // same number of categories; reset restores that match.
    const SystemJunkPlan::Category& category = m_plan->categories.at(row);
    switch (role) {
    case KindRole: return toString(category.kind);
    case TitleRole: return CleanViewCopy::categoryTitle(category.kind);
    case SymbolRole: return CleanViewCopy::categorySymbol(category.kind);
    case TintRole: return toString(JunkTints::tint(category.kind));
    case CheckStateRole: return CleanViewCopy::checkState(m_plan->selectionState(category));
    case TickableRole: return category.kind != JunkCategory::trash;
    case CountLineRole: return CleanViewCopy::countLine(category);
    // Kept from the last reset, unlike the size below, which is summed again at each read.
    case RelativeSizeRole: return m_relative.value(row);
    case SizeRole: return ByteFormat::string(category.totalBytes());
    case ItemsRole: return QVariant::fromValue(static_cast<QObject*>(m_items.at(row)));
    case ItemCountRole: return int(category.items.size());
    default: return {};
    }
}

QHash<int, QByteArray> JunkCategoryModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {TitleRole, "title"},
        {SymbolRole, "symbol"},
        {TintRole, "tint"},
        {CheckStateRole, "checkState"},
        {TickableRole, "tickable"},
        {CountLineRole, "countLine"},
        {RelativeSizeRole, "relativeSize"},
        {SizeRole, "size"},
        {ItemsRole, "items"},
        {ItemCountRole, "itemCount"},
    };
}

// Call with the new plan already in place behind m_plan, as the rows and shares are built from it
// here.
void JunkCategoryModel::reset()
{
    beginResetModel();
    // Emptied before the old models detach, so anything that reacts to their resets finds no rows
    // here instead of models on their way out.
    const QList<JunkItemModel*> old = std::exchange(m_items, {});
    for (JunkItemModel* model : old)
        model->detach();
    m_relative.clear();
    // Each total once: the shares are all against the largest.
    QList<double> totals;
    double largest = 0;
    for (const SystemJunkPlan::Category& category : m_plan->categories) {
        totals.append(category.totalBytes());
        largest = std::max(largest, totals.last());
    }
    for (qsizetype c = 0; c < m_plan->categories.size(); ++c) {
        m_items.append(new JunkItemModel(m_plan, c, this));
        // Totals of 300 and 1200 give shares of 0.25 and 1.0. When every total is zero the shares
        // are 0.0, which avoids dividing by zero.
        m_relative.append(largest > 0 ? std::clamp(totals.at(c) / largest, 0.0, 1.0) : 0.0);
    }
    endResetModel();
    // Delegates that still hold the old models let go of them during the
    // reset; delete them once the event loop comes round.
    for (JunkItemModel* model : old)
        model->deleteLater();
}

// Announces the check box alone; a change in item count or size is not signalled here.
void JunkCategoryModel::selectionChanged(qsizetype category)
{
    if (category < 0 || category >= m_items.size())
        return;
    const QModelIndex at = index(int(category));
    Q_EMIT dataChanged(at, at, {CheckStateRole});
}

// The model belongs to this object and is deleted after the next reset, so callers should ask
// again rather than keep the pointer.
JunkItemModel* JunkCategoryModel::items(qsizetype category) const
{
    return category >= 0 && category < m_items.size() ? m_items.at(category) : nullptr;
}
