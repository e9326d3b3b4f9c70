#include "junk/rules/ReplaceableHome.h"

#include <QDir>

QString ReplaceableHome::resolve() const
{
    std::shared_ptr<const Source> source;
    {
        std::lock_guard lock(m_mutex);
        source = m_source;
    }
    // Called outside the lock: the source may take locks of its own.
    if (source && *source)
        return (*source)();
    return currentUserHome();
}

void ReplaceableHome::replace(Source source)
{
    auto shared = source ? std::make_shared<const Source>(std::move(source)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_source = std::move(shared);
}

QString ReplaceableHome::currentUserHome()
{
    return QDir::cleanPath(QDir::homePath());
}
