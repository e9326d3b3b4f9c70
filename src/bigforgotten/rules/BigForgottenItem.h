#pragma once

#include "system/protection/SpaceMapRule.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

// The row model of Big & Forgotten Files: one large or long-unused file (or
// package folder) found by a scan, and whether it may be ticked.
namespace BigForgotten {

// One file or package on disk, shared by all its hard links. `device` is the
// whole device number, as the scanner records it.
struct ItemID {
    std::uint64_t device = 0;
    std::uint64_t fileID = 0;
    bool operator==(const ItemID&) const = default;
};

inline size_t qHash(const ItemID& id, size_t seed = 0) noexcept
{
    return qHashMulti(seed, id.device, id.fileID);
}

enum class ItemShape { file, package };

// The bytes the item occupies on disk, or that its content lives only in the
// cloud (it occupies nothing here).
struct Storage {
    struct Allocated {
        qint64 bytes = 0;
        bool operator==(const Allocated&) const = default;
    };
    struct CloudOnly {
        bool operator==(const CloudOnly&) const = default;
    };
    std::variant<Allocated, CloudOnly> value = Allocated{};

    static Storage allocated(qint64 bytes) { return {Allocated{bytes}}; }
    static Storage cloudOnly() { return {CloudOnly{}}; }
    bool isCloudOnly() const { return std::holds_alternative<CloudOnly>(value); }
    // The allocated bytes; 0 for a cloud-only item.
    qint64 bytes() const
    {
        const auto* allocated = std::get_if<Allocated>(&value);
        return allocated ? allocated->bytes : 0;
    }
    bool operator==(const Storage&) const = default;
};

enum class ActivitySource { opened, modified, added };

// The latest known use of an item.
struct LastActivity {
    double date = 0; // seconds since 1970
    ActivitySource source = ActivitySource::modified;
    bool indexed = false; // the file index holds a record of the item
    bool operator==(const LastActivity&) const = default;
};

enum class UserLibrary { photos, music };
enum class Caution { appData };

// Why a row cannot be ticked. The sentence for each belongs to the screen.
struct ProtectedReason {
    struct Path {
        SpaceMapRule rule = SpaceMapRule::systemLocation;
        bool operator==(const Path&) const = default;
    };
    struct Library {
        UserLibrary library = UserLibrary::photos;
        bool operator==(const Library&) const = default;
    };
    struct DeviceBackup {
        bool operator==(const DeviceBackup&) const = default;
    };
    struct TimeMachineStore {
        bool operator==(const TimeMachineStore&) const = default;
    };
    struct CloudOnly {
        bool operator==(const CloudOnly&) const = default;
    };
    struct SystemLibrary {
        bool operator==(const SystemLibrary&) const = default;
    };
    struct AppBundle {
        bool operator==(const AppBundle&) const = default;
    };
    struct CriticalLibrary {
        bool operator==(const CriticalLibrary&) const = default;
    };
    std::variant<Path, Library, DeviceBackup, TimeMachineStore, CloudOnly, SystemLibrary, AppBundle, CriticalLibrary>
        value = Path{};

    static ProtectedReason path(SpaceMapRule rule) { return {Path{rule}}; }
    static ProtectedReason userLibrary(UserLibrary library) { return {Library{library}}; }
    static ProtectedReason deviceBackup() { return {DeviceBackup{}}; }
    static ProtectedReason timeMachineStore() { return {TimeMachineStore{}}; }
    static ProtectedReason cloudOnly() { return {CloudOnly{}}; }
    static ProtectedReason systemLibrary() { return {SystemLibrary{}}; }
    static ProtectedReason appBundle() { return {AppBundle{}}; }
    static ProtectedReason criticalLibrary() { return {CriticalLibrary{}}; }
    bool operator==(const ProtectedReason&) const = default;
};

// Whether a row may be ticked: a cautioned row may, and the screen marks it.
struct Selectability {
    struct Protected {
        ProtectedReason reason;
        bool operator==(const Protected&) const = default;
    };
    struct Selectable {
        bool operator==(const Selectable&) const = default;
    };
    struct Cautioned {
        Caution caution = Caution::appData;
        bool operator==(const Cautioned&) const = default;
    };
    std::variant<Protected, Selectable, Cautioned> value = Selectable{};

    static Selectability protectedBy(ProtectedReason reason) { return {Protected{reason}}; }
    static Selectability selectable() { return {Selectable{}}; }
    static Selectability caution(Caution caution) { return {Cautioned{caution}}; }
    bool isProtected() const { return std::holds_alternative<Protected>(value); }
    bool isSelectable() const { return std::holds_alternative<Selectable>(value); }
    bool isCaution() const { return std::holds_alternative<Cautioned>(value); }
    std::optional<ProtectedReason> reason() const
    {
        if (const auto* p = std::get_if<Protected>(&value))
            return p->reason;
        return std::nullopt;
    }
    bool operator==(const Selectability&) const = default;
};

// One path of an item: as shown, and its own bytes, which every operation
// on it goes by (a name that is not UTF-8 is still a file).
struct ItemPath {
    QString path;
    QByteArray native; // empty: the encoding of `path`

    QByteArray bytes() const;
    bool operator==(const ItemPath&) const = default;
};

// One row of the feature.
struct Candidate {
    ItemID id;                          // of the first link the walk met
    ItemShape shape = ItemShape::file;
    QString primaryPath;                // absolute, as shown
    QStringList otherLinks;             // the other hard links, in walk order, as shown
    Storage storage;
    double modified = 0;                // content modification, seconds since 1970
    std::optional<LastActivity> activity; // none until the dates are read
    Selectability verdict;
    bool indexing = false;              // from the quick index list; size on disk not confirmed
    std::optional<QString> sourceHost;  // the web host it was downloaded from
    QByteArray primaryNative;           // `primaryPath`'s own bytes; empty: its encoding
    QList<QByteArray> otherLinksNative; // the other links' own bytes, as `otherLinks`

    // The primary path, then every other link, each with its bytes.
    QList<ItemPath> paths() const;
    bool operator==(const Candidate&) const = default;
};

// What the guard needs besides the path; the store builds it for each scan,
// live-update check and removal.
struct GuardContext {
    QString scopeRoot;
    QString home;
    std::optional<std::int32_t> rootDevice; // of the scope root; none when unreadable
    QStringList runningBundlePaths;         // a running program's bundle, or here its executable
    QStringList backupDestinations;         // mount points of the backup destinations
    bool operator==(const GuardContext&) const = default;
};

} // namespace BigForgotten

template <>
struct std::hash<BigForgotten::ItemID> {
    size_t operator()(const BigForgotten::ItemID& id) const noexcept { return BigForgotten::qHash(id); }
};
