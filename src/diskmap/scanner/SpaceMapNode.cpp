/*
 * Presents one item of a space map through either of two backings: fields and children the node
 * owns, or a record in a shared scan view. Accessors ask inTable() and then read the record from
 * the view or return the owned field; a node with neither backing answers with empty values. Table
 * nodes store no fields, so their names, paths and children are made on each call, and children
 * carry the same view as their parent. Comparison works across both backings.
 */
#include "diskmap/scanner/SpaceMapNode.h"

#include "platform/FileNameText.h"

#include <QFile>

namespace {

const SpaceMapNode::Fields& emptyFields()
{
    static const SpaceMapNode::Fields fields;
    return fields;
}

} // namespace

SpaceMapNode::SpaceMapNode(Fields fields, QList<SpaceMapNode> children)
    : m_owned(std::make_shared<const Owned>(Owned{std::move(fields), std::move(children)}))
{
}

SpaceMapNode::SpaceMapNode(std::shared_ptr<const ScanTable::View> view, quint32 record)
    : m_view(std::move(view))
    , m_record(record)
{
}

QString SpaceMapNode::path() const
{
    // Rebuilt on each call by walking up to the root, so keep the result when it is needed more
    // than once.
    if (inTable())
        return m_view->path(m_record);
    return m_owned ? m_owned->fields.path : QString();
}

QByteArray SpaceMapNode::nativePath() const
{
    if (inTable())
        return m_view->nativePath(m_record);
    if (!m_owned)
        return {};
    // The stored bytes are preferred because a shown path may have lost bytes that are not UTF-8;
    // without them the shown path is encoded instead.
    return m_owned->fields.nativePath.isEmpty() ? QFile::encodeName(m_owned->fields.path) : m_owned->fields.nativePath;
}

QString SpaceMapNode::name() const
{
    if (inTable())
        return FileNameText::shown(m_view->name(m_record));
    return m_owned ? m_owned->fields.name : QString();
}

qint64 SpaceMapNode::allocatedBytes() const
{
    if (inTable())
        return m_view->allocatedBytes(m_record);
    return m_owned ? m_owned->fields.allocatedBytes : 0;
}

bool SpaceMapNode::isDirectory() const
{
    if (inTable())
        return m_view->flags(m_record) & ScanTable::directory;
    return m_owned && m_owned->fields.isDirectory;
}

bool SpaceMapNode::isSymlink() const
{
    if (inTable())
        return m_view->flags(m_record) & ScanTable::symlink;
    return m_owned && m_owned->fields.isSymlink;
}

bool SpaceMapNode::isPartial() const
{
    if (inTable()) {
        // ScanTable::append() moves a folder's partial mark into its folder state and clears it in
        // the record, so the record's flag says nothing for folders.
        const quint8 flags = m_view->flags(m_record);
        return (flags & ScanTable::directory) ? m_view->folderOf(m_record).partial : (flags & ScanTable::partial) != 0;
    }
    return m_owned && m_owned->fields.isPartial;
}

bool SpaceMapNode::isDuplicateHardLink() const
{
    if (inTable())
        return m_view->flags(m_record) & ScanTable::duplicateHardLink;
    return m_owned && m_owned->fields.isDuplicateHardLink;
}

qint64 SpaceMapNode::fileCount() const
{
    if (inTable()) {
        const quint8 flags = m_view->flags(m_record);
        if (flags & ScanTable::directory)
            return m_view->folderOf(m_record).files;
        return (flags & ScanTable::countedFile) ? 1 : 0;
    }
    return m_owned ? m_owned->fields.fileCount : 0;
}

quint64 SpaceMapNode::fileID() const
{
    if (inTable())
        return m_view->fileID(m_record);
    return m_owned ? m_owned->fields.fileID : 0;
}

quint64 SpaceMapNode::device() const
{
    if (inTable())
        return m_view->device(m_record);
    return m_owned ? m_owned->fields.device : 0;
}

double SpaceMapNode::modified() const
{
    if (inTable())
        return m_view->modified(m_record);
    return m_owned ? m_owned->fields.modified : 0;
}

bool SpaceMapNode::isDataless() const
{
    if (inTable())
        return m_view->flags(m_record) & ScanTable::dataless;
    return m_owned && m_owned->fields.isDataless;
}

