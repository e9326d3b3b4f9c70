#include "system/runtime/SystemAccess.h"

#include "platform/SystemSettings.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SystemAccess {

namespace {

bool fileOrFolder(const struct stat& status)
{
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

// A canary counts as opened only when it is a file or a folder reached
// without a link. Anything else is not even opened (a named pipe would hold
// a plain open, a device may act on one), and a link could lead to a path
// anyone may read: both leave the question to the next canary. The open
// itself never waits either, should the entry be swapped after the look.
std::optional<std::int32_t> openReadOnly(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0)
        return errno;
    if (!fileOrFolder(status))
        return S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const bool readable = ::fstat(descriptor, &status) == 0 && fileOrFolder(status);
    ::close(descriptor);
    if (!readable)
        return EINVAL;
    return std::nullopt;
}

// The real home, also in fixture mode: the permission belongs to the user.
QString realHome()
{
    return QDir::cleanPath(QDir::homePath());
}

// One open result: nullopt decides nothing and the next canary is tried.
std::optional<FullDiskAccess> decision(const std::optional<std::int32_t>& openResult)
{
    if (!openResult)
        return FullDiskAccess::Granted;
    if (*openResult == EPERM)
        return FullDiskAccess::Denied;
    return std::nullopt;
}

FullDiskAccess fromScriptedOpens(const QList<std::optional<std::int32_t>>& opens)
{
    for (const std::optional<std::int32_t>& result : opens) {
        if (const auto decided = decision(result))
            return *decided;
    }
    return FullDiskAccess::Unknown;
}

} // namespace

FullDiskAccess fullDiskAccess()
{
    if (const auto doubles = LarkspanRuntime::currentDoubles()) {
        if (doubles->fullDiskAccessOpen)
            return probe(canaryPaths(realHome()), doubles->fullDiskAccessOpen);
        if (doubles->fullDiskAccessOpens)
            return fromScriptedOpens(*doubles->fullDiskAccessOpens);
        return doubles->fullDiskAccess ? FullDiskAccess::Granted : FullDiskAccess::Denied;
    }
    if (LarkspanRuntime::isRunningUnitTests())
        return FullDiskAccess::Denied;
    return probe(canaryPaths(realHome()), openReadOnly);
}

bool hasDownloadsDesktopAccess()
{
    if (const auto doubles = LarkspanRuntime::currentDoubles())
        return doubles->downloadsAccess;
    const QByteArray path = QFile::encodeName(realHome() + QStringLiteral("/Downloads"));
    DIR* directory = ::opendir(path.constData());
    if (!directory)
        return false;
    errno = 0;
    ::readdir(directory); // a folder we may open but not read is no access either
    const bool readable = errno == 0;
    ::closedir(directory);
    return readable;
}

QStringList canaryPaths(const QString& home)
{
    return {QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db"),
            home + QStringLiteral("/Library/Safari"), home + QStringLiteral("/Library/Mail")};
}

FullDiskAccess probe(const QStringList& paths, const Opener& open)
{
    for (const QString& path : paths) {
        if (const auto decided = decision(open(path)))
            return *decided;
    }
    return FullDiskAccess::Unknown;
}

QString privacySettingsLink()
{
    return QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

QString filesAndFoldersLink()
{
    return QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders");
}

bool openPrivacySettings()
{
    return SystemSettings::open(privacySettingsLink());
}

bool openFilesAndFolders()
{
    return SystemSettings::open(filesAndFoldersLink());
}

} // namespace SystemAccess
