/*
 * Prepares a folder's children for showing, and holds the path test and the size order that go
 * with them. displayedChildren() splits the children by their read error, labels the unreadable
 * ones through displayed(), and gathers those under a made-up node with a fixed path, by which
 * isUnreadableGroup() knows it. Results are new nodes and lists, except in insertInOrder(), which
 * changes the caller's list in place.
 */
#include "diskmap/services/SpaceMapTree.h"

#include <algorithm>
#include <cerrno>

namespace SpaceMapTree {

bool atOrBelow(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    // "/" already ends in the separator, so the general test below would look one character too
    // far: for "/usr" it would find "u" where it wants a slash.
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash after the prefix keeps siblings apart: "/data/older" starts with "/data/old" but
    // has "e" in that place. The size test comes first so that at() stays in range.
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

bool atOrBelow(const QByteArray& path, const QByteArray& folder)
{
    if (path == folder)
        return true;
    if (folder == "/")
        return path.startsWith('/');
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == '/';
}

bool isUnreadableGroup(const QString& path)
{
    return path == QLatin1String(kUnreadableGroupPath);
}

const QHash<qint32, QString>& errnoNames()
{
    static const QHash<qint32, QString> names{
        {EPERM, QStringLiteral("EPERM")},     {ENOENT, QStringLiteral("ENOENT")},
        {EIO, QStringLiteral("EIO")},         {EACCES, QStringLiteral("EACCES")},
        {ENOTDIR, QStringLiteral("ENOTDIR")}, {EAGAIN, QStringLiteral("EAGAIN")},
    };
    return names;
}

QString errnoName(qint32 number)
{
    const auto found = errnoNames().constFind(number);
    if (found != errnoNames().constEnd())
        return *found;
    return QStringLiteral("errno ") + QString::number(number);
}

SpaceMapNode displayed(const SpaceMapNode& node)
{
    if (node.readErrno() == 0)
        return node;
    SpaceMapNode::Fields fields = node.fields();
    // The error number stays in the fields, so a node passed through here twice would be labelled
    // twice.
    fields.name = fields.name + QStringLiteral(" (") + errnoName(fields.readErrno) + QLatin1Char(')');
    return SpaceMapNode(std::move(fields), node.children());
}

QList<SpaceMapNode> displayedChildren(const SpaceMapNode& folder)
{
    QList<SpaceMapNode> readable;
    QList<SpaceMapNode> unreadable;
    const qsizetype count = folder.childCount();
    readable.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const SpaceMapNode child = folder.child(i);
        if (child.readErrno() == 0)
            readable.append(child);
        else
            unreadable.append(displayed(child));
    }
    if (unreadable.isEmpty())
        return readable;

    SpaceMapNode::Fields group;
    group.path = QString::fromLatin1(kUnreadableGroupPath);
    group.name = QString::fromLatin1(kUnreadableGroupName);
    group.isPartial = true;
    // The group carries its members' sums, so the list still adds up to the same total: members of
    // 4096 and 8192 bytes make a group of 12288.
    for (const SpaceMapNode& member : std::as_const(unreadable)) {
        group.allocatedBytes += member.allocatedBytes();
        group.fileCount += member.fileCount();
    }
    readable.append(SpaceMapNode(std::move(group), std::move(unreadable)));
    return readable;
}

bool comesBefore(const SpaceMapNode& a, const SpaceMapNode& b)
{
    return a.allocatedBytes() > b.allocatedBytes();
}

void insertInOrder(QList<SpaceMapNode>& children, const SpaceMapNode& node)
{
    children.append(node);
    // Putting a 20 back among 30, 20 and 10 gives 30, the old 20, the new 20, 10. This needs both
    // the stable sort and a comparison that is false for equal sizes.
    std::stable_sort(children.begin(), children.end(), comesBefore);
}

} // namespace SpaceMapTree
