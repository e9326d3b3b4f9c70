/*
 * Builds an application's identity from its property list, its signature and the helpers nested in
 * its bundle. readIdentity settles the identifier and team first, then sends one NestedWalk
 * through three helper folders, where walkBundles sorts what it finds by prefix or team.
 * installedIdentities collects bundles, reads each, and reconciles last, because that step
 * compares the finished identities with one another. Identifiers are compared folded but stored as
 * written, except that matchIDs returns folded text. Data that cannot be read mostly becomes an
 * empty string or no value rather than an error.
 */
#include "leftovers/AppIdentity.h"

#include "leftovers/LeftoverFiles.h"
#include "leftovers/LeftoverText.h"
#include "platform/ApplicationRegistry.h"
#include "platform/LexicalPath.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"

#include <QSet>

namespace AppLeftovers {

namespace {

using LexicalPath::standardized;

QString string(const QVariantMap& dictionary, const QString& key)
{
    // A value of another type reads as empty, just like a missing key, so callers need only one
    // isEmpty() test before falling back or giving up.
    const QVariant value = dictionary.value(key);
    return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

QString join(const QString& folder, const QString& child)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + child) : QString(folder + QLatin1Char('/') + child);
}

QString modificationStamp(const QString& path)
{
    const std::optional<LeftoverFiles::Facts> facts = LeftoverFiles::facts(path);
    // The "0" holds the place of a file whose facts cannot be had, so the stamp keeps its layout
    // and changes once the file can be read.
    return facts ? QString::number(facts->modifiedMs) : QStringLiteral("0");
}

QString shortVersion(const QString& infoPlist)
{
    const std::optional<QVariantMap> info = LeftoverFiles::readDictionary(infoPlist);
    if (!info)
        return {};
    const QString shortString = string(*info, QStringLiteral("CFBundleShortVersionString"));
    return shortString.isEmpty() ? string(*info, QStringLiteral("CFBundleVersion")) : shortString;
}

bool appleIdentifier(const QString& lower)
{
    // Expects folded text. The dots in these patterns keep "com.applesauce.editor" from passing as
    // Apple's.
    return lower == QLatin1String("com.apple") || lower.startsWith(QLatin1String("com.apple."))
        || lower.contains(QLatin1String(".com.apple.")) || lower.endsWith(QLatin1String(".com.apple"));
}

QString teamOf(const QString& bundlePath, const CodeSignatureReading& reader)
{
    const CodeSignature signature = reader.read(bundlePath);
    if (const auto* isSigned = std::get_if<CodeSignature::Signed>(&signature.value))
        return isSigned->teamID; // empty for an ad-hoc signature: the profile is not consulted
    // The embedded profile stands in only when the reader reports no signature at all. Any other
    // outcome, such as a failed reading, gives an empty team.
    if (std::holds_alternative<CodeSignature::Unsigned>(signature.value))
        return provisioningTeamID(bundlePath);
    return {};
}

bool belongsToParent(const QString& candidate, const QString& parentPath)
{
    // Without this test an empty parent would make the prefix "/", and every absolute path would
    // seem to belong to it.
    if (parentPath.isEmpty())
        return false;
    return candidate == parentPath || candidate.startsWith(parentPath + QLatin1Char('/'));
}

bool anotherInstalledAppOwns(const QString& identifier, const QString& parentPath)
{
    // With a fixture home or in unit tests the registry is not asked, so the result does not
    // depend on what is installed on the machine.
    if (LarkspanRuntime::fixtureHome() || LarkspanRuntime::isRunningUnitTests())
        return false;
    const std::optional<QString> registered = ApplicationRegistry::applicationPath(LeftoverText::folded(identifier));
    if (!registered || registered->isEmpty())
        return false;
    // A registration that points into the parent's own bundle is no rival. The registered path is
    // standardized because the parent path already is, and the two are compared as text.
    return !belongsToParent(standardized(*registered), parentPath);
}

// State shared by the whole recursion and across the three starting folders, so an identifier met
// in one folder is not taken again in another. readIdentity fills it by position, so the order of
// the fields matters. The reader is held by reference and must outlive the walk.
struct NestedWalk {
    QString parentID;
    QString parentTeam;
    QString parentPath;
    const CodeSignatureReading& reader;
    QSet<QString> seen;
    QStringList related;
    QStringList unticked;
    QStringList found;
};

void walkBundles(const QString& folder, int depth, NestedWalk& walk)
{
    // The starting folder has depth 0, so folders at depths 0, 1 and 2 are listed and nothing
    // deeper.
    if (depth > 2)
        return;
    static const QSet<QString> bundleExtensions = {
        QStringLiteral("app"), QStringLiteral("appex"), QStringLiteral("xpc"), QStringLiteral("bundle")};
    const QString lowerParent = LeftoverText::folded(walk.parentID);
    for (const LeftoverFiles::Entry& entry : LeftoverFiles::list(folder)) {
        const qsizetype dot = entry.name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : entry.name.mid(dot + 1).toLower();
        if (bundleExtensions.contains(extension)) {
            std::optional<QVariantMap> info = LeftoverFiles::readDictionary(join(entry.path, QStringLiteral("Contents/Info.plist")));
            // Some bundles are flat and keep Info.plist at their top instead of under Contents.
            if (!info)
                info = LeftoverFiles::readDictionary(join(entry.path, QStringLiteral("Info.plist")));
            const QString identifier = info ? string(*info, QStringLiteral("CFBundleIdentifier")) : QString();
            const QString lower = LeftoverText::folded(identifier);
            if (!identifier.isEmpty() && !walk.seen.contains(lower)) {
                walk.seen.insert(lower);
                // Recorded before the tests below, so embeddedIDs also holds Apple identifiers and
                // those of unrelated teams. reconcileSharedHelpers relies on this full list to see
                // what another application carries.
                walk.found.append(identifier);
                const QString childTeam = teamOf(entry.path, walk.reader);
                if (lower != lowerParent && !isAppleBundleID(identifier)) {
                    // The added dot makes the prefix end at a component: for parent
                    // "com.acme.app", "com.acme.app.helper" matches and "com.acme.apps" does not.
                    const bool prefixMatch = LeftoverText::hasPrefix(lower, lowerParent + QLatin1Char('.'));
                    // Both teams must be known, otherwise two empty teams would count as equal.
                    const bool teamMatch = !walk.parentTeam.isEmpty() && !childTeam.isEmpty()
                        && LeftoverText::folded(walk.parentTeam) == LeftoverText::folded(childTeam);
                    // A prefix match goes to related even if the team matches too; a team match
                    // alone goes to unticked. The registry is asked last, so only for identifiers
                    // that already matched.
                    if ((prefixMatch || teamMatch) && !anotherInstalledAppOwns(identifier, walk.parentPath))
                        (prefixMatch ? walk.related : walk.unticked).append(identifier);
                }
            }
        }
        // Links are followed here; the depth bound ends any loop.
        if (LeftoverFiles::isDirectoryFollowingLinks(entry.path))
            walkBundles(entry.path, depth + 1, walk);
    }
}

void walkApplications(const QString& folder, int depth, QStringList& into)
{
    if (depth > 4)
        return;
    for (const LeftoverFiles::Entry& entry : LeftoverFiles::list(folder)) {
        // An entry whose link state is unknown is treated as not being a link.
        if (entry.isLink.value_or(false))
            continue;
        // The length test passes over an entry named just ".app". A bundle ends the descent here,
        // so applications nested inside it are not listed as separate ones.
        if (entry.name.endsWith(QLatin1String(".app")) && entry.name.size() > 4) {
            into.append(entry.path);
            continue;
        }
        if (entry.isDirectory)
            walkApplications(entry.path, depth + 1, into);
    }
}

} // namespace

