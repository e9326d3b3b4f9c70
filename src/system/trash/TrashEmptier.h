#pragma once

#include "platform/Expected.h"
#include "platform/FileIdentity.h"
#include "platform/FileStorageTraits.h"
#include "system/trash/TrashLeaveReason.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One top-level entry of the Trash that may be deleted. `name` is for
// display (a name that is not UTF-8 shows replacement characters);
// `nativeName` holds the name's bytes, which is what is deleted. `bytes` is
// what deleting it frees, counted as byteCount counts.
struct TrashItem {
    QString path;
    QString name;
    std::int64_t bytes = 0;
    QByteArray nativeName;
    bool operator==(const TrashItem&) const = default;
};

// One reading of the Trash. `left` holds the entries refused at reading time.
struct TrashInventory {
    QString root;
    QList<TrashItem> items;
    QList<TrashLeft> left;
    bool refusedAll = false; // the root (or its Trash top) is a link: nothing is read or emptied
    bool unreadable = false; // the root could not be resolved or listed
    // The folder that was read: a run empties that folder or nothing.
    std::optional<FileIdentity> rootIdentity;
    bool operator==(const TrashInventory&) const = default;

    // Items and left entries together: what the Trash holds, deletable or not.
    std::int64_t listedBytes() const;
};

// The inventory the user confirmed. It cannot be copied; consuming it into a
// TrashEmptyWork leaves it empty, so one confirmation starts one run.
class TrashEmptyPermit {
public:
    explicit TrashEmptyPermit(TrashInventory inventory) : m_inventory(std::move(inventory)) {}
    TrashEmptyPermit(TrashEmptyPermit&& other) noexcept : m_inventory(std::exchange(other.m_inventory, {})) {}
    TrashEmptyPermit& operator=(TrashEmptyPermit&& other) noexcept
    {
        m_inventory = std::exchange(other.m_inventory, {});
        return *this;
    }
    TrashEmptyPermit(const TrashEmptyPermit&) = delete;
    TrashEmptyPermit& operator=(const TrashEmptyPermit&) = delete;

    bool isSpent() const { return !m_inventory.has_value(); }

private:
    friend class TrashEmptyWork;
    std::optional<TrashInventory> m_inventory;
};

// The inventory one run empties; made only by consuming a permit. A spent
// permit makes a work with nothing in it.
class TrashEmptyWork {
public:
    explicit TrashEmptyWork(TrashEmptyPermit&& permit);
    TrashEmptyWork(TrashEmptyWork&&) noexcept = default;
    TrashEmptyWork& operator=(TrashEmptyWork&&) noexcept = default;
    TrashEmptyWork(const TrashEmptyWork&) = delete;
    TrashEmptyWork& operator=(const TrashEmptyWork&) = delete;

    const TrashInventory& inventory() const { return m_inventory; }

private:
    TrashInventory m_inventory;
};

// One deleted entry and the bytes its deletion freed.
struct TrashFreed {
    QString path;
    std::int64_t bytes = 0;
    bool operator==(const TrashFreed&) const = default;
};

// A deleter's answer for an entry it did not (wholly) delete.
struct TrashLeave {
    TrashLeaveReason reason = TrashLeaveReason::couldntDelete;
    std::int64_t removedBytes = 0; // what went before the failure
    bool operator==(const TrashLeave&) const = default;
};

// The bytes one successful deletion removed, counted as byteCount counts.
struct TrashRemoved {
    std::int64_t bytes = 0;
    bool operator==(const TrashRemoved&) const = default;
};

struct TrashEmptyResult {
    int deleted = 0;
    QList<TrashLeft> left;
    std::int64_t bytesFreed = 0;
    std::int64_t bytesListed = 0;
    QList<TrashFreed> freed;
    bool operator==(const TrashEmptyResult&) const = default;

    QStringList deletedPaths() const;
};

// What deletes one entry of the Trash.
class TrashDeleting {
public:
    virtual ~TrashDeleting() = default;
    virtual Expected<TrashRemoved, TrashLeave> deleteItem(const QString& path) = 0;
    // The form a run uses: the entry with its name's bytes.
    virtual Expected<TrashRemoved, TrashLeave> deleteEntry(const TrashItem& item) { return deleteItem(item.path); }
};

// The file operations a walk performs, named for tests that make them fail.
enum class TrashFileOp { list, remove };
// Answers an errno with which the operation on the path must fail, or 0.
// Tests inject permission faults this way (they run as root) and can change
// the tree at the exact moment of an operation.
using TrashFaults = std::function<int(TrashFileOp op, const QString& path)>;

