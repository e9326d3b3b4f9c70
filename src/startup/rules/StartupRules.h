#pragma once

#include "startup/rules/StartupItems.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The rules that read one launchd property list and place it: its kind by
// location and label, the application that owns it, whether it is orphaned,
// which file's signature names its maker, and the wording of its load state.
// Pure functions of their arguments (the home, the installed applications and
// look-ups come in as parameters), except isBundleOrMachO(), which reads the
// first four bytes of a file. Any thread.
namespace StartupItems::Rules {

// The 16 program names that run other files ("sh", "bash", ..., "arch").
const QSet<QString>& interpreterNames();

// The property list's job, read leniently: bytes that are no property list,
// or whose top level is not a dictionary, give the file name without its
// extension as label and `malformed`; missing or mistyped keys give defaults.
Parsed parse(const QByteArray& data, const QString& path);

// apple (a "com.apple." label, or a path under "/System/Library/"), then
// userAgent, daemon ("/LaunchDaemons/"), machineAgent ("/LaunchAgents/"),
// other. Never loginApp.
Kind kind(const QString& path, const QString& home, const QString& label);

// A ".plist" (any case) directly in the home's Library/LaunchAgents, both
// compared after "." and repeated slashes are removed by text (links are
// not followed). A relative path or home, or a path with a ".." component,
// is never one.
bool isUserAgentPlist(const QString& path, const QString& home);

// The outermost ".app" bundle on the path (case-sensitive), if any.
std::optional<QString> enclosingApp(const QString& path);

// A program path to its team identifier, or none.
using TeamLookup = std::function<std::optional<QString>(const QString& program)>;

// The owner, by the first step that finds one: associated bundles, the
// containing application, the program's team, the label's prefix; else
// "Unknown". Within a step the applications are taken in order.
Owner owner(const Parsed& parsed, const QList<App>& apps, const TeamLookup& team);

// Whether the item's application is gone: its program's bundle is missing,
// or (for owners not found through a containing bundle) none of its
// associated bundles is installed while some application is.
bool isOrphaned(const Parsed& parsed, const QList<App>& apps, OwnerMethod method,
                const std::function<bool(const QString& path)>& exists);

// Whether the path is a bundle, lies in one, or is a regular file whose first
// four bytes are a Mach-O or universal-binary magic number. A file that
// cannot be opened or read, or is not a regular file, answers false; it is
// never left open, and a named pipe is never waited on.
bool isBundleOrMachO(const QString& path);

// The Mach-O and universal magic numbers in either byte order; false for
// fewer than four bytes.
bool machOMagic(const QByteArray& bytes);

// Whose signature to read for a program: nothing to read without a program;
// for an interpreter, its first absolute script argument when that is a
// bundle or an executable (`Script` otherwise); else the program's own
// bundle, or the program itself.
SigningTarget signingTarget(const QString& program, const QStringList& arguments,
                            const std::function<bool(const QString& path)>& isBundleOrMachO);

// "Running (412)", "Loaded", "Not loaded", "Disabled by you in Larkspan", ...
QString stateText(const RowState& state);

} // namespace StartupItems::Rules