qint32 SpaceMapNode::readErrno() const
{
    // Only folder records may go to folderOf(): it takes the size column as a folder number, so a
    // 4096-byte file, stored as 8 units, would answer for folder 8.
    if (inTable())
        return (m_view->flags(m_record) & ScanTable::directory) ? m_view->folderOf(m_record).readErrno : 0;
    return m_owned ? m_owned->fields.readErrno : 0;
}

qsizetype SpaceMapNode::childCount() const
{
    if (inTable())
        return (m_view->flags(m_record) & ScanTable::directory) ? m_view->folderOf(m_record).childCount : 0;
    return m_owned ? m_owned->children.size() : 0;
}

SpaceMapNode SpaceMapNode::child(qsizetype index) const
{
    // The index must be from 0 to childCount() - 1, so a node whose childCount() is 0 must not be
    // asked.
    if (inTable())
        return SpaceMapNode(m_view, m_view->child(m_view->folderOf(m_record), quint32(index)));
    return m_owned->children.at(index);
}

QList<SpaceMapNode> SpaceMapNode::children() const
{
    if (!inTable())
        return m_owned ? m_owned->children : QList<SpaceMapNode>();
    QList<SpaceMapNode> result;
    if (!(m_view->flags(m_record) & ScanTable::directory))
        return result;
    const ScanTable::FolderState& folder = m_view->folderOf(m_record);
    // Makes a node for every child; in a large folder, child() reaches a single one without
    // building the list.
    result.reserve(folder.childCount);
    for (quint32 i = 0; i < folder.childCount; ++i)
        result.append(SpaceMapNode(m_view, m_view->child(folder, i)));
    return result;
}

SpaceMapNode::Fields SpaceMapNode::fields() const
{
    if (!inTable())
        return m_owned ? m_owned->fields : emptyFields();
    Fields fields;
    fields.path = path();
    fields.nativePath = nativePath();
    fields.name = name();
    fields.allocatedBytes = allocatedBytes();
    fields.isDirectory = isDirectory();
    fields.isSymlink = isSymlink();
    fields.isPartial = isPartial();
    fields.isDuplicateHardLink = isDuplicateHardLink();
    fields.fileCount = fileCount();
    fields.fileID = fileID();
    fields.device = device();
    fields.modified = modified();
    fields.isDataless = isDataless();
    fields.readErrno = readErrno();
    return fields;
}

bool SpaceMapNode::operator==(const SpaceMapNode& other) const
{
    return equal(*this, other, false);
}

bool SpaceMapNode::equal(const SpaceMapNode& a, const SpaceMapNode& b, bool pathsFollowEqualParents)
{
    // Sharing the same record of the same view, or the same owned data, settles a whole subtree
    // without a walk. Two nodes with no backing match in the second test, as both pointers are
    // null.
    if (a.inTable() && a.m_view == b.m_view && a.m_record == b.m_record)
        return true;
    if (!a.inTable() && !b.inTable() && a.m_owned == b.m_owned)
        return true;
    const bool bothInTables = a.inTable() && b.inTable();
    // Nodes of a table take their path from their parent's; once the parents'
    // paths are equal, equal names make equal paths.
    if (!(pathsFollowEqualParents && bothInTables) && (a.path() != b.path() || a.nativePath() != b.nativePath()))
        return false;
    if (bothInTables) {
        // Raw bytes are compared, as two different names that are not valid UTF-8 can look the
        // same once shown.
        if (a.m_view->name(a.m_record) != b.m_view->name(b.m_record))
            return false;
    } else if (a.name() != b.name()) {
        return false;
    }
    // Times compare exactly, and a NaN time makes two nodes differ unless the identity tests above
    // already matched them.
    if (a.allocatedBytes() != b.allocatedBytes() || a.isDirectory() != b.isDirectory()
        || a.isSymlink() != b.isSymlink() || a.isPartial() != b.isPartial()
        || a.isDuplicateHardLink() != b.isDuplicateHardLink() || a.fileCount() != b.fileCount()
        || a.fileID() != b.fileID() || a.device() != b.device() || a.modified() != b.modified()
        || a.isDataless() != b.isDataless() || a.readErrno() != b.readErrno())
        return false;
    const qsizetype count = a.childCount();
    if (count != b.childCount())
        return false;
    // Children are matched by position, so the same children in another order compare unequal. By
    // now the two nodes' paths are known to be equal, so if both are in tables their children can
    // skip the path test; a mixed pair compares paths at every level.
    for (qsizetype i = 0; i < count; ++i)
        if (!equal(a.child(i), b.child(i), bothInTables))
            return false;
    return true;
}
