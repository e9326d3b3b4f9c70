/*
 * Turns the installer files another object holds into list rows for QML, reading the list afresh
 * at each request. The owner must keep that list alive, swap it through replaceRows and report
 * ticks edited in place through ticksChanged. The home folder, needed to shorten paths, is cached
 * beside the pointer and renewed with each swap.
 */
#include "maintenance/InstallerRowModel.h"

#include "design/ColorToken.h"
#include "maintenance/InstallerTints.h"
#include "maintenance/InstallersViewCopy.h"
#include "system/runtime/LarkspanRuntime.h"

InstallerRowModel::InstallerRowModel(const QList<InstallerFile>* files, QObject* parent)
    : QAbstractListModel(parent), m_files(files), m_home(LarkspanRuntime::homeURL())
{
}

int InstallerRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_files->size());
}

QVariant InstallerRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const InstallerFile& file = m_files->at(index.row());
    switch (role) {
    case KeyRole: return file.path;
    case NameRole: return file.name;
    case ShownNameRole: return InstallersViewCopy::shownName(file.name);
    case FolderRole: return file.displayPath(m_home);
    case KindRole: return InstallersViewCopy::kindText(file.name);
    case TintRole: return toString(InstallerTints::tint(file));
    case AgeRole: return InstallersViewCopy::ageText(file.modified, QDateTime::currentDateTimeUtc());
    case RecentRole: return InstallersViewCopy::isRecent(file.modified, QDateTime::currentDateTimeUtc());
    case SizeRole: return InstallersViewCopy::sizeText(file.bytes);
    case CheckStateRole: return file.isSelected ? QStringLiteral("on") : QStringLiteral("off");
    default: return {};
    }
}

QHash<int, QByteArray> InstallerRowModel::roleNames() const
{
    return {
        {KeyRole, "key"},   {NameRole, "name"},     {ShownNameRole, "shownName"}, {FolderRole, "folder"},
        {KindRole, "kind"}, {TintRole, "tint"},     {AgeRole, "age"},             {RecentRole, "recent"},
        {SizeRole, "size"}, {CheckStateRole, "checkState"},
    };
}

void InstallerRowModel::replaceRows(const std::function<void()>& change)
{
    beginResetModel();
    change();
    // Renewed before the reset ends, because views read the folder texts again as soon as it does.
    m_home = LarkspanRuntime::homeURL();
    endResetModel();
}

void InstallerRowModel::ticksChanged(qsizetype first, qsizetype last)
{
    // Both ends are inclusive. With three files 0 to 2 passes, while 0 to 3 is dropped whole and
    // not clipped; on an empty list every range is dropped.
    if (first < 0 || last < first || last >= rowCount())
        return;
    // Naming the one role spares views from reading the other texts again.
    Q_EMIT dataChanged(index(int(first)), index(int(last)), {CheckStateRole});
}
