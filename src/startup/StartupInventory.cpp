/*
 * Walks the application folders depth first and turns ".app" bundles into records of identifier,
 * name, path and, on request, signing team. apps() shares one result list and one set of seen
 * identifiers across its roots, so the order of the roots decides which copy of an application is
 * kept. teamID() stands apart from the walk and asks for the signature behind a single path.
 */
#include "startup/StartupInventory.h"

#include "leftovers/AppIdentity.h"
#include "leftovers/LeftoverFiles.h"
#include "platform/LexicalPath.h"
#include "startup/rules/StartupRules.h"

#include <QDir>
#include <QVariantMap>

namespace StartupInventory {

namespace {

constexpr int kDeepestFolder = 4;

QString trimmedText(const QVariantMap& dictionary, const char* key)
{
    const QVariant value = dictionary.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

QString bundlePath(const QString& path)
{
    // A relative path is taken from the process's current directory, so that directory matters
    // when a root is given as a relative path.
    return LexicalPath::resolved(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

std::optional<StartupItems::App> app(const QString& bundle, bool readTeam)
{
    const std::optional<QVariantMap> info =
        LeftoverFiles::readDictionary(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!info)
        return std::nullopt;
    StartupItems::App found;
    found.bundleID = trimmedText(*info, "CFBundleIdentifier");
    if (found.bundleID.isEmpty())
        return std::nullopt;
    found.path = bundlePath(bundle);
    found.name = trimmedText(*info, "CFBundleName");
    if (found.name.isEmpty())
        found.name = trimmedText(*info, "CFBundleDisplayName");
    if (found.name.isEmpty()) {
        const QString file = found.path.mid(found.path.lastIndexOf(QLatin1Char('/')) + 1);
        // "Notes.app" gives "Notes": the four characters dropped are the suffix.
        found.name = file.endsWith(QLatin1String(".app")) ? file.chopped(4) : file;
    }
    if (readTeam)
        found.teamID = AppLeftovers::signingTeamID(found.path);
    return found;
}

void collect(const QString& folder, int depth, bool readTeams, QList<StartupItems::App>& into, QSet<QString>& seen)
{
    // The root is depth 0, so root/a/b/c/d/X.app is found in the folder at depth 4, while a folder
    // inside d is depth 5 and returns here unlisted.
    if (depth > kDeepestFolder)
        return;
    for (const LeftoverFiles::Entry& entry : LeftoverFiles::list(folder)) {
        if (entry.name.endsWith(QLatin1String(".app"))) {
            std::optional<StartupItems::App> found = app(entry.path, readTeams);
            if (found && !seen.contains(found->bundleID)) {
                seen.insert(found->bundleID);
                into.append(*std::move(found));
            }
            // Reached also when the bundle could not be read or was a duplicate, so helper
            // applications nested in a bundle are not collected.
            continue;
        }
        // A link, or an entry whose kind could not be read, is not entered.
        if (entry.isLink == std::optional<bool>(false) && entry.isDirectory)
            collect(entry.path, depth + 1, readTeams, into, seen);
    }
}

} // namespace

QList<StartupItems::App> apps(const QString& home, bool readTeams)
{
    return apps(AppLeftovers::applicationRoots(home), readTeams);
}

QList<StartupItems::App> apps(const QStringList& roots, bool readTeams)
{
    QList<StartupItems::App> found;
    QSet<QString> seen;
    for (const QString& root : roots)
        collect(root, 0, readTeams, found, seen);
    return found;
}

std::optional<QString> teamID(const QString& path)
{
    // A program inside a bundle is judged by the signature of the bundle around it, not by its
    // own.
    const QString location = StartupItems::Rules::enclosingApp(path).value_or(path);
    if (location.isEmpty())
        return std::nullopt;
    return AppLeftovers::signingTeamID(location);
}

} // namespace StartupInventory
