/*
 * Gathers the disk reads behind the leftover search, each announced through
 * SpaceMapProtection::noteRead before the file system is touched. Failures come back as nullopt,
 * false or an empty list, without a reason. Listing is the involved part: list reads names
 * relative to the open folder, drops those that do not survive a round trip through QString, and
 * sorts on a separate key. The link-probe hook is a single shared function object used without a
 * lock, so it has to be set before other threads can call notifyLinkProbe.
 */
#include "leftovers/LeftoverFiles.h"

#include "leftovers/LeftoverText.h"
#include "platform/RegularFile.h"
#include "system/probes/PropertyList.h"
#include "system/protection/SpaceMapProtection.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace LeftoverFiles {

namespace {

std::function<void(const QString&)>& linkProbeHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

Facts fromStat(const struct stat& st)
{
    Facts f;
    f.isLink = S_ISLNK(st.st_mode);
    f.isDirectory = S_ISDIR(st.st_mode);
    f.isRegular = S_ISREG(st.st_mode);
    f.size = qint64(st.st_size);
    f.allocated = qint64(st.st_blocks) * 512;
    // Whole nanoseconds first, so the division truncates toward zero also
    // before 1970.
    const qint64 nanos = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    // With tv_sec -1 and tv_nsec 999500000 the sum is -500000 ns, which gives 0; converting the
    // parts separately would give -1000 + 999 = -1.
    f.modifiedMs = nanos / 1000000;
    return f;
}

} // namespace

std::optional<Facts> facts(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    SpaceMapProtection::noteRead(path);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

bool isDirectoryFollowingLinks(const QString& path)
{
    if (path.isEmpty())
        return false;
    SpaceMapProtection::noteRead(path);
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QList<Entry> list(const QString& folder)
{
    QList<Entry> entries;
    if (folder.isEmpty())
        return entries;
    SpaceMapProtection::noteRead(folder);
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir)
        return entries;
    // The descriptor belongs to dir and is closed by closedir. Looking names up through it keeps
    // them tied to the opened folder even if its path is renamed meanwhile.
    const int fd = ::dirfd(dir);
    std::vector<std::pair<QByteArray, Entry>> keyed;
    while (struct dirent* item = ::readdir(dir)) {
        if (item->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        Entry entry;
        entry.name = QFile::decodeName(item->d_name);
        // A name that is not UTF-8, or starts with a byte-order mark (which
        // decoding drops), comes back as the bytes of another file: such an
        // entry is left out rather than named, moved or put back as that one.
        if (QFile::encodeName(entry.name) != item->d_name)
            continue;
        entry.path = folder.endsWith(QLatin1Char('/')) ? QString(folder + entry.name)
                                                       : QString(folder + QLatin1Char('/') + entry.name);
        // Some file systems do not report a type with the name, so one lstat-like look fills it
        // in. If that fails, isLink stays nullopt and the entry is still listed.
        if (item->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isLink = S_ISLNK(st.st_mode);
                entry.isDirectory = S_ISDIR(st.st_mode);
            }
        } else {
            entry.isLink = item->d_type == DT_LNK;
            entry.isDirectory = item->d_type == DT_DIR;
        }
        // UTF-8 bytes sort in scalar order, which UTF-16 units do not: U+1F600 starts with the
        // unit D83D and would come before U+FF5E. Naming entry twice is fine, since the key is
        // computed before the move takes place inside emplace_back.
        keyed.emplace_back(LeftoverText::composed(entry.name).toUtf8(), std::move(entry));
    }
    ::closedir(dir);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.reserve(qsizetype(keyed.size()));
    for (auto& pair : keyed)
        entries.append(std::move(pair.second));
    return entries;
}

std::optional<QByteArray> readCapped(const QString& path)
{
    SpaceMapProtection::noteRead(path);
    Expected<QByteArray, RegularFile::ReadError> bytes = RegularFile::read(path, kReadLimit);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

std::optional<QVariantMap> readDictionary(const QString& path)
{
    SpaceMapProtection::noteRead(path);
    const QVariant value = PropertyList::readFile(path);
    // A top level that is a list, a string or an invalid value stops here; toMap would turn it
    // into an empty map that looks like a real dictionary.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

void setLinkProbeHook(std::function<void(const QString&)> hook)
{
    linkProbeHook() = std::move(hook);
}

void notifyLinkProbe(const QString& path)
{
    // Calling an empty std::function throws, so the hook is tested first.
    if (const auto& hook = linkProbeHook())
        hook(path);
}

} // namespace LeftoverFiles
