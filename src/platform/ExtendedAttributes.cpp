/*
 * Reads attribute values and names through the l-variants of the xattr calls, which act on a link
 * itself. Values are fetched in two steps, size then bytes, while names are first tried in a fixed
 * buffer.
 */
#include "platform/ExtendedAttributes.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/types.h>
#include <sys/xattr.h>

namespace ExtendedAttributes {

std::optional<QByteArray> read(const QString& path, const QByteArray& name, qsizetype maxSize)
{
    return readNative(QFile::encodeName(path), name, maxSize);
}

std::optional<QByteArray> readNative(const QByteArray& nativePath, const QByteArray& name, qsizetype maxSize)
{
    const ssize_t size = ::lgetxattr(nativePath.constData(), name.constData(), nullptr, 0);
    // Below 1 covers both a failed call (-1) and an empty value; the limit is checked before
    // anything is allocated.
    if (size < 1 || size > maxSize)
        return std::nullopt;
    QByteArray value(static_cast<qsizetype>(size), Qt::Uninitialized);
    const ssize_t again = ::lgetxattr(nativePath.constData(), name.constData(), value.data(),
                                      static_cast<size_t>(size));
    // A value that shrank returns fewer bytes, and one that grew fails with ERANGE, so one
    // comparison catches both.
    if (again != size)
        return std::nullopt;
    return value;
}

std::optional<QList<QByteArray>> namesNative(const QByteArray& nativePath)
{
    // A buffer on the stack holds a usual list whole: no second call for its size.
    char small[1024];
    QByteArray large;
    const char* list = small;
    ssize_t size = ::llistxattr(nativePath.constData(), small, sizeof small);
    // The list may grow between asking its size and reading it: a few tries.
    for (int attempt = 0; attempt < 4 && size < 0 && errno == ERANGE; ++attempt) {
        const ssize_t needed = ::llistxattr(nativePath.constData(), nullptr, 0);
        if (needed < 0)
            return std::nullopt;
        large.resize(static_cast<qsizetype>(needed) + 1);
        size = ::llistxattr(nativePath.constData(), large.data(), static_cast<size_t>(needed));
        list = large.constData();
    }
    if (size < 0)
        return std::nullopt;
    QList<QByteArray> names;
    const char* const end = list + size;
    // Names lie one after another, each ended by a NUL. For "user.a", NUL, "user.b", NUL (14
    // bytes), the position goes 0, 7, 14 and stops; strnlen never looks past the end.
    for (const char* at = list; at < end;) {
        const size_t length = ::strnlen(at, static_cast<size_t>(end - at));
        if (length > 0)
            names.append(QByteArray(at, static_cast<qsizetype>(length)));
        at += length + 1;
    }
    return names;
}

} // namespace ExtendedAttributes
