#include "platform/ExtendedAttributes.h"

#include <QFile>

#include <sys/xattr.h>

namespace ExtendedAttributes {

std::optional<QByteArray> read(const QString& path, const QByteArray& name, qsizetype maxSize)
{
    const QByteArray native = QFile::encodeName(path);
    const ssize_t size = ::lgetxattr(native.constData(), name.constData(), nullptr, 0);
    if (size < 1 || size > maxSize)
        return std::nullopt;
    QByteArray value(static_cast<qsizetype>(size), Qt::Uninitialized);
    const ssize_t again = ::lgetxattr(native.constData(), name.constData(), value.data(),
                                      static_cast<size_t>(size));
    if (again != size)
        return std::nullopt;
    return value;
}

} // namespace ExtendedAttributes
