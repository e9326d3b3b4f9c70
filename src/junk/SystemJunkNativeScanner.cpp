/*
 * Finds junk on disk by listing fixed folders and measuring what is in them. scan sends folders to
 * children, which gives one candidate per entry, and whole cache folders to single; both measure
 * through allocatedSize and build the result through candidate, which drops whatever takes no
 * space. Failures to read end in an empty result or a size of 0 rather than an error, so a caller
 * cannot tell an unreadable place from an empty one.
 */
#include "junk/SystemJunkNativeScanner.h"

#include "system/files/DirectorySize.h"
#include "platform/FileIdentity.h"
#include "platform/FileStorageTraits.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace SystemJunkNativeScanner {

namespace {

// Describes a link itself, not its target, which is what lets callers recognise and skip links.
bool lstatPath(const QString& path, struct stat& st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The check avoids a double slash when the folder is "/" or already ends in one.
QString joined(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The folder's entry names in the listing's order; nullopt when the folder
// cannot be listed.
std::optional<QStringList> entryNames(const QString& folder, bool includeHidden)
{
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return std::nullopt;
    QStringList names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it has
    // to be cleared before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        if (!includeHidden && raw.startsWith('.'))
            continue;
        const QString name = QFile::decodeName(raw);
        // A name that does not survive decoding and encoding unchanged is skipped, because a path
        // built from the text would point to something else or to nothing.
        if (QFile::encodeName(name) != raw)
            continue;
        names.append(name);
    }
    // Read before closedir, which may change errno itself.
    const bool failed = errno != 0;
    ::closedir(directory);
    // A listing that broke off halfway is discarded whole, not returned as if complete.
    if (failed)
        return std::nullopt;
    return names;
}

std::optional<SystemJunkCandidate> candidate(const QString& path, double bytes, SystemJunkSource source)
{
    // Written as a negation so that a NaN is rejected along with zero and negative sizes.
    if (!(bytes > 0))
        return std::nullopt;
    SystemJunkCandidate found;
    found.path = path;
    found.bytes = bytes;
    found.sizeKnown = true;
    found.count = 1;
    found.lastUsed = lastUsed(path);
    found.source = source;
    found.countsInTotal = true;
    return found;
}

} // namespace

QList<SystemJunkCandidate> scan(const QString& home, bool includeSystemLocations, bool deepCaches,
                                const QString& systemLibrary)
{
    const QString library = joined(home, QStringLiteral("Library"));
    const SystemJunkSource source = SystemJunkSource::native;
    QList<SystemJunkCandidate> found;
    // Passes false for includeHidden, so entries starting with a dot are left out of each folder
    // listed here, the Trash included.
    const auto addChildren = [&](const QString& folder) { found += children(folder, source, false); };

    if (deepCaches) {
        addChildren(joined(library, QStringLiteral("Caches")));
        addChildren(joined(library, QStringLiteral("Logs")));
        if (includeSystemLocations) {
            addChildren(joined(systemLibrary, QStringLiteral("Caches")));
            addChildren(joined(systemLibrary, QStringLiteral("Logs")));
        }
        addChildren(joined(library, QStringLiteral("Developer/Xcode/DerivedData")));
    }
    addChildren(joined(library, QStringLiteral("Application Support/MobileSync/Backup")));
    // These caches are offered as one item each, unlike the folders above, whose entries become
    // separate items.
    found += single(joined(library, QStringLiteral("Application Support/Spotify/PersistentCache")), source);
    found += single(joined(library, QStringLiteral("Application Support/Adobe/Common/Media Cache Files")), source);
    found += single(joined(home, QStringLiteral(".gradle/caches")), source);
    addChildren(trashFolder(home));
    return found;
}

QString trashFolder(const QString& home)
{
    // Fixture mode keeps its own Trash in the fixture home; otherwise the
    // entries are those the platform Trash holds, where every move lands.
    if (LarkspanRuntime::confinesDeletes())
        return joined(home, QStringLiteral(".Trash"));
    return PlatformTrash::trashFolder();
}

QList<SystemJunkCandidate> children(const QString& folder, SystemJunkSource source, bool includeHidden)
{
    const std::optional<QStringList> names = entryNames(folder, includeHidden);
    if (!names)
        return {};
    const std::vector<QString> entries(names->cbegin(), names->cend());
    // O_PATH obtains a handle for identity lookups without opening the folder for reading. The
    // parallel lambdas share it, so it must stay open until the map has returned.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::optional<FileIdentity> folderIdentity =
        folderFd >= 0 ? FileIdentities::at(folderFd, {}) : std::nullopt;
    const auto measured = DirectorySize::concurrentMap(entries, [&](const QString& name) {
        const QString path = joined(folder, name);
        struct stat st {};
        if (lstatPath(path, st) && S_ISLNK(st.st_mode))
            return std::optional<SystemJunkCandidate>();
        // A volume or a bind mount in the folder is not the folder's junk.
        const std::optional<FileIdentity> entry =
            folderFd >= 0 ? FileIdentities::at(folderFd, QFile::encodeName(name)) : std::nullopt;
        // When either identity cannot be read the entry is skipped, since it could not be shown to
        // lie on the folder's own mount.
        if (!folderIdentity || !entry || folderIdentity->mountDiffers(*entry))
            return std::optional<SystemJunkCandidate>();
        if (name.toLower().endsWith(QLatin1String(".lproj")))
            return std::optional<SystemJunkCandidate>();
        return candidate(path, allocatedSize(path), source);
    });
    if (folderFd >= 0)
        ::close(folderFd);
    QList<SystemJunkCandidate> found;
    // Skipped entries came back as empty optionals, so dropping them here keeps the listing's
    // order.
    for (const std::optional<SystemJunkCandidate>& entry : measured) {
        if (entry)
            found.append(*entry);
    }
    return found;
}

QList<SystemJunkCandidate> single(const QString& path, SystemJunkSource source)
{
    struct stat st {};
    // This only tests that something exists, so a dangling link ends here. A link with a live
    // target passes, but allocatedSize gives 0 for it and no candidate results.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (std::optional<SystemJunkCandidate> found = candidate(path, allocatedSize(path), source))
        return {*found};
    return {};
}

std::optional<QDateTime> lastUsed(const QString& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_ATIME | STATX_MTIME,
                &st) != 0)
        return std::nullopt;
    const auto toDate = [](const statx_timestamp& time) {
        // Whole milliseconds since the epoch: 10 s and 250,000,000 ns become 10,250.
        return QDateTime::fromMSecsSinceEpoch(time.tv_sec * 1000 + time.tv_nsec / 1000000, Qt::UTC);
    };
    // A successful statx may still lack a requested field; stx_mask tells which ones were filled
    // in, so each is checked before use.
    if (st.stx_mask & STATX_ATIME)
        return toDate(st.stx_atime);
    if (st.stx_mask & STATX_MTIME)
        return toDate(st.stx_mtime);
    return std::nullopt;
}

