#pragma once

#include "leftovers/AppIdentity.h"
#include "leftovers/LibraryVocabulary.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What an installed application leaves in the Library folders, each item
// judged by the leftover path guard before it is offered. Nothing is moved
// here. Reentrant: the Uninstall store calls it from several background
// tasks at once.
namespace AppLeftovers {

struct LeftoverItem {
    QString path;                 // normalised; also the item's identity
    double bytes = 0;
    QString category;             // the Library folder's label, "Application" for the bundle
    LeftoverConfidence confidence = LeftoverConfidence::high;
    bool isPersonal = false;
    bool needsFullDiskAccess = false;
    bool isApplication = false;
    QString bundleID;             // the identifier the item was matched to
    bool needsAdministrator = false;       // LaunchDaemons, PrivilegedHelperTools
    bool suppressDefaultSelection = false; // starts unticked whatever its confidence

    const QString& id() const { return path; }
    bool operator==(const LeftoverItem&) const = default;
};

struct LeftoverMatch {
    QString bundleID;
    LeftoverConfidence confidence = LeftoverConfidence::high;
    bool operator==(const LeftoverMatch&) const = default;
};

// The folder tree sizer of `byteCount`: the bulk allocated-size walk, or
// nothing when the folder cannot be opened.
using BulkSizer = std::function<std::optional<qint64>(const QString& folder)>;
BulkSizer defaultBulkSizer();

// Most entries the fallback walk of byteCount examines.
inline constexpr int kFallbackWalkLimit = 20000;

// `installed` is every installed application (the identity itself may be
// among them): a name that whole carries another one's identifier is never
// this application's.
QList<LeftoverItem> relatedItems(const AppIdentity& identity, const QString& home, bool includeApplication,
                                 const QList<AppIdentity>& installed);

std::optional<LeftoverItem> adopting(const QString& path, const AppIdentity& identity, const QString& home,
                                     bool includeApplication, const QList<AppIdentity>& installed);

// The identifiers, lower-cased, that installed applications other than
// `identity` answer to.
QSet<QString> otherApplicationIDs(const AppIdentity& identity, const QList<AppIdentity>& installed);

// `others` from otherApplicationIDs: a name whose whole text (suffix kept)
// carries one of them matches nothing.
std::optional<LeftoverMatch> match(const QString& fileName, const AppIdentity& identity,
                                   const QSet<QString>& others);
std::optional<LeftoverMatch> exactIDMatch(const QString& candidate, const AppIdentity& identity);
// `candidate` already folded.
std::optional<LeftoverMatch> identifierMatch(const QString& candidate, const QStringList& identifiers,
                                             LeftoverConfidence confidence);
std::optional<LeftoverMatch> diagnosticMatch(const QString& fileName, const AppIdentity& identity);

// The room a file takes on disk (FileStorageTraits::countedBytes: a sparse
// file counts what du counts), the allocated bytes of a folder tree (links
// never followed), 0 for a link or an unreadable item.
double byteCount(const QString& path, const BulkSizer& bulk = defaultBulkSizer());

// The fallback walk: logical sizes of regular files below `folder`, links not
// followed, stopping after `limit` entries.
double walkedBytes(const QString& folder, int limit = kFallbackWalkLimit);

std::optional<LibraryFolder> libraryFolder(const QString& path, const QString& home);
std::optional<QStringList> relativeComponents(const QString& path, const LibraryFolder& folder,
                                              const QString& home);
bool isReviewDepth(const QStringList& components, const LibraryFolder& folder);

// Searches one Library folder into `items`, skipping and recording paths in `seen`.
void collect(const QString& folderPath, const LibraryFolder& folder, const AppIdentity& identity,
             const QSet<QString>& others, const QString& home, QList<LeftoverItem>& items, QSet<QString>& seen);

} // namespace AppLeftovers
