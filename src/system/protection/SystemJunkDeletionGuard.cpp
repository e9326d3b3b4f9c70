#include "system/protection/SystemJunkDeletionGuard.h"

#include "junk/rules/SystemJunkClassifier.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/PlatformTrash.h"
#include "system/protection/SpaceMapProtection.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace SystemJunkDeletionGuard {

namespace {

QString foldedText(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

bool equalsOrBelow(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// What the System Junk rules cannot know about this host: its own system
// folders, the other homes in its homes folder, and the platform's Trash.
bool hostProtected(const QString& normalized, const QString& home)
{
    const std::shared_ptr<const HostLayout> shared = HostLayout::current();
    const HostLayout& layout = *shared;
    const QString key = SpaceMapProtection::withoutDataPrefix(normalized);
    for (const QString& folder : layout.systemFolders)
        if (equalsOrBelow(key, SpaceMapProtection::folded(folder)))
            return true;
    // The Trash, everything in it, and the folders that hold it.
    const QString trash = SpaceMapProtection::withoutDataPrefix(PlatformTrash::trashRoot());
    if (equalsOrBelow(key, trash) || (key != QLatin1String("/") && trash.startsWith(key + QLatin1Char('/'))))
        return true;
    const QString users = SpaceMapProtection::folded(layout.usersFolder);
    if (users == QLatin1String("/") || users == QLatin1String("/users"))
        return false; // the System Junk rules guard the Mac's homes folder
    if (key == users)
        return true;
    if (!key.startsWith(users + QLatin1Char('/')))
        return false;
    const QString owner = key.mid(users.size() + 1).section(QLatin1Char('/'), 0, 0);
    const QString homeKey = SpaceMapProtection::withoutDataPrefix(home);
    return !equalsOrBelow(homeKey, users + QLatin1Char('/') + owner);
}

// Whether the walk must stop at `path`: it is a symbolic link, or it could
// not be looked at (a folder above that cannot be searched, a name too long)
// and so could be one. What does not exist is no link: there is nothing to
// remove below it.
bool blocksWalk(const QString& path)
{
    SpaceMapProtection::noteRead(path);
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return S_ISLNK(st.st_mode);
}

} // namespace

bool isPermittedRootAlias(const QString& prefix)
{
    const QString name = foldedText(prefix);
    if (name != QLatin1String("/var") && name != QLatin1String("/etc"))
        return false;
    SpaceMapProtection::noteRead(prefix);
    const QByteArray raw = QFile::encodeName(prefix);
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(raw.constData(), buffer, sizeof buffer);
    if (n <= 0)
        return false;
    const QString destination = foldedText(QFile::decodeName(QByteArray(buffer, n)));
    const QString bare = name.mid(1);
    return destination == QStringLiteral("private/") + bare || destination == QStringLiteral("/private/") + bare;
}

bool symbolicLinkBlocks(const QString& normalizedPath, const std::optional<QString>& anchor)
{
    if (anchor && *anchor == normalizedPath)
        return false;
    QString rest;
    QString prefix;
    if (anchor) {
        rest = normalizedPath.mid(anchor->size() + 1);
        prefix = *anchor;
    } else {
        rest = normalizedPath.startsWith(QLatin1Char('/')) ? normalizedPath.mid(1) : normalizedPath;
    }
    for (const QString& piece : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (prefix.isEmpty() || prefix == QLatin1String("/"))
            prefix = QLatin1Char('/') + piece;
        else
            prefix = prefix + QLatin1Char('/') + piece;
        if (!isPermittedRootAlias(prefix) && blocksWalk(prefix))
            return true;
    }
    return false;
}

std::optional<FixtureDeletionError> refusal(const QString& path, const QString& home,
                                            const std::optional<QString>& fixture)
{
    return refusal(ComparablePath(path, ComparableHome(home)), fixture);
}

std::optional<FixtureDeletionError> refusal(const ComparablePath& path, const std::optional<QString>& fixture)
{
    const QString& normalized = path.normalized();
    const QString& home = path.home().given();
    // The protected-root test and the view test below look at the mounts.
    SpaceMapProtection::noteRead(QStringLiteral("/proc/self/mountinfo"));
    // A relative path would be read against whatever the current folder is,
    // and a NUL would cut the path short at the system call.
    if (normalized.isEmpty() || !normalized.startsWith(QLatin1Char('/')) || normalized.contains(QChar(0))
        || SystemJunkClassifier::isProtectedRoot(path) || hostProtected(normalized, home))
        return FixtureDeletionError::protectedItem;
    // Inside a view (a bind mount of a folder), the place it shows is judged too.
    if (const std::optional<QString> place = MountTable::pathBeyondView(normalized); place && hostProtected(*place, home))
        return FixtureDeletionError::protectedItem;

    std::optional<QString> fixturePath;
    std::optional<QString> anchor;
    if (fixture) {
        fixturePath = SystemJunkClassifier::normalize(*fixture, *fixture);
        if (normalized == *fixturePath || normalized.startsWith(*fixturePath + QLatin1Char('/')))
            anchor = fixturePath;
    }
    if (symbolicLinkBlocks(normalized, anchor))
        return FixtureDeletionError::protectedItem;
    if (!fixturePath)
        return std::nullopt;
    if (anchor)
        return std::nullopt;
    return FixtureDeletionError::outsideFixture;
}

} // namespace SystemJunkDeletionGuard