double allocatedSize(const QString& path)
{
    struct stat st {};
    // Links stop here with 0, so the fallback for links in directoryAllocatedSize matters to those
    // who call that function directly.
    if (!lstatPath(path, st) || S_ISLNK(st.st_mode))
        return 0;
    if (S_ISDIR(st.st_mode))
        return directoryAllocatedSize(path);
    // The room the file takes, by the rule every screen counts with (a
    // sparse file counts what du counts); what is no regular file, none.
    const std::optional<FileStorageTraits::CountedFile> file = FileStorageTraits::countedFile(QFile::encodeName(path));
    return file ? static_cast<double>(file->bytes) : 0.0;
}

double directoryAllocatedSize(const QString& path)
{
    if (const std::optional<qint64> bytes = DirectorySize::allocatedBytes(path))
        return static_cast<double>(*bytes);
    // The walk never starts at a link: the folder a link leads to is walked
    // from its own path. Links inside are neither counted nor descended, and
    // names below are entered by their bytes (a walk by decoded text would
    // miss those that are not UTF-8).
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    // realpath gives null when the path cannot be resolved. Otherwise it allocates the text with
    // malloc, hence std::free as the deleter.
    if (!resolved)
        return 0;
    return static_cast<double>(DirectorySize::allocatedBytes(QByteArray(resolved.get())).value_or(0));
}

} // namespace SystemJunkNativeScanner
