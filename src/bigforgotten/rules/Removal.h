#pragma once

#include "bigforgotten/rules/BigForgottenItem.h"
#include "diskmap/services/SpaceMapIdentity.h"
#include "platform/Expected.h"
#include "system/probes/OpenFileProbe.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// The review of the ticked rows and their removal: just before each path
// moves it is checked again (in use, still allowed, still the reviewed file).
namespace BigForgotten {

// One path under review and the identity of its entry when the review was built.
struct ReviewedPath {
    QString path;      // as shown
    QByteArray native; // its own bytes; empty: the encoding of `path`
    SpaceMapIdentity identity;

    QByteArray bytes() const { return ItemPath{path, native}.bytes(); }
    bool operator==(const ReviewedPath&) const = default;
};

struct ReviewItem {
    Candidate item;
    QList<ReviewedPath> paths;
    bool operator==(const ReviewItem&) const = default;
};

struct Review {
    QList<ReviewItem> items;
    // The items that may reach the removal, in order: neither protected nor
    // cloud-only.
    QList<ReviewItem> trashable() const;
    bool operator==(const Review&) const = default;
};

// The trashable items the user confirmed.
struct ConfirmedPlan {
    QList<ReviewItem> items;
    bool operator==(const ConfirmedPlan&) const = default;
};

struct MovedPath {
    QString original;        // as shown
    QString trashed;         // where it lies in the Trash, as shown
    QByteArray originalNative; // the bytes each operation goes by
    QByteArray trashedNative;
    // The file as it was checked just before it moved (the rename into the
    // Trash keeps it): the undo puts back only that one.
    std::optional<SpaceMapIdentity> identity;
    bool operator==(const MovedPath&) const = default;
};

// The result for one path.
struct PathOutcome {
    struct Moved {
        MovedPath move;
        bool operator==(const Moved&) const = default;
    };
    struct Refused {
        ProtectedReason reason;
        bool operator==(const Refused&) const = default;
    };
    struct Failed {
        QString description;
        bool operator==(const Failed&) const = default;
    };
    struct Changed {
        bool operator==(const Changed&) const = default;
    };
    struct Gone {
        bool operator==(const Gone&) const = default;
    };
    struct Skipped {
        bool operator==(const Skipped&) const = default;
    };
    std::variant<Moved, Refused, Failed, Changed, Gone, Skipped> value = Gone{};
    bool operator==(const PathOutcome&) const = default;
};

struct TrashReport {
    QHash<QByteArray, PathOutcome> outcomes; // by the path's bytes, one per reviewed path
    QList<MovedPath> moves;                  // in the order they happened
    bool mayBeInUse = false;                 // the open-file probe could not tell for a path
    bool operator==(const TrashReport&) const = default;
};

namespace Removal {

// The file-system operations of a removal; the defaults are the real system.
struct Operations {
    // The entry's identity now; none when nothing can be read there.
    std::function<std::optional<SpaceMapIdentity>(const QByteArray& path)> identity;
    // Moves the path to the Trash while it is still the reviewed entry;
    // answers where it landed (bytes) or the failure's sentence.
    std::function<Expected<QByteArray, QString>(const QByteArray& path, const SpaceMapIdentity& reviewed)> trash;
    // Whether another process holds the path open.
    std::function<FileUse(const QByteArray& path)> fileUse;

    static Operations system();
};

// Moves the plan's paths one by one, item by item in plan order; every path
// gets an outcome (a repeated path keeps its later one). Never asks, never
// stops early; blocks while the file system works, so callers run it off the
// GUI thread.
TrashReport execute(const ConfirmedPlan& plan, const GuardContext& context, const Operations& operations);

} // namespace Removal
} // namespace BigForgotten