QStringList AppIdentity::matchIDs() const
{
    QStringList ids;
    QSet<QString> seen;
    auto add = [&](const QString& identifier) {
        const QString lower = LeftoverText::folded(identifier);
        if (lower.isEmpty() || seen.contains(lower))
            return;
        seen.insert(lower);
        ids.append(lower);
    };
    // The main identifier is added first, so it heads the result, and a related one that folds to
    // the same text is dropped.
    add(bundleID);
    for (const QString& identifier : relatedBundleIDs)
        add(identifier);
    return ids;
}

QString toString(LeftoverConfidence confidence)
{
    return confidence == LeftoverConfidence::high ? QStringLiteral("high") : QStringLiteral("medium");
}

std::optional<LeftoverConfidence> leftoverConfidenceFromString(const QString& text)
{
    if (text == QLatin1String("high"))
        return LeftoverConfidence::high;
    if (text == QLatin1String("medium"))
        return LeftoverConfidence::medium;
    return std::nullopt;
}

const CodeSignatureReading& defaultSignatureReader()
{
    // Created once on first use and kept until the program ends, so the returned reference stays
    // valid for callers that use it as a default argument.
    static const SecurityCodeSignatureReader reader;
    return reader;
}

std::optional<AppIdentity> readIdentity(const QString& bundlePath, const CodeSignatureReading& reader)
{
    if (bundlePath.isEmpty())
        return std::nullopt;
    const QString path = standardized(bundlePath);
    const std::optional<QVariantMap> info = LeftoverFiles::readDictionary(join(path, QStringLiteral("Contents/Info.plist")));
    if (!info)
        return std::nullopt;
    AppIdentity identity;
    identity.bundleID = string(*info, QStringLiteral("CFBundleIdentifier"));
    if (identity.bundleID.isEmpty())
        return std::nullopt;

    identity.name = string(*info, QStringLiteral("CFBundleDisplayName"));
    if (identity.name.isEmpty())
        identity.name = string(*info, QStringLiteral("CFBundleName"));
    if (identity.name.isEmpty()) {
        const QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        // "Editor.app" gives "Editor". With dot > 0, a name whose only dot comes first is kept
        // whole instead of becoming empty.
        identity.name = dot > 0 ? file.left(dot) : file;
    }
    identity.version = string(*info, QStringLiteral("CFBundleShortVersionString"));
    if (identity.version.isEmpty())
        identity.version = string(*info, QStringLiteral("CFBundleVersion"));
    identity.teamID = teamOf(path, reader);
    identity.path = path;
    identity.executable = string(*info, QStringLiteral("CFBundleExecutable"));

    // teamID and path must be set by now, since the walk compares helpers against both.
    NestedWalk walk{identity.bundleID, identity.teamID, identity.path, reader, {}, {}, {}, {}};
    // Seeding seen with the application's own identifier keeps a nested bundle that repeats it out
    // of all three lists, embeddedIDs included.
    walk.seen.insert(LeftoverText::folded(identity.bundleID));
    for (const char* folder : {"Contents/Library/LoginItems", "Contents/PlugIns", "Contents/XPCServices"})
        walkBundles(join(path, QLatin1String(folder)), 0, walk);
    identity.relatedBundleIDs = walk.related;
    identity.untickedBundleIDs = walk.unticked;
    identity.embeddedIDs = walk.found;
    identity.bundleStamp = bundleStamp(path);
    return identity;
}

