/*
 * Serves the store's groups to QML from a copy kept in m_groups, which setStore and refresh
 * replace and rowCount and data read. Ticks and the selection are not copied: data asks the store
 * for them at each call. Views therefore learn of a store change only once refresh has run.
 */
#include "duplicates/DuplicatesGroupRows.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/TextCase.h"
#include "duplicates/DuplicatesViewCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"

namespace Copy = DuplicatesViewCopy;

namespace {

// Compares ids in order, not contents: a group that lost a copy still matches, while a changed
// order or length does not.
bool sameGroups(const QList<DuplicateGroup>& a, const QList<DuplicateGroup>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DuplicateGroup& x, const DuplicateGroup& y) { return x.id == y.id; });
}

} // namespace

DuplicatesGroupRows::DuplicatesGroupRows(Which which, QObject* parent) : QAbstractListModel(parent), m_which(which) {}

void DuplicatesGroupRows::setStore(DuplicatesStore* store)
{
    beginResetModel();
    m_store = store;
    m_groups = listed();
    endResetModel();
}

QList<DuplicateGroup> DuplicatesGroupRows::listed() const
{
    // The QPointer turns null when the store is destroyed, and the list is then empty at the next
    // refresh.
    if (!m_store)
        return {};
    return m_which == Which::visible ? m_store->visibleGroups() : m_store->doneGroups();
}

void DuplicatesGroupRows::refresh()
{
    QList<DuplicateGroup> groups = listed();
    if (!sameGroups(groups, m_groups)) {
        beginResetModel();
        m_groups = std::move(groups);
        endResetModel();
        return;
    }
    // Groups with the same ids may still hold other members, so the copy is replaced before views
    // are told to read again.
    m_groups = std::move(groups);
    // An empty list has no first or last row to name. No roles are passed, which marks every role
    // as changed, ticks and selection included.
    if (!m_groups.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_groups.size()) - 1));
}

int DuplicatesGroupRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant DuplicatesGroupRows::data(const QModelIndex& index, int role) const
{
    // The store can go while m_groups still has rows; those rows then give empty values instead of
    // reaching through a null pointer.
    if (!m_store || !index.isValid() || index.row() >= m_groups.size())
        return {};
    const DuplicateGroup& group = m_groups.at(index.row());
    switch (role) {
    case GroupIdRole: return group.id;
    case NameRole: return TextCase::oneLine(DuplicatesNaming::name(group));
    case FoldersRole: return TextCase::oneLine(DuplicatesNaming::folders(group));
    case CopiesRole: {
        const QSet<QString>& ticks = m_store->ticks();
        // Ticks are keyed by path text; a group of three with one ticked passes on 1 and 3.
        const auto ticked = std::count_if(group.members.begin(), group.members.end(),
                                          [&ticks](const DuplicateFile& file) { return ticks.contains(file.path.text()); });
        return Copy::copiesColumn(ticked, group.members.size());
    }
    case EachRole: return ByteFormat::string(double(group.byteSize));
    case ReclaimableRole: return Copy::reclaimable(group);
    case KeptRole: return Copy::kept(group.members.size());
    case SelectedRole: return m_store->selection() == group.id;
    case SpokenLabelRole: return DuplicatesNaming::name(group);
    case SpokenValueRole: return Copy::rowValue(group);
    default: return {};
    }
}

QHash<int, QByteArray> DuplicatesGroupRows::roleNames() const
{
    // Delegates bind to these names, so a new role needs an entry here as well as a case in data.
    return {
        {GroupIdRole, "groupId"},
        {NameRole, "name"},
        {FoldersRole, "folders"},
        {CopiesRole, "copies"},
        {EachRole, "each"},
        {ReclaimableRole, "reclaimable"},
        {KeptRole, "kept"},
        {SelectedRole, "selected"},
        {SpokenLabelRole, "spokenLabel"},
        {SpokenValueRole, "spokenValue"},
    };
}
