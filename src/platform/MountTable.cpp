/*
 * Reads the kernel's mount table and answers which mount holds a path and where else the same item
 * can be reached. parseMountInfo() turns the text into Entry values, and both current() and
 * readNow() get their lists through it. current() shares one open descriptor and one parsed list
 * behind a mutex, while readNow() touches neither. The path functions work on a list passed to
 * them, comparing whole path components, so a caller can put several questions to one snapshot.
 */
#include "platform/MountTable.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace MountTable {

namespace {

// The kernel writes space, tab, newline and backslash in mount points as
// three-digit octal escapes ("\040").
QByteArray decodeBytes(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash without three octal digits after it is kept as an ordinary character.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                // "\040" gives 32, a space. Skipping the digits means a decoded backslash ("\134")
                // is never taken for the start of another escape.
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString decodeField(const QByteArray& field) { return QString::fromUtf8(decodeBytes(field)); }

bool atOrBelow(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/")
        return path.startsWith('/');
    // The character after the prefix must be a slash: "/mnt/ab" is not below "/mnt/a". The size
    // test comes first, so that index is read only when path is longer.
    return path.startsWith(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

QByteArray joinPath(const QByteArray& folder, const QByteArray& rest)
{
    if (rest.isEmpty() || rest == "/")
        return folder;
    if (folder == "/" || folder.isEmpty())
        return rest.startsWith('/') ? rest : "/" + rest;
    return folder + (rest.startsWith('/') ? rest : "/" + rest);
}

struct Cache {
    std::mutex mutex; // guards everything below
    int fd = -1;
    pid_t owner = 0; // the process whose table fd shows (a forked child reads its own)
    bool loaded = false;
    QList<Entry> entries;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

QByteArray readAll(int fd)
{
    QByteArray text;
    // The cached descriptor stands at the end after an earlier read; without the rewind a re-read
    // would give no text.
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

} // namespace

bool Entry::isView() const
{
    // With subvolume "/@home", root "/@home" is a whole volume and root "/@home/docs" is a view.
    // The option may lack the leading slash, so both spellings are compared.
    if (root == "/")
        return false;
    // A btrfs subvolume mounted whole is a volume of its own.
    return subvolume.isEmpty() || (root != subvolume && root != "/" + subvolume);
}

QList<Entry> parseMountInfo(const QByteArray& text)
{
    QList<Entry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        // The number of optional fields varies, so later fields are counted from the dash: with
        // one optional field it is at 7 and the type at 8. The empty piece after the last newline
        // is dropped here too.
        if (fields.size() < 7 || dash < 0)
            continue;
        Entry entry;
        entry.mountPoint = decodeField(fields[4]);
        entry.nativeMountPoint = decodeBytes(fields[4]);
        entry.root = decodeBytes(fields[3]);
        entry.mountId = fields[0].toULongLong();
        entry.parentId = fields[1].toULongLong();
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() == 2)
            entry.device = makedev(numbers[0].toUInt(), numbers[1].toUInt());
        if (!entry.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        if (dash + 1 < fields.size())
            entry.fileSystem = decodeField(fields[dash + 1]);
        if (dash + 2 < fields.size())
            entry.source = decodeField(fields[dash + 2]);
        if (dash + 3 < fields.size()) {
            for (const QByteArray& option : fields[dash + 3].split(','))
                if (option.startsWith("subvol="))
                    entry.subvolume = decodeBytes(option.mid(7));
        }
        entries.append(entry);
    }
    return entries;
}

QList<Entry> current()
{
    Cache& c = cache();
    // Held to the end, because the descriptor's read position is shared as well as the list.
    std::lock_guard lock(c.mutex);
    // "/proc/self" was the opener's: a forked child, which may have entered
    // a mount namespace of its own, reads its own table.
    if (c.fd >= 0 && c.owner != ::getpid()) {
        ::close(c.fd);
        c.fd = -1;
        c.loaded = false;
    }
    if (c.fd < 0) {
        c.fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        c.owner = ::getpid();
    }
    // Nothing is stored on failure, so the next call tries to open the table again.
    if (c.fd < 0)
        return {};
    // The kernel marks the file with POLLPRI|POLLERR after any mount change.
    pollfd probe{c.fd, POLLPRI, 0};
    // The zero timeout keeps this from blocking. Polling before reading matters: a change that
    // arrives during the read is reported to the next call.
    const bool changed = ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLPRI | POLLERR));
    if (!c.loaded || changed) {
        c.entries = parseMountInfo(readAll(c.fd));
        c.loaded = true;
    }
    return c.entries;
}

QList<Entry> readNow()
{
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QList<Entry> entries = parseMountInfo(readAll(fd));
    ::close(fd);
    return entries;
}

QString longestMountAbove(const QString& canonicalPath, const QList<Entry>& mounts)
{
    QString best;
    for (const Entry& entry : mounts) {
        const QString& m = entry.mountPoint;
        const bool above = m == QLatin1String("/") || canonicalPath == m
            || canonicalPath.startsWith(m + QLatin1Char('/'));
        if (above && m.size() > best.size())
            best = m;
    }
    return best;
}

const Entry* holding(const QByteArray& path, const QList<Entry>& mounts)
{
    // The result points into `mounts` and is valid only while that list lives unchanged.
    const Entry* best = nullptr;
    for (const Entry& entry : mounts)
        if (atOrBelow(path, entry.nativeMountPoint)
            && (!best || entry.nativeMountPoint.size() >= best->nativeMountPoint.size()))
            best = &entry;
    return best;
}

QByteArray placeInFileSystem(const Entry& mount, const QByteArray& path)
{
    const QByteArray& point = mount.nativeMountPoint;
    // `path` must be at or below the mount point. With root "/srv/data" at "/mnt/d", "/mnt/d/a"
    // leaves "/a" and becomes "/srv/data/a".
    const QByteArray below = point == "/" ? path : path.mid(point.size());
    return joinPath(mount.root, below);
}

std::optional<QString> pathBeyondView(const QString& path, const QList<Entry>& mounts)
{
    const QByteArray native = QFile::encodeName(path);
    const Entry* own = holding(native, mounts);
    if (!own || !own->isView())
        return std::nullopt;
    const QByteArray place = placeInFileSystem(*own, native);
    // The shortest root that still contains the place shows the most of the file system.
    const Entry* widest = nullptr;
    for (const Entry& entry : mounts)
        if (entry.device == own->device && atOrBelow(place, entry.root)
            && (!widest || entry.root.size() < widest->root.size()))
            widest = &entry;
    if (!widest || widest->root.size() >= own->root.size())
        return std::nullopt;
    // Place "/srv/data/a" seen through root "/srv" mounted at "/s" becomes "/s/data/a".
    const QByteArray beyond =
        joinPath(widest->nativeMountPoint, widest->root == "/" ? place : place.mid(widest->root.size()));
    if (beyond == native)
        return std::nullopt;
    return QFile::decodeName(beyond);
}

std::optional<QString> pathBeyondView(const QString& path)
{
    const QList<Entry> mounts = current();
    // Most hosts have no view at all: nothing to look up.
    if (std::none_of(mounts.begin(), mounts.end(), [](const Entry& entry) { return entry.isView(); }))
        return std::nullopt;
    return pathBeyondView(path, mounts);
}

Lookup mountOf(const QString& path)
{
    const QByteArray native = path.toUtf8();
    // realpath() would stop at a NUL and resolve a different, shorter path.
    if (native.isEmpty() || native.contains('\0'))
        return {};
    char resolved[PATH_MAX];
    if (!::realpath(native.constData(), resolved)) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {Lookup::Kind::Missing, {}};
        return {};
    }
    const QString mount = longestMountAbove(QString::fromUtf8(resolved), current());
    // Also reached when the table could not be opened, so that counts as Failed.
    if (mount.isEmpty())
        return {};
    return {Lookup::Kind::Mounted, mount};
}

} // namespace MountTable
