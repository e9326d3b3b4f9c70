/*
 * Stores a path as a shared table and two numbers: the index of its folder and the offset of its
 * name in that folder's block. A path made from text or bytes gets a table of its own, while the
 * table constructor lets many paths share one. folderPart() and namePart() read through these
 * numbers, and the other functions build on them. Without a table both parts are empty.
 */
#include "duplicates/rules/DuplicatePath.h"

#include <QAnyStringView>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <cstring>

std::uint32_t DuplicatePath::Table::append(QByteArray& names, QByteArrayView name)
{
    // Taken before the append, so it points at the length. In an empty block "abc" starts at 0 and
    // fills 7 bytes, so the next name starts at 7.
    const auto at = std::uint32_t(names.size());
    const auto length = std::uint32_t(name.size());
    char bytes[sizeof length];
    std::memcpy(bytes, &length, sizeof length);
    names.append(bytes, qsizetype(sizeof length));
    names.append(name);
    return at;
}

// The view points into the block, so it holds only while the block is alive and not appended to.
QByteArrayView DuplicatePath::Table::nameAt(const QByteArray& names, std::uint32_t at)
{
    std::uint32_t length = 0;
    // Copied out because names of varying size leave lengths at unaligned offsets.
    std::memcpy(&length, names.constData() + at, sizeof length);
    return QByteArrayView(names.constData() + at + sizeof length, qsizetype(length));
}

DuplicatePath::DuplicatePath(const QString& path) : DuplicatePath(fromNative(path.toUtf8()))
{
}

DuplicatePath DuplicatePath::fromNative(QByteArrayView native)
{
    auto table = std::make_shared<Table>();
    // Without a "/" this is -1, so the folder is empty and all bytes are the name; "/a/b" gives
    // "/a/" and "b".
    const qsizetype slash = native.lastIndexOf('/');
    Table::Folder folder;
    folder.prefix = native.first(slash + 1).toByteArray();
    const std::uint32_t name = Table::append(folder.names, native.sliced(slash + 1));
    table->folders.push_back(std::move(folder));
    return DuplicatePath(std::move(table), 0, name);
}

DuplicatePath::DuplicatePath(std::shared_ptr<const Table> table, std::uint32_t folder, std::uint32_t name)
    : m_table(std::move(table)), m_folder(folder), m_name(name)
{
}

QByteArrayView DuplicatePath::folderPart() const
{
    return m_table ? QByteArrayView(m_table->folders[m_folder].prefix) : QByteArrayView();
}

QByteArrayView DuplicatePath::namePart() const
{
    return m_table ? Table::nameAt(m_table->folders[m_folder].names, m_name) : QByteArrayView();
}

QByteArray DuplicatePath::native() const
{
    const QByteArrayView folder = folderPart();
    const QByteArrayView name = namePart();
    QByteArray path;
    path.reserve(folder.size() + name.size());
    path.append(folder);
    path.append(name);
    return path;
}

QString DuplicatePath::text() const
{
    return QString::fromUtf8(native());
}

namespace {

using Bytes = QVarLengthArray<char, 1024>;

void joined(const DuplicatePath& path, Bytes& bytes)
{
    bytes.append(path.folderPart().data(), path.folderPart().size());
    bytes.append(path.namePart().data(), path.namePart().size());
}

} // namespace

bool operator==(const DuplicatePath& a, const DuplicatePath& b)
{
    if (a.m_table == b.m_table && a.m_folder == b.m_folder && a.m_name == b.m_name)
        return true;
    const QByteArrayView af = a.folderPart();
    const QByteArrayView bf = b.folderPart();
    // Folders of equal length split both paths at the same byte, so the parts can be compared in
    // turn.
    if (af.size() == bf.size())
        return af == bf && a.namePart() == b.namePart();
    // The same bytes may be split at another place.
    Bytes left, right;
    joined(a, left);
    joined(b, right);
    return left == right;
}

bool operator==(const DuplicatePath& a, const QString& b)
{
    Bytes bytes;
    joined(a, bytes);
    return QAnyStringView::equal(QUtf8StringView(bytes.constData(), bytes.size()), b);
}
