#pragma once

#include "platform/FileIdentity.h"
#include "system/probes/StartupSigner.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

// The records Startup Items passes between its sources, its rules and its
// store: what starts for the user (launch agents and daemons, Open-at-Login
// items, scheduled commands), who owns it and what the user may do with it.
// Plain values; each compares field by field.
namespace StartupItems {

// One installed application, as the inventory found it.
struct App {
    QString name;
    QString bundleID; // never empty
    QString path;     // the ".app" bundle, absolute and standardised
    std::optional<QString> teamID; // absent when not read or not found
    bool operator==(const App&) const = default;
};

// One Open-at-Login item, as the login-item script reports it.
struct LoginItem {
    QString name;
    QString path;
    bool hidden = false;
    bool operator==(const LoginItem&) const = default;
};

// When a job runs.
enum class Schedule {
    login,      // at load
    onDemand,
    onSchedule, // an interval, calendar times, watched paths or queue folders
    keepAlive,
};

// The reading of one launchd property list.
struct Parsed {
    QString label; // never empty for a file with a name
    std::optional<QString> program; // as written, not trimmed
    Schedule schedule = Schedule::onDemand;
    QStringList bundles;   // AssociatedBundleIdentifiers
    QStringList arguments; // ProgramArguments
    bool malformed = false; // not a property list whose top level is a dictionary
    bool operator==(const Parsed&) const = default;
};

// What a listed item is, by its location and label. `loginApp` is given by
// the store to Open-at-Login rows, never by the rules.
enum class Kind { loginApp, userAgent, machineAgent, daemon, apple, other };

// How the owner of an item was found.
enum class OwnerMethod { associatedBundle, containingApp, teamID, labelPrefix, unknown };

// The load state of a row. Two states are equal when their case is, and for
// `Running` their process identifier too.
struct RowState {
    struct Running {
        std::int32_t pid = 0;
        bool operator==(const Running&) const = default;
    };
    struct Loaded {
        bool operator==(const Loaded&) const = default;
    };
    struct NotLoaded {
        bool operator==(const NotLoaded&) const = default;
    };
    struct DisabledByYou {
        bool operator==(const DisabledByYou&) const = default;
    };
    struct TurnedOffInSettings {
        bool operator==(const TurnedOffInSettings&) const = default;
    };
    struct Broken {
        bool operator==(const Broken&) const = default;
    };
    struct Orphaned {
        bool operator==(const Orphaned&) const = default;
    };
    struct TurnedBackOn {
        bool operator==(const TurnedBackOn&) const = default;
    };

    std::variant<Running, Loaded, NotLoaded, DisabledByYou, TurnedOffInSettings, Broken, Orphaned, TurnedBackOn>
        value;
    bool operator==(const RowState&) const = default;
};

// What the user may do with a row.
enum class Action { disable, enable, trash, removeLogin, addLogin, reveal, openSettings, copyLabel };

// The vocabularies above go into hashed sets and maps.
template <typename Vocabulary>
    requires std::is_enum_v<Vocabulary>
size_t qHash(Vocabulary value, size_t seed = 0)
{
    return ::qHash(std::underlying_type_t<Vocabulary>(value), seed);
}

// The facts about one listed item from which its actions are decided.
struct Policy {
    Kind kind = Kind::other;
    QString label;
    QString plistPath;
    QString home; // the user's home (the fixture home in fixture mode)
    bool broken = false;            // its program is missing
    bool orphaned = false;
    bool anchorApple = false;       // counts as the system's own
    bool enrolled = false;          // the machine is managed (no say in the actions)
    bool protectsExtension = false; // belongs to an installed system extension
    bool disabledByYou = false;     // turned off here, by the journal
    // The agent's file is a link to one kept elsewhere: a move would take
    // only the link, and the move's re-check keeps what is no regular file.
    bool linked = false;
    bool operator==(const Policy&) const = default;
};

// What a property list moved to the Trash is on disk, read without following
// a link once it has landed: an undo puts back only a file that is still it.
// Entries journalled before the type and birth time were kept lack them.
struct MovedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    std::uint32_t type = 0; // the mode's type bits; 0: not known
    std::optional<FileBirth> birth;
    bool operator==(const MovedFile&) const = default;

    FileIdentity identity() const
    {
        return FileIdentity{.device = device, .inode = inode, .mode = type, .birth = birth};
    }
    // `now` is still this file, unchanged: the same item by the one rule,
    // of the same size and time.
    bool stillIs(const MovedFile& now) const
    {
        return identity().sameItem(now.identity()) && size == now.size && modifiedNs == now.modifiedNs;
    }
};

// One change made by the user, as the journal keeps it (StartupJournal holds
// its file form). `at` is ISO 8601 in UTC ("2026-03-01T09:30:00Z"); `previous`
// is the state text before the change, or "login" for an Open-at-Login item;
// `action` is free text, normally one of "disable", "enable", "trash",
// "restore", "loginRemove", "loginAdd".
struct Change {
    QString at;
    QString identity; // an agent's label, or an Open-at-Login item's name
    QString previous;
    QString action;
    std::optional<QString> plistPath;
    bool wasLoaded = false;
    std::optional<QString> loginName;
    std::optional<QString> loginPath;
    std::optional<bool> loginHidden;
    std::optional<QString> trashedPath; // where a trashed property list lies
    // What lies there; none in entries written before it was recorded.
    std::optional<MovedFile> trashedFile;
    bool operator==(const Change&) const = default;
};

// An ordered list of launchctl runs, each the arguments after the executable.
using CommandList = QList<QStringList>;

namespace Rules {

// One row of the Startup Items screen.
struct Listed {
    QString id; // unique among rows
    QString section;
    Kind kind = Kind::other;
    QString owner;
    OwnerMethod ownerMethod = OwnerMethod::unknown;
    QString label;
    RowState state{RowState::Loaded{}};
    QString program; // empty when there is none
    Schedule schedule = Schedule::onDemand;
    std::optional<QString> plistPath;
    QSet<Action> actions;
    std::optional<QString> hint;
    std::optional<LoginItem> login;
    std::optional<QString> bundleID;
    std::optional<QString> ownerPath;
    QStringList arguments;
    StartupSigner signer{StartupSigner::Checking{}};
    bool operator==(const Listed&) const = default;
};

// Which file's code signature names who made an item.
struct SigningTarget {
    struct Path { // read the signature of this file or bundle
        QString path;
        bool operator==(const Path&) const = default;
    };
    struct Script { // an interpreter runs a script
        bool operator==(const Script&) const = default;
    };
    struct Unreadable { // there is no program
        bool operator==(const Unreadable&) const = default;
    };

    std::variant<Path, Script, Unreadable> value;
    bool operator==(const SigningTarget&) const = default;
};

// The owner a property list was given: its name, how it was found and, when
// an application was found, its bundle identifier.
struct Owner {
    QString name;
    OwnerMethod method = OwnerMethod::unknown;
    std::optional<QString> bundleID;
    bool operator==(const Owner&) const = default;
};

} // namespace Rules

} // namespace StartupItems
