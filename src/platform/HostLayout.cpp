#include "platform/HostLayout.h"

#include <QDir>

#include <mutex>
#include <utility>

namespace {

std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by overrideMutex().
std::optional<HostLayout>& overrideSlot()
{
    static std::optional<HostLayout> slot;
    return slot;
}

} // namespace

HostLayout HostLayout::macOS()
{
    HostLayout layout;
    layout.usersFolder = QStringLiteral("/Users");
    layout.dataVolume = QStringLiteral("/System/Volumes/Data");
    layout.automountTriggers = {QStringLiteral("/home"), QStringLiteral("/System/Volumes/Data/home")};
    layout.mountOf = &MountTable::mountOf;
    return layout;
}

HostLayout HostLayout::linuxHost(const QString& home)
{
    HostLayout layout;
    layout.usersFolder = QStringLiteral("/home");
    const MountTable::Lookup homeMount = MountTable::mountOf(home);
    layout.dataVolume = homeMount.kind == MountTable::Lookup::Kind::Mounted ? homeMount.mountPoint
                                                                            : QStringLiteral("/");
    layout.systemFolders = {QStringLiteral("/boot"),  QStringLiteral("/lib"),   QStringLiteral("/lib32"),
                            QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/proc"),
                            QStringLiteral("/run"),   QStringLiteral("/srv"),   QStringLiteral("/sys"),
                            QStringLiteral("/snap"),  QStringLiteral("/lost+found")};
    layout.mountOf = &MountTable::mountOf;
    return layout;
}

HostLayout HostLayout::current()
{
    {
        std::lock_guard lock(overrideMutex());
        if (overrideSlot())
            return *overrideSlot();
    }
#ifdef Q_OS_MACOS
    return macOS();
#else
    // The rules ask for the layout on every call; the home's volume is looked
    // up once per home.
    const QString home = QDir::homePath();
    static std::mutex cacheMutex;
    static std::optional<std::pair<QString, HostLayout>> cached;
    std::lock_guard lock(cacheMutex);
    if (!cached || cached->first != home)
        cached.emplace(home, linuxHost(home));
    return cached->second;
#endif
}

ScopedHostLayout::ScopedHostLayout(HostLayout layout)
{
    std::lock_guard lock(overrideMutex());
    m_previous = overrideSlot();
    overrideSlot() = std::move(layout);
}

ScopedHostLayout::~ScopedHostLayout()
{
    std::lock_guard lock(overrideMutex());
    overrideSlot() = std::move(m_previous);
}
