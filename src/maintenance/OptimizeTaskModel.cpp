/*
 * Serves the store's plan as list rows without copying it: m_order maps each display row to an
 * index in the plan, and data looks the task up through it. replacePlan wraps a change in a model
 * reset and rebuilds the mapping, while tickChanged refreshes a single row. Adding, removing or
 * moving tasks outside replacePlan would leave the indices stale.
 */
#include "maintenance/OptimizeTaskModel.h"

#include "maintenance/OptimizeViewCopy.h"

OptimizeTaskModel::OptimizeTaskModel(const OptimizePlan* plan, QObject* parent)
    : QAbstractListModel(parent), m_plan(plan)
{
    reorder();
}

void OptimizeTaskModel::reorder()
{
    // The screen's order, by each task's unique key.
    m_order.clear();
    // sortedTasks returns copies, so each one is traced back to its place by key. With A healthy
    // at 0 and B failed at 1, the sorted order is B, A and m_order becomes [1, 0].
    for (const OptimizeTask& shown : OptimizeViewCopy::sortedTasks(*m_plan)) {
        for (qsizetype i = 0; i < m_plan->tasks.size(); ++i) {
            if (m_plan->tasks.at(i).key == shown.key) {
                m_order.append(i);
                break;
            }
        }
    }
}

int OptimizeTaskModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_order.size());
}

QVariant OptimizeTaskModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const OptimizeTask& task = m_plan->tasks.at(m_order.at(index.row()));
    switch (role) {
    case KeyRole: return task.key;
    case NameRole: return task.name;
    case LineRole: return OptimizeViewCopy::taskLine(task);
    case EmphasisedRole: return OptimizeViewCopy::emphasised(task.status);
    case StatusRole: return task.statusLabel();
    case ToneRole: return toString(OptimizeViewCopy::tone(task.status));
    case CheckStateRole: return task.isSelected ? QStringLiteral("on") : QStringLiteral("off");
    case ChoosableRole: return task.canChoose();
    case AdminRole: return task.requiresPrivileges;
    default: return {};
    }
}

QHash<int, QByteArray> OptimizeTaskModel::roleNames() const
{
    return {
        {KeyRole, "key"},       {NameRole, "name"},         {LineRole, "line"},
        {EmphasisedRole, "emphasised"}, {StatusRole, "status"}, {ToneRole, "tone"},
        {CheckStateRole, "checkState"}, {ChoosableRole, "choosable"}, {AdminRole, "admin"},
    };
}

void OptimizeTaskModel::replacePlan(const std::function<void()>& change)
{
    beginResetModel();
    // The change must fall between begin and end of the reset, with the mapping rebuilt before the
    // end, because views read the rows again as soon as the reset ends.
    change();
    reorder();
    endResetModel();
}

void OptimizeTaskModel::tickChanged(const QString& key)
{
    for (qsizetype row = 0; row < m_order.size(); ++row) {
        if (m_plan->tasks.at(m_order.at(row)).key == key) {
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {CheckStateRole});
            return;
        }
    }
}
