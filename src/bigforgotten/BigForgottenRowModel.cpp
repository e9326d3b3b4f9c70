/*
 * Presents the store's candidates to a view as a flat list, one row per position in the store's
 * row indices. The model keeps its own copies of both lists, which setStore and refresh replace
 * together, while the selection and phase are read from the store at each data() call. A change in
 * the store therefore reaches the view once refresh is called. Rows are named by a text key made
 * from the item's device and file numbers, which candidate() turns back into a row.
 */
#include "bigforgotten/BigForgottenRowModel.h"

#include "bigforgotten/BigForgottenViewCopy.h"
#include "diskmap/DiskMapScreenModel.h"

#include <QDateTime>
#include <QVariantMap>

using namespace BigForgotten;
namespace Copy = BigForgottenViewCopy;

namespace {

double rowClock()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The last case breaks out to the final return, so the function yields a name on every path while
// the switch, having no default, lets the compiler warn about an action added later.
QString actionName(Copy::MenuAction action)
{
    switch (action) {
    case Copy::MenuAction::reveal: return QStringLiteral("reveal");
    case Copy::MenuAction::quickLook: return QStringLiteral("quickLook");
    case Copy::MenuAction::showInDiskMap: return QStringLiteral("showInDiskMap");
    case Copy::MenuAction::uninstallInstead: break;
    }
    return QStringLiteral("uninstallInstead");
}

} // namespace

BigForgottenRowModel::BigForgottenRowModel(QObject* parent) : QAbstractListModel(parent) {}

QString BigForgottenRowModel::key(const ItemID& id)
{
    return QString::number(id.device) + QLatin1Char(':') + QString::number(id.fileID);
}

// Reverses key(): "12:34" gives device 12 and file 34, while "12:", "a:3" and "1:2:3" give nothing
// because one half fails to read as a number.
std::optional<ItemID> BigForgottenRowModel::idOf(const QString& key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    bool deviceRead = false;
    bool fileRead = false;
    const ItemID id{key.left(colon).toULongLong(&deviceRead), key.mid(colon + 1).toULongLong(&fileRead)};
    // The colon needs its own test: with none, left(-1) and mid(0) both return the whole text, so
    // "12" would read as device 12, file 12.
    if (colon < 0 || !deviceRead || !fileRead)
        return std::nullopt;
    return id;
}

void BigForgottenRowModel::setStore(BigForgottenStore* store)
{
    // Both lists change inside one reset because m_indices holds positions in m_candidates; a view
    // reading between the two assignments could index past the end. A null store leaves the model
    // empty.
    beginResetModel();
    m_store = store;
    m_candidates.clear();
    m_indices.clear();
    if (store) {
        m_candidates = store->candidates();
        m_indices = store->rowIndices();
    }
    endResetModel();
}

void BigForgottenRowModel::refresh(bool confirming)
{
    if (!m_store)
        return;
    // Set before either signal goes out, since the view rebuilds the row menus from it when it
    // reads them again.
    m_confirming = confirming;
    const QList<qsizetype>& indices = m_store->rowIndices();
    const QList<Candidate>& candidates = m_store->candidates();
    // isSharedWith compares the lists' data pointer instead of their elements, so the test is
    // cheap however many candidates there are. Because the model holds a copy, a store that edits
    // its list detaches from it, and the change shows up here as a reset.
    if (!candidates.isSharedWith(m_candidates) || indices != m_indices) {
        beginResetModel();
        m_candidates = candidates;
        m_indices = indices;
        endResetModel();
        return;
    }
    // Same rows, but ticks, phase or menus may differ, so all roles are announced as changed
    // without a reset, which would make the view drop its current state. The guard avoids asking
    // for row -1 in an empty list.
    if (!m_indices.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_indices.size()) - 1));
}

std::optional<Candidate> BigForgottenRowModel::candidate(const QString& key) const
{
    const std::optional<ItemID> id = idOf(key);
    if (!id)
        return std::nullopt;
    // Searches the listed rows alone, so a key whose candidate is not among the current indices
    // gives nothing even if the candidate is still held.
    for (qsizetype position : m_indices) {
        if (m_candidates.at(position).id == *id)
            return m_candidates.at(position);
    }
    return std::nullopt;
}

int BigForgottenRowModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_indices.size());
}

QVariant BigForgottenRowModel::data(const QModelIndex& index, int role) const
{
    if (!m_store || !index.isValid() || index.row() >= m_indices.size())
        return {};
    const Candidate& row = m_candidates.at(m_indices.at(index.row()));
    // Read live from the store, unlike the row itself, which comes from the model's copy.
    const bool selected = m_store->selection().contains(row.id);
    switch (role) {
    case KeyRole: return key(row.id);
    case NameRole: return DiskMapScreenModel::oneLine(Copy::fileName(row.primaryPath));
    case FolderRole: return DiskMapScreenModel::oneLine(Copy::folder(row.primaryPath));
    case SourceRole: return Copy::sourceLine(row);
    case SymbolRole: return row.shape == ItemShape::package ? QStringLiteral("shippingbox") : QStringLiteral("doc");
    case SizeRole: return Copy::sizeText(row);
    // The clock is taken at each read, so the age wording stays as it was until the view asks
    // again.
    case ActivityRole: return Copy::activityText(row.activity, rowClock());
    case SpokenLabelRole: return Copy::accessibilityLabel(row, rowClock());
    case SpokenValueRole: return Copy::accessibilityValue(row, selected);
    case CheckStateRole: return selected ? QStringLiteral("on") : QStringLiteral("off");
    case CheckableRole: return Copy::canTick(row, m_store->phase());
    case BadgesRole: {
        QVariantList badges;
        for (const Copy::Badge& badge : Copy::badges(row))
            badges.append(QVariantMap{{QStringLiteral("text"), badge.text},
                                      {QStringLiteral("tone"), badge.tone},
                                      {QStringLiteral("tooltip"), badge.tooltip}});
        return badges;
    }
    case MenuRole: {
        QVariantList entries;
        for (const Copy::MenuEntry& entry : Copy::menu(row, m_confirming))
            entries.append(QVariantMap{{QStringLiteral("title"), entry.title},
                                       {QStringLiteral("action"), actionName(entry.action)}});
        return entries;
    }
    default: return {};
    }
}

// These names are what a QML delegate binds to, so renaming one breaks the delegates that use it.
QHash<int, QByteArray> BigForgottenRowModel::roleNames() const
{
    return {
        {KeyRole, "rowKey"},
        {NameRole, "name"},
        {FolderRole, "folder"},
        {SourceRole, "source"},
        {SymbolRole, "symbol"},
        {SizeRole, "size"},
        {ActivityRole, "activity"},
        {SpokenLabelRole, "spokenLabel"},
        {SpokenValueRole, "spokenValue"},
        {CheckStateRole, "checkState"},
        {CheckableRole, "checkable"},
        {BadgesRole, "badges"},
        {MenuRole, "menu"},
    };
}
