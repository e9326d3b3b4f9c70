#pragma once

#include "startup/rules/StartupItems.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// What the user may do with a listed item, the launchctl runs that turn one
// of the user's own agents off and on, how their outcome is judged, and what
// the journal of changes says. Only the user's own graphical domain
// ("gui/<uid>") is ever named, and only for labels that are safe. Pure; any
// thread.
namespace StartupItems::Rules {

// 1 to 255 characters, each an ASCII letter, digit, ".", "_" or "-", and not
// beginning with "com.apple.". Nothing else may reach a launchctl argument.
bool isSafeLabel(const QString& label);

// "gui/<uid>" and "gui/<uid>/<label>".
QString domainTarget(std::uint32_t uid);
QString serviceTarget(std::uint32_t uid, const QString& label);

// Always reveal, openSettings and copyLabel; for a user agent that is not the
// system's, not a system extension's and not labelled "com.apple.", also
// enable (when turned off here) or disable, and trash when it is broken or
// orphaned and lies directly in the home's LaunchAgents folder as a file of
// its own (not a link to one kept elsewhere).
QSet<Action> actions(const Policy& policy);

// "disable" then "bootout" of the service; none for a label that is not safe.
std::optional<CommandList> disableCommands(std::uint32_t uid, const QString& label);

// "enable" of the service, then "bootstrap" of the domain with the property
// list exactly as given; none for a label that is not safe or a property list
// that is not the user's own agent.
std::optional<CommandList> enableCommands(std::uint32_t uid, const QString& label, const QString& plist,
                                          const QString& home);

// False when any argument is "system" or begins with "system/".
bool staysInUserDomain(const CommandList& commands);

// A bootout that ends with 0, 3 or 113, or whose error says the service is
// not there, leaves the agent unloaded.
bool bootoutCanContinue(std::int32_t status, const QString& error);

// The property lists whose latest "disable" or "enable" change (oldest first
// in `changes`) is a "disable".
QSet<QString> disabledPaths(const QList<Change>& changes);

// The change that undoes this one: the same record with the opposite action
// (disable and enable, trash and restore, loginRemove and loginAdd); any
// other action stays as it is.
Change reversed(const Change& change);

} // namespace StartupItems::Rules