// The deleter of real runs. It refuses everything until a run arms it, every
// entry that is not a single name directly inside its root or that is a link
// leading out of it, and under unit tests every path outside the confinement
// folder (in fixture mode, outside the fixture home). Arming opens the root
// once (or takes the run's handle); every removal works relative to that
// handle, walks folders by handle, never follows a link, never enters
// another mount, and removes the entry's .trashinfo record when the root is
// a freedesktop files/ folder.
class ProductionTrashDeleter final : public TrashDeleting {
public:
    explicit ProductionTrashDeleter(QString root, TrashFaults faults = {});
    ~ProductionTrashDeleter() override;
    ProductionTrashDeleter(const ProductionTrashDeleter&) = delete;
    ProductionTrashDeleter& operator=(const ProductionTrashDeleter&) = delete;

    const QString& root() const { return m_root; }
    bool armed() const { return m_armed; }
    // Opens the root without following a link, or takes a copy of `rootFd`
    // (an open handle of the same folder) when one is given; reads once how
    // its file system counts files, unless the run that holds the handle
    // hands its own `counting` over.
    void arm(int rootFd = -1, std::optional<FileStorageTraits::Counting> counting = std::nullopt);

    Expected<TrashRemoved, TrashLeave> deleteItem(const QString& path) override;
    Expected<TrashRemoved, TrashLeave> deleteEntry(const TrashItem& item) override;

private:
    QString m_root;
    QString m_rootPath; // the root as it was opened
    TrashFaults m_faults;
    bool m_armed = false;
    int m_rootFd = -1;
    std::optional<FileIdentity> m_rootIdentity;
    FileStorageTraits::Counting m_counting; // of the root's file system, read as it is armed
};

using TrashDeleterFactory = std::function<std::unique_ptr<TrashDeleting>(const QString& root)>;

// Permanently deletes what is in the user's own Trash folder, and nothing
// else: only the confirmed inventory is ever deleted, every entry is vetted
// against the root again right before it goes, and entries that stay are
// reported with a reason and the bytes still there. Everything here blocks on
// the file system: call it off the GUI thread (the *Async forms do).
namespace TrashEmptier {

// The Trash this program empties: the fixture home's ".Trash" in fixture
// mode, else the freedesktop Trash's files/ folder.
QString defaultRoot();

TrashInventory inventory(const QString& root, const TrashFaults& faults = {});
QFuture<TrashInventory> inventoryAsync(const QString& root);

// Empties the work's inventory in order. Only the user's own Trash folder
// (defaultRoot()) is emptied, and only when it is still the folder that was
// read: it is opened once, without following a link, and every later step
// works inside it; entries must be single names. A ProductionTrashDeleter
// made by the factory is armed here with that handle. Stops before the next entry once `stopAfter` entries
// are freed or `stop` is set (a quit); the rest is left "not reached".
TrashEmptyResult perform(TrashEmptyWork work, const TrashDeleterFactory& makeDeleter,
                         std::optional<int> stopAfter = std::nullopt, const std::atomic_bool* stop = nullptr);
QFuture<TrashEmptyResult> performAsync(TrashEmptyWork work, TrashDeleterFactory makeDeleter,
                                       std::shared_ptr<std::atomic_bool> stop = {});

// Whether the Trash at `root` may be read: always, except under unit tests,
// where only the confinement folder may.
bool allowsRead(const QString& root);

// Refuses ("refused by guard", 0 bytes) an entry when the root is not
// trustworthy, the entry is not a direct child of it, or it is a link that
// leads out of it.
std::optional<TrashLeft> vet(const QString& path, const QString& root);

// The root with the folders above it resolved, when it is a real folder
// (not a link) and, for a freedesktop files/ folder, its Trash top is one
// too; else nothing.
std::optional<QString> resolvedRoot(const QString& root);

// The bytes the entry and, for a folder, everything in it count for by the
// one size rule of every screen (FileStorageTraits::countedBytes, judged by
// the file system holding the entry's folder): each regular file the room it
// takes, so a sparse file counts what du counts; links (never followed),
// folders themselves and other kinds count nothing, and nothing on another
// mount counts. 0 when it cannot be read.
std::int64_t byteCount(const QString& path, const TrashFaults& faults = {});

// A link whose destination cannot be read or lies outside `resolvedRootPath`.
bool escapedSymlink(const QString& path, const QString& resolvedRootPath);

// The leave reason of a failed operation on `path` with error `code` (errno):
// gone, locked (immutable or append-only flags, EPERM), permission (EACCES),
// in use (EBUSY, ETXTBSY), else "couldn't be deleted".
TrashLeaveReason failureReason(int code, const QString& path);

} // namespace TrashEmptier
