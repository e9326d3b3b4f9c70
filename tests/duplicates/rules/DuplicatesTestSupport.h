#pragma once

#include "duplicates/rules/DuplicateGroup.h"

#include "support/TestEnvironment.h"

#include <QStringList>

#include <cstdint>

// Small builders for groups of copies: every copy of a group has the group's
// size and digest unless a test says otherwise.
namespace DuplicatesTestSupport {

using TestEnvironment::s;

inline DuplicateFile copy(const QString& path, double modified = 0, std::int64_t bytes = 5)
{
    return DuplicateFile{path, bytes, modified, 1, qHash(path), QStringLiteral("digest")};
}

inline DuplicateGroup group(const QString& id, const QList<DuplicateFile>& members, std::int64_t bytes = 5)
{
    return DuplicateGroup{id, bytes, members, DuplicateCloneNote::unknown};
}

// A group whose copies are the given paths, times 0.
inline DuplicateGroup groupOf(const QString& id, const QStringList& paths)
{
    QList<DuplicateFile> members;
    for (const QString& path : paths)
        members.append(copy(path));
    return group(id, members);
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

template <typename Set>
QStringList sorted(const Set& set)
{
    return sorted(QStringList(set.cbegin(), set.cend()));
}

} // namespace DuplicatesTestSupport
