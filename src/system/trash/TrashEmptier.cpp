#include "system/trash/TrashEmptier.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/FileNameText.h"
#include "platform/FileStorageTraits.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

int injected(const TrashFaults& faults, TrashFileOp op, const QString& path)
{
    return faults ? faults(op, path) : 0;
}

// What the entry `name` of `parentFd`, read as `st`, counts for: a regular
// file the room it takes (a sparse file what du counts); a link (never
// followed), a folder itself or anything else, nothing. The Trash's files
// count by the one size rule of every screen, judged once by the file system
// that holds the Trash (no walk here leaves it), so the alert, the row and
// the freed figure promise what deleting frees.
std::int64_t countedAt(int parentFd, const QByteArray& name, const FileIdentity& st,
                       const FileStorageTraits::Counting& counting)
{
    if (!S_ISREG(st.mode))
        return 0;
    struct stat status {};
    if (::fstatat(parentFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return counting.bytes(qint64(status.st_blocks) * 512, qint64(status.st_size));
}

// The bytes `name` inside `parentFd` and everything below it count for, on
// the root's mount only: a file system mounted inside is neither counted nor
// descended.
std::int64_t sizeAt(int parentFd, const QByteArray& name, const QString& path, const FileIdentity& root,
                    const FileStorageTraits::Counting& counting, const TrashFaults& faults)
{
    const std::optional<FileIdentity> st = FileIdentities::at(parentFd, name);
    if (!st || root.mountDiffers(*st))
        return 0;
    if (!st->isFolder())
        return countedAt(parentFd, name, *st, counting);
    if (injected(faults, TrashFileOp::list, path) != 0)
        return 0;
    const FileDescriptor fd(FileIdentities::openFolderAt(parentFd, name, *st));
    QList<QByteArray> names;
    if (!fd.valid() || !FileIdentities::namesIn(fd.get(), &names))
        return 0;
    std::int64_t total = 0;
    for (const QByteArray& child : names)
        total += sizeAt(fd.get(), child, path + QLatin1Char('/') + FileNameText::shown(child), root, counting, faults);
    return total;
}

// One removal walk: what it freed and its first failure.
struct Removal {
    const TrashFaults& faults;
    const FileStorageTraits::Counting& counting;
    std::int64_t removed = 0; // by the size rule the reading counted with
    int code = 0;
    QString failedPath;

    void fail(int error, const QString& path)
    {
        if (code == 0) {
            code = error;
            failedPath = path;
        }
    }

    // Removes `name` inside `parentFd` and everything below it on the
    // root's mount; goes on past failures so that what can go, goes.
    void remove(int parentFd, const QByteArray& name, const QString& path, const FileIdentity& root)
    {
        const std::optional<FileIdentity> found = FileIdentities::at(parentFd, name);
        if (!found) {
            if (errno != ENOENT)
                fail(errno, path);
            return;
        }
        const FileIdentity& st = *found;
        if (root.mountDiffers(st)) {
            // Another file system mounted inside the Trash is not the Trash.
            fail(EXDEV, path);
            return;
        }
        if (st.isFolder()) {
            if (const int fault = injected(faults, TrashFileOp::list, path)) {
                fail(fault, path);
            } else {
                const FileDescriptor fd(FileIdentities::openFolderAt(parentFd, name, st));
                QList<QByteArray> names;
                if (!fd.valid() || !FileIdentities::namesIn(fd.get(), &names))
                    fail(errno, path);
                else
                    for (const QByteArray& child : names)
                        remove(fd.get(), child, path + QLatin1Char('/') + FileNameText::shown(child), root);
            }
        }
        if (const int fault = injected(faults, TrashFileOp::remove, path)) {
            fail(fault, path);
            return;
        }
        const std::int64_t counted = countedAt(parentFd, name, st, counting);
        if (::unlinkat(parentFd, name.constData(), st.isFolder() ? AT_REMOVEDIR : 0) == 0)
            removed += counted;
        else if (errno != ENOENT)
            fail(errno, path);
    }
};

// Removes the freedesktop info record of a deleted entry when `rootFd` is a
// Trash's files/ folder with an info/ folder beside it.
void removeInfoRecord(int rootFd, const QString& rootPath, const QByteArray& name)
{
    if (QFileInfo(rootPath).fileName() != QLatin1String("files"))
        return;
    const FileDescriptor top(::openat(rootFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        return;
    const FileDescriptor info(::openat(top.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!info.valid())
        return;
    const QByteArray record = name + ".trashinfo";
    struct stat st {};
    if (::fstatat(info.get(), record.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::unlinkat(info.get(), record.constData(), 0);
}

bool hasLockFlags(const QString& path)
{
    const FileDescriptor fd(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    int flags = 0;
    if (::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// A path with its links resolved; a path that does not exist keeps its
// cleaned form (a dangling link still has a place it points to).
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// A Trash root opened for reading, or why it was not.
struct OpenedRoot {
    enum class Problem { none, link, missing, unreadable };
    Problem problem = Problem::none;
    FileDescriptor fd; // the root, open for listing
    QString path;      // the root with the folders above it resolved
    QString link;      // with `link`: the link that was met
};

// Opens a Trash root: the folder above it as the system resolves it (the
// user may have placed their data folder anywhere), then the root without
// following a link, and for a freedesktop files/ folder its Trash top as
// well, so a link at either never hands another folder over as the Trash.
// A root that does not exist is missing; one whose folders cannot be
// resolved or opened is unreadable.
OpenedRoot openRoot(const QString& root)
{
    OpenedRoot opened;
    const QString cleaned = QDir::cleanPath(root);
    if (root.isEmpty() || !cleaned.startsWith(QLatin1Char('/')) || cleaned == QLatin1String("/")) {
        opened.problem = OpenedRoot::Problem::unreadable;
        return opened;
    }
    QFileInfo info(cleaned);
    QStringList below{info.fileName()};
    QString anchor = info.absolutePath();
    if (info.fileName() == QLatin1String("files") && anchor != QLatin1String("/")) {
        below.prepend(QFileInfo(anchor).fileName());
        anchor = QFileInfo(anchor).absolutePath();
    }
    char buffer[PATH_MAX];
    if (!::realpath(native(anchor).constData(), buffer)) {
        opened.problem = errno == ENOENT ? OpenedRoot::Problem::missing : OpenedRoot::Problem::unreadable;
        return opened;
    }
    QString walked = QFile::decodeName(QByteArray(buffer));
    FileDescriptor current(FileIdentities::openFolderWithoutLinks(QByteArray(buffer), O_PATH));
    for (qsizetype i = 0; i < below.size(); ++i) {
        if (!current.valid()) {
            opened.problem = OpenedRoot::Problem::unreadable;
            return opened;
        }
        walked = (walked == QLatin1String("/") ? QString() : walked) + QLatin1Char('/') + below[i];
        const QByteArray raw = native(below[i]);
        // Only the root itself is opened for listing.
        const int access = i + 1 == below.size() ? O_RDONLY : O_PATH;
        FileDescriptor next(::openat(current.get(), raw.constData(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            const int error = errno;
            const std::optional<FileIdentity> what = FileIdentities::at(current.get(), raw);
            if (what && what->isLink()) {
                opened.problem = OpenedRoot::Problem::link;
                opened.link = walked;
            } else {
                // Not there, or no folder: there is no Trash to read.
                opened.problem = error == ENOENT || error == ENOTDIR ? OpenedRoot::Problem::missing
                                                                     : OpenedRoot::Problem::unreadable;
            }
            return opened;
        }
        current = std::move(next);
    }
    opened.fd = std::move(current);
    opened.path = walked;
    return opened;
}

// A name that can only mean an entry directly inside its folder.
bool isSingleName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The entry's name bytes: what the inventory read, else the path's last part.
QByteArray nativeNameOf(const TrashItem& item)
{
    return item.nativeName.isEmpty() ? QFile::encodeName(QFileInfo(item.path).fileName()) : item.nativeName;
}

// Whether the entry `name` of the open root (shown as `rootPath`) is a link
// whose destination cannot be read or leads out of the root.
bool escapesAt(int rootFd, const QString& rootPath, const QByteArray& name)
{
    const std::optional<FileIdentity> st = FileIdentities::at(rootFd, name);
    if (!st || !st->isLink())
        return false;
    QByteArray raw(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(rootFd, name.constData(), raw.data(), raw.size());
    if (length <= 0 || length >= raw.size())
        return true;
    raw.truncate(length);
    const QString text = FileNameText::shown(raw);
    const QString target = text.startsWith(QLatin1Char('/')) ? text : rootPath + QLatin1Char('/') + text;
    return !isInside(resolved(target), rootPath);
}

TrashLeft refused(const QString& path, std::int64_t bytes = 0)
{
    return TrashLeft{QFileInfo(path).fileName(), TrashLeaveReason::refusedByGuard, path, bytes};
}

} // namespace

// ---- Values -------------------------------------------------------------------

std::int64_t TrashInventory::listedBytes() const
{
    std::int64_t total = 0;
    for (const TrashItem& item : items)
        total += item.bytes;
    for (const TrashLeft& entry : left)
        total += entry.bytes;
    return total;
}

TrashEmptyWork::TrashEmptyWork(TrashEmptyPermit&& permit)
{
    if (permit.m_inventory)
        m_inventory = std::move(*std::exchange(permit.m_inventory, std::nullopt));
}

QStringList TrashEmptyResult::deletedPaths() const
{
    QStringList paths;
    for (const TrashFreed& entry : freed)
        paths << entry.path;
    return paths;
}

// ---- The production deleter ------------------------------------------------------

ProductionTrashDeleter::ProductionTrashDeleter(QString root, TrashFaults faults)
    : m_root(std::move(root)), m_faults(std::move(faults))
{
}

ProductionTrashDeleter::~ProductionTrashDeleter()
{
    if (m_rootFd >= 0)
        ::close(m_rootFd);
}

void ProductionTrashDeleter::arm(int rootFd, std::optional<FileStorageTraits::Counting> counting)
{
    m_armed = true;
    if (m_rootFd >= 0)
        return;
    OpenedRoot opened = openRoot(m_root);
    if (opened.problem != OpenedRoot::Problem::none)
        return;
    m_rootPath = opened.path;
    m_rootFd = rootFd >= 0 ? ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0) : opened.fd.release();
    if (m_rootFd < 0)
        return;
    m_rootIdentity = FileIdentities::at(m_rootFd, {});
    m_counting = counting ? *counting : FileStorageTraits::countingOf(m_rootFd);
}

Expected<TrashRemoved, TrashLeave> ProductionTrashDeleter::deleteItem(const QString& path)
{
    return deleteEntry(TrashItem{path, QFileInfo(path).fileName(), 0, {}});
}

Expected<TrashRemoved, TrashLeave> ProductionTrashDeleter::deleteEntry(const TrashItem& item)
{
    const TrashLeave guard{TrashLeaveReason::refusedByGuard, 0};
    const QString& path = item.path;
    const QString target = resolved(path);
    if (LarkspanRuntime::isRunningUnitTests()
        && !(LarkspanRuntime::isInsideUnitTestFixtures(target)
             && LarkspanRuntime::isInsideUnitTestFixtures(resolved(m_root))))
        return unexpected(guard);
    if (LarkspanRuntime::confinesDeletes()) {
        const std::optional<QString> fixture = LarkspanRuntime::fixtureHome();
        if (!fixture || !isInside(target, resolved(*fixture)) || !isInside(resolved(m_root), resolved(*fixture)))
            return unexpected(guard);
    }
    if (!m_armed || m_rootFd < 0 || !m_rootIdentity)
        return unexpected(guard);

    // Only a single name directly inside the root the deleter holds, named
    // by the path it was given, and no link leading out of it.
    const QByteArray name = nativeNameOf(item);
    if (!isSingleName(name) || QDir::cleanPath(path) != m_rootPath + QLatin1Char('/') + FileNameText::shown(name)
        || escapesAt(m_rootFd, m_rootPath, name))
        return unexpected(guard);

    const std::optional<FileIdentity> entry = FileIdentities::at(m_rootFd, name);
    if (!entry) {
        const int error = errno;
        if (error == ENOENT)
            removeInfoRecord(m_rootFd, m_rootPath, name);
        return unexpected(TrashLeave{TrashEmptier::failureReason(error, path), 0});
    }
    if (m_rootIdentity->mountDiffers(*entry))
        return unexpected(guard); // a file system mounted in the Trash is not the Trash's
    Removal removal{m_faults, m_counting};
    removal.remove(m_rootFd, name, path, *m_rootIdentity);
    if (removal.code != 0)
        return unexpected(TrashLeave{TrashEmptier::failureReason(removal.code, removal.failedPath), removal.removed});
    removeInfoRecord(m_rootFd, m_rootPath, name);
    return TrashRemoved{removal.removed};
}

// ---- The emptier ----------------------------------------------------------------

namespace TrashEmptier {

QString defaultRoot()
{
    if (LarkspanRuntime::confinesDeletes())
        return LarkspanRuntime::homeURL() + QStringLiteral("/.Trash");
    return QDir::cleanPath(PlatformTrash::trashFolder());
}

std::optional<QString> resolvedRoot(const QString& root)
{
    const OpenedRoot opened = openRoot(root);
    if (opened.problem != OpenedRoot::Problem::none)
        return std::nullopt;
    return opened.path;
}

bool escapedSymlink(const QString& path, const QString& resolvedRootPath)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    QByteArray raw(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native(path).constData(), raw.data(), raw.size());
    if (length <= 0 || length >= raw.size())
        return true;
    raw.truncate(length);
    const QString text = FileNameText::shown(raw);
    const QString target = text.startsWith(QLatin1Char('/'))
        ? text
        : QFileInfo(path).absolutePath() + QLatin1Char('/') + text;
    return !isInside(resolved(target), resolvedRootPath);
}

std::optional<TrashLeft> vet(const QString& path, const QString& root)
{
    const std::optional<QString> rootPath = resolvedRoot(root);
    if (!rootPath)
        return refused(path);
    const QString parent = resolved(QFileInfo(QDir::cleanPath(path)).absolutePath());
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    if (parent != *rootPath || name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        return refused(path);
    if (escapedSymlink(path, *rootPath))
        return refused(path);
    return std::nullopt;
}

std::int64_t byteCount(const QString& path, const TrashFaults& faults)
{
    const QFileInfo info(QDir::cleanPath(path));
    const FileDescriptor parent(::open(native(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::optional<FileIdentity> folder = parent.valid() ? FileIdentities::at(parent.get(), {}) : std::nullopt;
    if (!folder)
        return 0;
    return sizeAt(parent.get(), QFile::encodeName(info.fileName()), path, *folder,
                  FileStorageTraits::countingOf(parent.get()), faults);
}

TrashInventory inventory(const QString& root, const TrashFaults& faults)
{
    TrashInventory result;
    result.root = root;
    OpenedRoot opened = openRoot(root);
    switch (opened.problem) {
    case OpenedRoot::Problem::link:
        result.left << refused(opened.link);
        result.refusedAll = true;
        return result;
    case OpenedRoot::Problem::missing:
        return result;
    case OpenedRoot::Problem::unreadable:
        result.unreadable = true;
        return result;
    case OpenedRoot::Problem::none:
        break;
    }
    const QString rootPath = opened.path;
    result.root = rootPath;
    QList<QByteArray> names;
    const FileDescriptor fd(std::move(opened.fd));
    const std::optional<FileIdentity> identity = fd.valid() ? FileIdentities::at(fd.get(), {}) : std::nullopt;
    if (injected(faults, TrashFileOp::list, rootPath) != 0 || !identity
        || !FileIdentities::namesIn(fd.get(), &names)) {
        result.unreadable = true;
        return result;
    }
    result.rootIdentity = identity;
    const FileStorageTraits::Counting counting = FileStorageTraits::countingOf(fd.get());
    // Names are kept as bytes: one that is not UTF-8 is shown with
    // replacement characters but deleted by its own bytes.
    QList<QPair<QString, QByteArray>> entries;
    for (const QByteArray& name : names)
        entries.append({FileNameText::shown(name), name});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, raw] : entries) {
        const QString path = rootPath + QLatin1Char('/') + name;
        const std::int64_t bytes = sizeAt(fd.get(), raw, path, *identity, counting, faults);
        if (escapesAt(fd.get(), rootPath, raw))
            result.left << refused(path, bytes);
        else
            result.items << TrashItem{path, name, bytes, raw};
    }
    return result;
}

QFuture<TrashInventory> inventoryAsync(const QString& root)
{
    return QtConcurrent::run([root] { return inventory(root); });
}

TrashEmptyResult perform(TrashEmptyWork work, const TrashDeleterFactory& makeDeleter, std::optional<int> stopAfter,
                         const std::atomic_bool* stop)
{
    const TrashInventory& inventory = work.inventory();
    TrashEmptyResult result;
    result.bytesListed = inventory.listedBytes();
    result.left = inventory.left;
    if (inventory.refusedAll || inventory.items.isEmpty())
        return result;
    const auto refuseAll = [&] {
        for (const TrashItem& item : inventory.items)
            result.left << TrashLeft{item.name, TrashLeaveReason::refusedByGuard, item.path, item.bytes};
        return result;
    };

    // The user's own Trash folder, and the very folder that was read: it is
    // opened once here without following a link, and everything below works
    // inside it, so a folder swapped in since the reading empties nothing.
    OpenedRoot userRoot = openRoot(defaultRoot());
    if (userRoot.problem != OpenedRoot::Problem::none || userRoot.path != inventory.root || !inventory.rootIdentity)
        return refuseAll();
    const FileDescriptor rootFd(std::move(userRoot.fd));
    const std::optional<FileIdentity> rootIdentity =
        rootFd.valid() ? FileIdentities::at(rootFd.get(), {}) : std::nullopt;
    if (!rootIdentity || !rootIdentity->sameItem(*inventory.rootIdentity))
        return refuseAll();

    const FileStorageTraits::Counting counting = FileStorageTraits::countingOf(rootFd.get());
    std::unique_ptr<TrashDeleting> deleter = makeDeleter ? makeDeleter(inventory.root) : nullptr;
    if (auto* production = dynamic_cast<ProductionTrashDeleter*>(deleter.get()))
        production->arm(rootFd.get(), counting);

    bool stopped = !deleter;
    std::int64_t partial = 0;
    for (const TrashItem& item : inventory.items) {
        if (!stopped && stop && stop->load())
            stopped = true;
        if (stopped || (stopAfter && result.freed.size() >= *stopAfter)) {
            result.left << TrashLeft{item.name, TrashLeaveReason::notReached, item.path, item.bytes};
            continue;
        }
        const QByteArray name = nativeNameOf(item);
        if (!isSingleName(name) || item.path != inventory.root + QLatin1Char('/') + FileNameText::shown(name)
            || escapesAt(rootFd.get(), inventory.root, name)) {
            result.left << TrashLeft{item.name, TrashLeaveReason::refusedByGuard, item.path, item.bytes};
            continue;
        }
        TrashItem entry = item;
        entry.nativeName = name;
        const Expected<TrashRemoved, TrashLeave> outcome = deleter->deleteEntry(entry);
        if (outcome) {
            result.freed << TrashFreed{item.path, outcome->bytes};
            continue;
        }
        const TrashLeave& leave = outcome.error();
        if (leave.reason == TrashLeaveReason::notReached) {
            result.left << TrashLeft{item.name, TrashLeaveReason::notReached, item.path, item.bytes};
            stopped = true;
            continue;
        }
        partial += std::max<std::int64_t>(leave.removedBytes, 0);
        if (leave.reason == TrashLeaveReason::alreadyGone)
            continue;
        const std::int64_t remaining = sizeAt(rootFd.get(), name, item.path, *rootIdentity, counting, {});
        result.left << TrashLeft{item.name, leave.reason, item.path, remaining};
    }
    result.deleted = static_cast<int>(result.freed.size());
    for (const TrashFreed& entry : result.freed)
        result.bytesFreed += entry.bytes;
    result.bytesFreed += partial;
    return result;
}

QFuture<TrashEmptyResult> performAsync(TrashEmptyWork work, TrashDeleterFactory makeDeleter,
                                       std::shared_ptr<std::atomic_bool> stop)
{
    auto shared = std::make_shared<TrashEmptyWork>(std::move(work));
    return QtConcurrent::run([shared, makeDeleter = std::move(makeDeleter), stop] {
        return perform(std::move(*shared), makeDeleter, std::nullopt, stop.get());
    });
}

bool allowsRead(const QString& root)
{
    if (!LarkspanRuntime::isRunningUnitTests())
        return true;
    return LarkspanRuntime::isInsideUnitTestFixtures(resolved(root));
}

TrashLeaveReason failureReason(int code, const QString& path)
{
    if (code == ENOENT)
        return TrashLeaveReason::alreadyGone;
    struct stat st {};
    if (::lstat(native(path).constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        && hasLockFlags(path))
        return TrashLeaveReason::locked;
    switch (code) {
    case EPERM:
        return TrashLeaveReason::locked;
    case EACCES:
        return TrashLeaveReason::permission;
    case EBUSY:
    case ETXTBSY:
        return TrashLeaveReason::inUse;
    default:
        return TrashLeaveReason::couldntDelete;
    }
}

} // namespace TrashEmptier
