/*
 * Empties a Trash folder in two stages. inventory lists the root's direct entries and splits them
 * into deletable items and refusals; perform then vets each item again and passes it to a deleter,
 * sorting the outcomes into freed and left. The production deleter refuses while it is not armed,
 * which perform takes care of, and does its own vetting before it removes anything. Measuring and
 * removing both walk by open descriptors and do not follow links below the root. A failed item is
 * recorded with a reason and the run goes on to the next.
 */
#include "system/TrashEmptier.h"

#include "platform/PlatformTrash.h"
#include "system/LarkspanRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

int injected(const TrashFaults& faults, TrashFileOp op, const QString& path)
{
    // An unset function and an answer of 0 both mean no fault. Removal records any other answer as
    // the errno of the step it replaces.
    return faults ? faults(op, path) : 0;
}

// The names in an open folder (not "." or ".."); false when it cannot be read.
// The descriptor stays open: it is duplicated for the listing.
bool listNames(int dirFd, QList<QByteArray>* names)
{
    // closedir closes the descriptor it was given, hence the copy. The copy shares its read
    // position with the original, so the listing is rewound first; a folder already listed once
    // would otherwise look empty.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    ::rewinddir(dir);
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    ::closedir(dir);
    return ok;
}

// Opens a folder inside `parentFd` without following a link, and only when it
// is still the folder `expected` describes (nothing swapped in between).
int openFolderAt(int parentFd, const QByteArray& name, const struct stat& expected)
{
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
        ::close(fd);
        // Set after the close, which may change errno itself, because Removal reads errno to learn
        // why the folder could not be opened.
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

// Adds up st_size for an entry and what lies below it, counting each folder's own size too: a
// folder of 4096 bytes with files of 100 and 200 gives 4396. An entry that cannot be examined
// counts 0. A folder on another device, or one that cannot be opened or fully listed, counts only
// its own size.
std::int64_t sizeAt(int parentFd, const QByteArray& name, const QString& path, dev_t device,
                    const TrashFaults& faults)
{
    struct stat st {};
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    std::int64_t total = st.st_size;
    if (!S_ISDIR(st.st_mode) || st.st_dev != device || injected(faults, TrashFileOp::list, path) != 0)
        return total;
    const Fd fd(openFolderAt(parentFd, name, st));
    QList<QByteArray> names;
    if (!fd.valid() || !listNames(fd.get(), &names))
        return total;
    for (const QByteArray& child : names)
        total += sizeAt(fd.get(), child, path + QLatin1Char('/') + QFile::decodeName(child), device, faults);
    return total;
}

// One removal walk: what it freed and its first failure.
struct Removal {
    const TrashFaults& faults;
    std::int64_t removed = 0;
    int code = 0;
    QString failedPath;

    // A child that stays behind makes the removal of its parent fail as well. Keeping the first
    // error reports the cause and its path, not that consequence.
    void fail(int error, const QString& path)
    {
        if (code == 0) {
            code = error;
            failedPath = path;
        }
    }

    // Removes `name` inside `parentFd` and everything below it on the same
    // file system; goes on past failures so that what can go, goes.
    void remove(int parentFd, const QByteArray& name, const QString& path, dev_t device)
    {
        struct stat st {};
        if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished after it was listed is already where the walk wants it, so it
            // is no failure.
            if (errno != ENOENT)
                fail(errno, path);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != device) {
                // Another file system mounted inside the Trash is not the Trash.
                fail(EXDEV, path);
                return;
            }
            if (const int fault = injected(faults, TrashFileOp::list, path)) {
                fail(fault, path);
            } else {
                const Fd fd(openFolderAt(parentFd, name, st));
                QList<QByteArray> names;
                if (!fd.valid() || !listNames(fd.get(), &names))
                    fail(errno, path);
                else
                    for (const QByteArray& child : names)
                        remove(fd.get(), child, path + QLatin1Char('/') + QFile::decodeName(child), device);
            }
        }
        // Reached even when the listing failed: an unreadable folder that is empty can still be
        // removed, and one with contents is kept by the system.
        if (const int fault = injected(faults, TrashFileOp::remove, path)) {
            fail(fault, path);
            return;
        }
        // st_size was read before the children went, the same measure sizeAt takes, so the freed
        // bytes of an unchanged tree match its listed bytes.
        if (::unlinkat(parentFd, name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0)
            removed += st.st_size;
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
    // The parent is reached from the open descriptor and not from the path, so it is the parent of
    // the very folder that was emptied.
    const Fd top(::openat(rootFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        return;
    const Fd info(::openat(top.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!info.valid())
        return;
    // For an entry named "a.txt" the record is "a.txt.trashinfo". Only a regular file of that name
    // is removed; a link or folder stays.
    const QByteArray record = name + ".trashinfo";
    struct stat st {};
    if (::fstatat(info.get(), record.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::unlinkat(info.get(), record.constData(), 0);
}

bool hasLockFlags(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting if the path turns out to be a pipe. A file that
    // cannot be opened, or a file system without these flags, answers false, which means only that
    // no lock was found.
    const Fd fd(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
    // The added slash keeps siblings out: "/a/Trash2" starts with "/a/Trash" but does not lie
    // inside it.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

TrashLeft refused(const QString& path, std::int64_t bytes = 0)
{
    return TrashLeft{QFileInfo(path).fileName(), TrashLeaveReason::refusedByGuard, path, bytes};
}

} // namespace

// ---- Values -------------------------------------------------------------------

std::int64_t TrashInventory::listedBytes() const
{
    // Refused entries count too, so the total covers both lists and can exceed what a run is able
    // to free.
    std::int64_t total = 0;
    for (const TrashItem& item : items)
        total += item.bytes;
    for (const TrashLeft& entry : left)
        total += entry.bytes;
    return total;
}

TrashEmptyWork::TrashEmptyWork(TrashEmptyPermit&& permit)
{
    // The exchange leaves the permit empty, so one permit hands over its inventory once; a second
    // work made from it gets none.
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

// Runs the guards first, then pins the root by descriptor, then removes. A guard refusal reports
// zero bytes because nothing has been touched by then.
Expected<TrashRemoved, TrashLeave> ProductionTrashDeleter::deleteItem(const QString& path)
{
    const TrashLeave guard{TrashLeaveReason::refusedByGuard, 0};
    const QString target = resolved(path);
    // Judged by the resolved target, so in a test run a link inside the fixtures that points out
    // of them is refused.
    if (LarkspanRuntime::isRunningUnitTests() && !LarkspanRuntime::isInsideUnitTestFixtures(target))
        return unexpected(guard);
    if (LarkspanRuntime::confinesDeletes()) {
        const std::optional<QString> fixture = LarkspanRuntime::fixtureHome();
        // When deletes are confined but no fixture home is known, everything is refused.
        if (!fixture || !isInside(target, resolved(*fixture)))
            return unexpected(guard);
    }
    // vet returns a value when it refuses and nothing when it accepts, so a true result here means
    // stop.
    if (!m_armed || TrashEmptier::vet(path, m_root))
        return unexpected(guard);

    const std::optional<QString> root = TrashEmptier::resolvedRoot(m_root);
    if (!root)
        return unexpected(guard);
    const Fd rootFd(::open(native(*root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat rootStat {};
    if (!rootFd.valid() || ::fstat(rootFd.get(), &rootStat) != 0)
        return unexpected(guard);
    // The folder opened must be the one the vet just accepted.
    const std::optional<QString> again = TrashEmptier::resolvedRoot(m_root);
    struct stat check {};
    // Equal device and inode numbers show that the path still names the folder held open. The
    // removal then works from the descriptor, so renaming the path later cannot redirect it.
    if (!again || *again != *root || ::lstat(native(*root).constData(), &check) != 0
        || check.st_dev != rootStat.st_dev || check.st_ino != rootStat.st_ino)
        return unexpected(guard);

    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    struct stat entry {};
    if (::fstatat(rootFd.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            removeInfoRecord(rootFd.get(), *root, name);
        return unexpected(TrashLeave{TrashEmptier::failureReason(errno, path), 0});
    }
    Removal removal{m_faults};
    removal.remove(rootFd.get(), name, path, rootStat.st_dev);
    // Reports the bytes that did go along with the reason, so perform can count them. The info
    // record is kept, since part of the entry may remain.
    if (removal.code != 0)
        return unexpected(TrashLeave{TrashEmptier::failureReason(removal.code, removal.failedPath), removal.removed});
    removeInfoRecord(rootFd.get(), *root, name);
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

// Accepts only a real folder whose canonical path equals its canonical parent plus its own name.
// Links higher up are fine because both sides resolve them.
std::optional<QString> resolvedRoot(const QString& root)
{
    struct stat st {};
    if (root.isEmpty() || ::lstat(native(root).constData(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return std::nullopt;
    const QString a = QFileInfo(root).canonicalFilePath();
    const QFileInfo info(QDir::cleanPath(root));
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (a.isEmpty() || parent.isEmpty())
        return std::nullopt;
    // lstat follows a final link when the root is written with a trailing slash. The canonical
    // path is then the link's target while this one still ends in the link's own name, so the
    // comparison refuses it.
    const QString b = QDir::cleanPath(parent + QLatin1Char('/') + info.fileName());
    if (a != b)
        return std::nullopt;
    return a;
}

// True for a link whose target lies outside the root, and also for one whose target cannot be read
// in full. Anything that is not a link answers false.
bool escapedSymlink(const QString& path, const QString& resolvedRootPath)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    QByteArray raw(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native(path).constData(), raw.data(), raw.size());
    // readlink cuts off silently, so a result that fills the buffer may be incomplete and is
    // treated as escaping.
    if (length <= 0 || length >= raw.size())
        return true;
    raw.truncate(length);
    const QString text = QFile::decodeName(raw);
    // A relative target counts from the link's own folder: "../x" in "/t/files" resolves to
    // "/t/x", which is outside.
    const QString target = text.startsWith(QLatin1Char('/'))
        ? text
        : QFileInfo(path).absolutePath() + QLatin1Char('/') + text;
    return !isInside(resolved(target), resolvedRootPath);
}

// Returns the refusal, or nothing when the path may go. Only a direct child of the root passes:
// with root "/t/files", "/t/files/a" is accepted and "/t/files/a/b" is not. The parent is resolved
// but the entry is not, so a link is judged as an entry in its own right.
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
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return 0;
    const QFileInfo info(QDir::cleanPath(path));
    const Fd parent(::open(native(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folder {};
    if (!parent.valid() || ::fstat(parent.get(), &folder) != 0)
        return st.st_size;
    // The parent's device sets the boundary, so an entry that is itself a mount point counts only
    // its own size.
    return sizeAt(parent.get(), QFile::encodeName(info.fileName()), path, folder.st_dev, faults);
}

TrashInventory inventory(const QString& root, const TrashFaults& faults)
{
    TrashInventory result;
    result.root = root;
    const std::optional<QString> rootPath = resolvedRoot(root);
    if (!rootPath) {
        struct stat st {};
        // A root that is a link is reported as refused as a whole; a missing or otherwise
        // unsuitable root gives an empty inventory.
        if (::lstat(native(root).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            result.left << refused(root);
            result.refusedAll = true;
        }
        return result;
    }
    result.root = *rootPath;
    QList<QByteArray> names;
    const Fd fd(::open(native(*rootPath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Names gathered before a failed listing are dropped, so an unreadable root never yields a
    // partial list.
    if (injected(faults, TrashFileOp::list, *rootPath) != 0 || !fd.valid() || !listNames(fd.get(), &names)) {
        result.unreadable = true;
        return result;
    }
    QStringList entries;
    for (const QByteArray& name : names)
        entries << QFile::decodeName(name);
    // The system lists names in no fixed order; sorting makes inventories and the order of
    // deletion repeatable.
    std::stable_sort(entries.begin(), entries.end());
    for (const QString& name : entries) {
        const QString path = *rootPath + QLatin1Char('/') + name;
        const std::int64_t bytes = byteCount(path, faults);
        if (std::optional<TrashLeft> refusal = vet(path, *rootPath)) {
            refusal->bytes = bytes;
            result.left << *refusal;
        } else {
            result.items << TrashItem{path, name, bytes};
        }
    }
    return result;
}

QFuture<TrashInventory> inventoryAsync(const QString& root)
{
    return QtConcurrent::run([root] { return inventory(root); });
}

// Each item ends up in freed or left, except one found already gone, which appears in neither.
// Refusals from the inventory are carried over first.
TrashEmptyResult perform(TrashEmptyWork work, const TrashDeleterFactory& makeDeleter, std::optional<int> stopAfter,
                         const std::atomic_bool* stop)
{
    const TrashInventory& inventory = work.inventory();
    TrashEmptyResult result;
    result.bytesListed = inventory.listedBytes();
    result.left = inventory.left;
    if (inventory.refusedAll || inventory.items.isEmpty())
        return result;

    std::unique_ptr<TrashDeleting> deleter = makeDeleter ? makeDeleter(inventory.root) : nullptr;
    if (auto* production = dynamic_cast<ProductionTrashDeleter*>(deleter.get()))
        production->arm();

    // Without a deleter the run counts as stopped from the start, so each item is reported as not
    // reached.
    bool stopped = !deleter;
    std::int64_t partial = 0;
    for (const TrashItem& item : inventory.items) {
        if (!stopped && stop && stop->load())
            stopped = true;
        // The limit counts successes and not attempts: with a limit of 2 and a failure on the
        // first item, the run goes on until two others are freed.
        if (stopped || (stopAfter && result.freed.size() >= *stopAfter)) {
            result.left << TrashLeft{item.name, TrashLeaveReason::notReached, item.path, item.bytes};
            continue;
        }
        // Checked again because the folder may have changed since the inventory was taken.
        if (vet(item.path, inventory.root)) {
            result.left << TrashLeft{item.name, TrashLeaveReason::refusedByGuard, item.path, item.bytes};
            continue;
        }
        const Expected<TrashRemoved, TrashLeave> outcome = deleter->deleteItem(item.path);
        if (outcome) {
            result.freed << TrashFreed{item.path, outcome->bytes};
            continue;
        }
        const TrashLeave& leave = outcome.error();
        // A deleter that answers notReached ends the run, and the items after it are reported the
        // same way.
        if (leave.reason == TrashLeaveReason::notReached) {
            result.left << TrashLeft{item.name, TrashLeaveReason::notReached, item.path, item.bytes};
            stopped = true;
            continue;
        }
        // Bytes removed from an item that then failed still count as freed.
        partial += std::max<std::int64_t>(leave.removedBytes, 0);
        if (leave.reason == TrashLeaveReason::alreadyGone)
            continue;
        struct stat st {};
        // Measured afresh: if 300 of an item's 500 bytes went, 300 are added to the freed bytes
        // and the remaining 200 are listed as left.
        const std::int64_t remaining = ::lstat(native(item.path).constData(), &st) == 0 ? byteCount(item.path) : 0;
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
    // Shared ownership lets the task hold the work without copying it. The task moves the work
    // out, so it can run only once, and its own hold on the stop flag keeps that alive until the
    // end.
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
    // Lock flags are looked up before the error code is interpreted, so a locked file is named as
    // such whatever the code. Only files and folders are opened for this, not devices or pipes.
    if (::lstat(native(path).constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        && hasLockFlags(path))
        return TrashLeaveReason::locked;
    switch (code) {
    // Still locked without a flag found, since hasLockFlags also answers false when it cannot
    // look.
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