QStringList applicationRoots(const QString& home)
{
    QStringList roots;
    if (!LarkspanRuntime::fixtureHome())
        roots.append(QStringLiteral("/Applications"));
    roots.append(join(standardized(home), QStringLiteral("Applications")));
    return roots;
}

QStringList applicationBundles(const QStringList& roots)
{
    QStringList bundles;
    for (const QString& root : roots)
        walkApplications(root, 0, bundles);
    return bundles;
}

QList<AppIdentity> installedIdentities(const QString& home, const CodeSignatureReading& reader)
{
    QList<AppIdentity> identities;
    for (const QString& bundle : applicationBundles(applicationRoots(home))) {
        // A bundle without a usable identifier is left out and does not stop the others from being
        // read.
        if (std::optional<AppIdentity> identity = readIdentity(bundle, reader))
            identities.append(*std::move(identity));
    }
    return reconcileSharedHelpers(std::move(identities));
}

std::optional<QString> signingTeamID(const QString& bundlePath, const CodeSignatureReading& reader)
{
    const QString team = teamOf(standardized(bundlePath), reader);
    if (team.isEmpty())
        return std::nullopt;
    return team;
}

QString provisioningTeamID(const QString& bundlePath)
{
    const std::optional<QByteArray> bytes = LeftoverFiles::readCapped(join(bundlePath, QStringLiteral("Contents/embedded.mobileprovision")));
    if (!bytes)
        return {};
    // The property list is XML text inside a binary container. Latin-1 turns each byte into
    // exactly one character, so the surrounding binary data cannot upset the search for the
    // markers.
    const QString text = QString::fromLatin1(*bytes);
    const qsizetype start = text.indexOf(QLatin1String("<?xml"));
    const qsizetype end = text.indexOf(QLatin1String("</plist>"));
    if (start < 0 || end < 0 || end <= start)
        return {};
    // The closing tag is part of the slice: with start 60 and end 900 the length is 900 + 8 - 60 =
    // 848.
    const QString xml = text.mid(start, end + qsizetype(qstrlen("</plist>")) - start);
    const QVariant value = PropertyList::parse(xml.toUtf8());
    if (value.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant team = value.toMap().value(QStringLiteral("TeamIdentifier"));
    if (team.typeId() == QMetaType::QVariantList) {
        const QVariantList list = team.toList();
        // Only the first element counts. If it is not a non-empty string the result is empty, and
        // later elements are not tried.
        if (!list.isEmpty() && list.first().typeId() == QMetaType::QString && !list.first().toString().isEmpty())
            return list.first().toString();
        return {};
    }
    if (team.typeId() == QMetaType::QString)
        return team.toString();
    return {};
}

bool isAppleBundleID(const QString& identifier)
{
    const QString lower = LeftoverText::folded(identifier);
    if (lower.isEmpty())
        return false;
    if (appleIdentifier(lower))
        return true;
    if (lower.startsWith(QLatin1String("groups.")))
        return appleIdentifier(lower.mid(7));
    if (lower.startsWith(QLatin1String("group.")))
        return appleIdentifier(lower.mid(6));
    return false;
}

QString bundleStamp(const QString& bundlePath)
{
    if (bundlePath.isEmpty())
        return {};
    const QString contents = join(standardized(bundlePath), QStringLiteral("Contents"));
    const QString info = join(contents, QStringLiteral("Info.plist"));
    // The order of the parts is fixed, since stamps are compared as whole text. With no facts or
    // entries for the three helper folders, a stamp looks like "1700|2.1|1690|0|0|0": Info.plist
    // time, version, Contents time, then one time per folder.
    QStringList parts{modificationStamp(info), shortVersion(info), modificationStamp(contents)};
    for (const char* name : {"Library/LoginItems", "PlugIns", "XPCServices"}) {
        const QString folder = join(contents, QLatin1String(name));
        parts.append(modificationStamp(folder));
        for (const LeftoverFiles::Entry& entry : LeftoverFiles::list(folder)) {
            // The name goes in beside the time, so a renamed helper changes the stamp even if its
            // modification time stays the same.
            parts.append(entry.name);
            parts.append(modificationStamp(entry.path));
        }
    }
    return parts.join(QLatin1Char('|'));
}

QList<AppIdentity> reconcileSharedHelpers(QList<AppIdentity> identities)
{
    QList<AppIdentity> result = identities;
    for (qsizetype i = 0; i < result.size(); ++i) {
        QSet<QString> others;
        for (qsizetype j = 0; j < identities.size(); ++j) {
            // Entries are told apart by path, so the same bundle listed twice does not count as
            // sharing its helpers with itself.
            if (identities.at(j).path == identities.at(i).path)
                continue;
            for (const QString& id : identities.at(j).embeddedIDs)
                others.insert(LeftoverText::folded(id));
        }
        QStringList kept;
        for (const QString& id : result.at(i).untickedBundleIDs) {
            // If two applications both embed "com.acme.updater" and have it unticked, each finds
            // it in the other's embeddedIDs and both lose it. relatedBundleIDs is not touched, so
            // helpers that extend the application's own identifier stay.
            if (!others.contains(LeftoverText::folded(id)))
                kept.append(id);
        }
        result[i].untickedBundleIDs = kept;
    }
    return result;
}

} // namespace AppLeftovers
