/*
 * Presents a list of project artifacts owned elsewhere to QML, building each text at the moment a
 * view asks for its role. The model keeps just a pointer, so the list must outlive it and may
 * gain, lose or reorder rows only inside replaceRows. A tick edited in place is reported through
 * tickChanged instead, which leaves the view's scroll position and other rows alone.
 */
#include "maintenance/ArtifactRowModel.h"

#include "maintenance/PurgeViewCopy.h"

#include <QDateTime>

ArtifactRowModel::ArtifactRowModel(const QList<ProjectArtifact>* rows, QObject* parent)
    : QAbstractListModel(parent), m_rows(rows)
{
}

int ArtifactRowModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows->size());
}

QVariant ArtifactRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ProjectArtifact& row = m_rows->at(index.row());
    switch (role) {
    case KeyRole: return row.id();
    case ProjectNameRole: return row.projectName;
    case ProjectPathRole: return row.displayProjectPath();
    case KindsRole: return PurgeViewCopy::kindsText(row.kinds);
    // The clock is read at each request, so a shown age is as old as the view's last read.
    case AgeRole: return PurgeViewCopy::ageText(row.lastModified, QDateTime::currentDateTimeUtc());
    case RecentRole: return PurgeViewCopy::isRecent(row.lastModified, QDateTime::currentDateTimeUtc());
    case SizeRole: return PurgeViewCopy::sizeText(row.bytes);
    case CheckStateRole: return row.isSelected ? QStringLiteral("on") : QStringLiteral("off");
    default: return {};
    }
}

QHash<int, QByteArray> ArtifactRowModel::roleNames() const
{
    return {
        {KeyRole, "key"},   {ProjectNameRole, "projectName"}, {ProjectPathRole, "projectPath"},
        {KindsRole, "kinds"}, {AgeRole, "age"},                 {RecentRole, "recent"},
        {SizeRole, "size"}, {CheckStateRole, "checkState"},
    };
}

void ArtifactRowModel::replaceRows(const std::function<void()>& change)
{
    beginResetModel();
    change();
    endResetModel();
}

void ArtifactRowModel::tickChanged(qsizetype row)
{
    // Drops a row outside the list, such as -1 from a failed search.
    if (row < 0 || row >= rowCount())
        return;
    Q_EMIT dataChanged(index(int(row)), index(int(row)), {CheckStateRole});
}
