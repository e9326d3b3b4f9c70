/*
 * Serves a list of named-value maps to QML, turning each role number back into the name used as
 * the map's key. setRows replaces the content and picks between a full reset and an update in
 * place.
 */
#include "diskmap/MapRowsModel.h"

#include "design/ChangedRows.h"

MapRowsModel::MapRowsModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{
}

int MapRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MapRowsModel::data(const QModelIndex& index, int role) const
{
    // Roles are numbered from Qt::UserRole in the order of m_roles, as in roleNames; built-in
    // roles below that come out negative and give an empty value.
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[column]));
}

QHash<int, QByteArray> MapRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles[i]);
    return names;
}

void MapRowsModel::setRows(QList<QVariantMap> rows)
{
    // A different number of rows resets the model; countChanged is emitted only here.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    ChangedRows::update(*this, m_rows, rows);
}
