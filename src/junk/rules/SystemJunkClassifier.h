#pragma once

#include "junk/rules/ComparablePath.h"
#include "junk/rules/JunkCategory.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The path rules of System Junk: what may never be touched, where junk may be
// removed from, and how a path is described. Pure functions of strings; they
// touch no file system and may run on any thread. Every removal feature
// (System Junk, the deletion guard, App leftovers, Uninstall, the engine
// preview filter) applies them before offering an item and again before
// moving it.
namespace SystemJunkClassifier {

// Trims blanks and tabs, expands a leading "~" or "~/" to `home`, resolves
// "." and ".." and repeated slashes of an absolute path (without following
// links) and drops a trailing "/" (and a blank that bares). Relative text
// comes back trimmed only. A normalised path normalises to itself.
QString normalize(const QString& path, const QString& home);

// Each rule that takes a path and a home also takes the path's comparable
// form (ComparablePath), which a caller asking several rules about one path
// makes once; the two forms answer alike.

// True when the path may never be offered or removed (an empty path is).
// Besides the Mac's lists, what the host's layout names: its system and
// drive folders, other people's homes (compared exactly where the host's
// names do not fold), the platform Trash and its records, and the user's
// personal folders (but not a leftover installer at the top of Downloads,
// the Desktop or the cloud Downloads folder). A path inside a view (a bind mount of a folder) is
// protected when the place the view shows is.
bool isProtectedRoot(const QString& path, const QString& home);
bool isProtectedRoot(const ComparablePath& path);

// True only for places from which System Junk may remove things.
bool isDeletableLocation(const QString& path, const QString& home);
bool isDeletableLocation(const ComparablePath& path);

// True for anything inside the home Trash, the platform Trash
// (PlatformTrash::trashFolder()) or a drive's Trash.
bool isInsideTrash(const QString& path, const QString& home);
bool isInsideTrash(const ComparablePath& path);

// On comparable forms of the path and the home (SystemJunkPaths::comparable).
bool isBlockedTree(const QString& comparablePath, const QString& comparableHome);
bool isExactProtectedNode(const QString& comparablePath, const QString& comparableHome);

// The longest reverse-domain component of the path ("com.example.App").
std::optional<QString> bundleIdentifier(const QString& path);

// The application a normalised path belongs to, for the row's label.
std::optional<QString> owningApp(const QString& path, JunkCategory category,
                                 const QHash<QString, QString>& runningNames);

// The paths (in their given order and form) that belong to a running
// application, by identifier component or by lying inside its bundle.
QStringList pathsBlockedByRunningApps(const QStringList& paths, const QStringList& bundleIDs,
                                      const QStringList& appPaths, const QString& home);

// Building blocks of the protection rules, on comparable forms.
bool isOtherUserHome(const QString& comparablePath, const QString& comparableHome);
bool isLarkspanData(const QString& comparablePath, const QString& comparableHome);
bool isHomeContentBlocked(const QString& comparablePath, const QString& comparableHome);
bool isAppleCache(const QString& comparablePath);
bool isNamedAppCache(const QString& comparablePath, const QString& comparableHome);
bool isDeveloperJunk(const QString& comparablePath, const QString& comparableHome);

// The classifier's predicates, on normalised paths in their real case.
// `section` is the engine's section title, already lower-cased.
bool sectionMentions(const QString& section, const QString& word);
bool isDeviceBackup(const QString& path, const QString& section);
bool isTrash(const QString& path, const QString& home);
// On the path's normalised form and the home as given.
bool isTrash(const ComparablePath& path);
bool isCache(const QString& path, const QString& home, const QString& section);
bool isAppSpecificCache(const QString& path);
bool isLog(const QString& path, const QString& home, const QString& section);
bool isDeveloper(const QString& path, const QString& section);
bool looksLikeAppData(const QString& path);
// `bundleIDs` already lower-cased, `appPaths` already normalised.
bool belongsToRunningApp(const QString& path, const QStringList& bundleIDs, const QStringList& appPaths);

} // namespace SystemJunkClassifier
