#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether a path may be offered, and later moved to the Trash, as an
// application's leftover: the first rule that keeps it in place, or nothing.
// The same chain runs at discovery, when a preview shows an item and just
// before a move (then with the cache off and fresh facts). Answers about
// symbolic links are cached per path for the life of an application list.
namespace AppLeftovers {

enum class LeftoverRefusal {
    protectedItem,           // a protected root, a Library root or folder, or protected in the fixture
    outsideExpectedLocation, // not a removable bundle nor inside a Library folder, or a link on the way
    apple,                   // under /System or naming an Apple identifier
    runningApp,              // a running application's identifier or bundle
    needsFullDiskAccess,     // its folder needs access that is not granted
    outsideFixture,          // in fixture mode, refused by the deletion guard outside the fixture home
};

// The caller's facts beyond the path.
struct GuardFacts {
    bool missingFullDiskAccess = false; // the item needs Full Disk Access and it is not granted
    QStringList runningBundleIDs;
    QStringList runningAppPaths;
};

std::optional<LeftoverRefusal> pathRefusal(const QString& path, const QString& home, bool useCache,
                                           const GuardFacts& facts = {});

// The home as paths are compared with it: resolved when it is absolute.
QString resolvedHome(const QString& home);

// The Library roots themselves, their 15 folders and Preferences/ByHost.
bool isCategoryRoot(const QString& normalizedPath, const QString& home);
bool isExpectedLocation(const QString& normalizedPath, const QString& home, bool useCache);
bool isRemovableAppBundle(const QString& path, const QString& home, bool useCache);
bool containsAppleIdentifier(const QString& path);
bool escapesThroughSymbolicLink(const QString& normalizedPath, const QString& home, bool useCache);
// Never cached.
bool symbolicLinkEscapes(const QString& normalizedPath, const QString& home);
bool isSymbolicLink(const QString& path);
bool blockedByRunningApp(const QString& normalizedPath, const QStringList& bundleIDs,
                         const QStringList& appPaths);
// Both already folded.
bool componentMatches(const QString& component, const QString& identifier);

// Empties the symbolic-link answers (the Uninstall store's reload; tests).
void clearEscapeAnswers();

} // namespace AppLeftovers
