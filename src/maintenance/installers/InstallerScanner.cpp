#include "maintenance/installers/InstallerScanner.h"

#include "platform/FileDescriptor.h"
#include "platform/FileStorageTraits.h"
#include "system/protection/ListingProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace InstallerScanner {

namespace {

struct Place {
    const char* name;
    const char* below; // relative to the home
};

constexpr Place kPlaces[] = {
    {"Downloads", "Downloads"},
    {"Desktop", "Desktop"},
    {"Homebrew cache", "Library/Caches/Homebrew/downloads"},
    {"iCloud Drive", "Library/Mobile Documents/com~apple~CloudDocs/Downloads"},
};

// Whether a listed name qualifies by its extension (lowered) alone: nothing
// when it does not; whether it is an archive, which needs the minimum size.
std::optional<bool> candidateKind(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot + 1 >= name.size())
        return std::nullopt;
    // Extensions are ASCII: a byte outside it matches none of them.
    const QString extension = QString::fromLatin1(name.sliced(dot + 1)).toLower();
    if (extensions().contains(extension))
        return false;
    if (archiveExtensions().contains(extension))
        return true;
    return std::nullopt;
}

bool placeholder(const FileStorageTraits::Probe& probe, const QString& path)
{
    return probe.notDownloaded(path) || probe.dataless(path);
}

QDateTime modificationDate(const struct stat& st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000, Qt::UTC);
}

// The qualifying files at the top of one folder, in the listing's order.
void list(const Location& location, const FileStorageTraits::Probe& probe, const ListingProtection::Facts& facts,
          QList<InstallerFile>& found)
{
    const QByteArray folder = QFile::encodeName(location.path);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        FileDescriptor closing(fd);
        return;
    }
    // Sizes are counted as the Disk Map counts them, by the folder's file system.
    const FileStorageTraits::Counting counting = FileStorageTraits::countingOf(fd);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.'))
            continue; // hidden, and the folder's own entries
        const std::optional<bool> archive = candidateKind(name);
        if (!archive)
            continue;
        // The path is text from here on (the Trash route takes text): a name
        // whose bytes text cannot carry would name another file, or none.
        const QString shownName = QFile::decodeName(name.toByteArray());
        if (QFile::encodeName(shownName) != name)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue; // gone, a folder (a bundle package), a link or any other kind
        const QString path = location.path + QLatin1Char('/') + shownName;
        if (placeholder(probe, path))
            continue;
        if ((*archive && st.st_size < kArchiveMinimumBytes) || st.st_size <= 0)
            continue;
        if (ListingProtection::keepsInPlace(path, facts))
            continue;
        const QDateTime modified = modificationDate(st);
        const qint64 bytes = counting.bytes(qint64(st.st_blocks) * 512, qint64(st.st_size));
        FileIdentity identity;
        identity.device = std::uint64_t(st.st_dev);
        identity.inode = std::uint64_t(st.st_ino);
        identity.mode = std::uint32_t(st.st_mode);
        // Its birth time too, where the file system keeps one: a file made
        // under its name after it is removed may be given its inode number.
        if (const std::optional<FileIdentity> born = FileIdentities::at(::dirfd(dir), name.toByteArray());
            born && born->sameItem(identity))
            identity.birth = born->birth;
        found.append(InstallerFile{shownName, path, location.name, double(bytes), modified,
                                   startsTicked(modified, QDateTime::currentDateTimeUtc()), identity});
    }
    ::closedir(dir);
}

} // namespace

const QSet<QString>& extensions()
{
    static const QSet<QString> set{QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("iso"),
                                   QStringLiteral("xip"), QStringLiteral("mpkg")};
    return set;
}

const QSet<QString>& archiveExtensions()
{
    static const QSet<QString> set{QStringLiteral("zip")};
    return set;
}

QList<Location> locations(const QString& home)
{
    QList<Location> kept;
    for (const Place& place : kPlaces) {
        const QString path = home + QLatin1Char('/') + QLatin1String(place.below);
        if (QFileInfo::exists(path))
            kept.append({QLatin1String(place.name), path});
    }
    return kept;
}

QList<InstallerFile> scan()
{
    return scan(LarkspanRuntime::homeURL());
}

QList<InstallerFile> scan(const QString& home)
{
    const FileStorageTraits::Probe probe = FileStorageTraits::current();
    const ListingProtection::Facts facts = ListingProtection::Facts::read(home);
    QList<InstallerFile> found;
    for (const Location& location : locations(home))
        list(location, probe, facts, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const InstallerFile& a, const InstallerFile& b) { return a.bytes > b.bytes; });
    return found;
}

bool startsTicked(const std::optional<QDateTime>& modified, const QDateTime& now)
{
    return !modified || modified->secsTo(now) >= kRecentWindowSeconds;
}

bool isPlaceholder(const QString& path)
{
    return placeholder(FileStorageTraits::current(), path);
}

} // namespace InstallerScanner
