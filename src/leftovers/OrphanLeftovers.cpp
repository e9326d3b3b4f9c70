/*
 * Finds items in the Library folders whose names carry a bundle identifier that no installed
 * application answers to. orphanItems lists each folder, reduces a name to its stem, strips group
 * prefixes, team and host tokens to reach an identifier, and drops the item as soon as one test
 * ties it to something installed, shared, Apple's or this program's. What remains goes through the
 * path guard, is measured and sorted. The rules lean towards leaving an item out: a name without a
 * well-formed identifier is skipped.
 */
#include "leftovers/OrphanLeftovers.h"

#include "junk/rules/SystemJunkClassifier.h"
#include "leftovers/LeftoverFiles.h"
#include "leftovers/LeftoverPathGuard.h"
#include "leftovers/LeftoverText.h"
#include "leftovers/LibraryVocabulary.h"
#include "platform/ApplicationRegistry.h"
#include "platform/LexicalPath.h"
#include "platform/ProgramIdentity.h"
#include "system/runtime/LarkspanRuntime.h"

#include <algorithm>

namespace AppLeftovers {

namespace {

// A test of shape only: ten letters or digits, counted as code points after composing.
// "ABCDE12345" passes, but so does an ordinary ten-letter word, so callers must cope with a false
// hit.
bool looksLikeTeam(const QString& part)
{
    const QString text = LeftoverText::composed(part);
    int count = 0;
    for (char32_t point : text.toUcs4()) {
        if (!QChar::isLetterOrNumber(point))
            return false;
        ++count;
    }
    return count == 10;
}

// Removes a leading "groups." or "group." tested on the folded text, by length.
QString withoutGroupPrefix(const QString& text)
{
    // One prefix is removed at most: "group.group.com.acme.editor" keeps its second "group.". The
    // rest of the text keeps its letter case.
    const QString folded = text.toLower();
    if (folded.startsWith(QLatin1String("groups.")))
        return text.mid(7);
    if (folded.startsWith(QLatin1String("group.")))
        return text.mid(6);
    return text;
}

bool hasGroupPrefix(const QString& text)
{
    return text.startsWith(QLatin1String("groups."), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("group."), Qt::CaseInsensitive);
}

struct FolderFlags {
    bool needsAdministrator = false;
    bool suppressDefaultSelection = false;
};

// Keyed by the table's directory string alone, so the flags are the same under the home's Library
// and the system one. Folders not named here keep both flags off.
FolderFlags flagsFor(const QString& directory)
{
    if (directory == QLatin1String("LaunchDaemons") || directory == QLatin1String("PrivilegedHelperTools"))
        return {true, true};
    if (directory == QLatin1String("LaunchAgents") || directory == QLatin1String("Caches")
        || directory == QLatin1String("WebKit") || directory == QLatin1String("HTTPStorages"))
        return {false, true};
    return {};
}

} // namespace

const QSet<QString>& vendorPoolComponents()
{
    // Entries must be lower-case, because the lookup folds the name's parts first.
    static const QSet<QString> components = {QStringLiteral("shared"), QStringLiteral("common")};
    return components;
}

// Requires three or more parts, each starting with an ASCII letter and going on with letters,
// digits, "-" or "_". Empty parts vanish, so "com.acme..editor" gives "com.acme.editor";
// "com.acme" is too short and "com.acme.2do" fails on its digit.
std::optional<QString> validatedBundleID(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return std::nullopt;
    for (const QString& part : parts) {
        const char16_t first = part.at(0).unicode();
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')))
            return std::nullopt;
        for (QChar c : part) {
            const char16_t u = c.unicode();
            const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                || u == '-' || u == '_';
            if (!allowed)
                return std::nullopt;
        }
    }
    return parts.join(QLatin1Char('.'));
}

// Peels off a leading team token, then a trailing host token, and validates what is left.
// "ABCDE12345.group.com.acme.editor" loses the team and the group prefix and yields
// "com.acme.editor". Each recursion has at least one part fewer, so it ends.
std::optional<QString> bundleIdentifier(const QString& stemText)
{
    const QStringList parts = stemText.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    if (parts.size() >= 2 && looksLikeTeam(parts.first())) {
        const QString rest = withoutGroupPrefix(parts.mid(1).join(QLatin1Char('.')));
        if (rest != stemText) {
            // If the remainder is no identifier, the whole text still gets its chance:
            // "enterprise.acme.editor" starts with ten letters, "acme.editor" fails with two
            // parts, and the full name is then accepted.
            if (std::optional<QString> inner = bundleIdentifier(rest))
                return inner;
        }
    }
    // Must precede the plain validation: in "com.acme.editor.abcdef012345" the token starts with a
    // letter, so the whole would pass as a four-part identifier. Four parts are needed so that
    // three remain.
    if (parts.size() >= 4 && isHostToken(parts.last())) {
        if (std::optional<QString> valid = validatedBundleID(parts.mid(0, parts.size() - 1).join(QLatin1Char('.'))))
            return valid;
    }
    return validatedBundleID(stemText);
}

bool belongsToInstalledTeam(const QString& name, const QList<AppIdentity>& installed)
{
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || !looksLikeTeam(parts.first()))
        return false;
    const QString team = LeftoverText::folded(parts.first());
    for (const AppIdentity& identity : installed) {
        // Applications without a team identifier are passed over.
        if (!identity.teamID.isEmpty() && LeftoverText::folded(identity.teamID) == team)
            return true;
    }
    return false;
}

// Recognises containers that a vendor's applications share, which cannot be put down to one
// missing application. "group.com.acme.shared" is such a one; "com.acme.shared" in Caches is not,
// as it has neither a group prefix nor the Group Containers folder. Parts must match whole, so
// "sharedtools" does not count.
bool isSharedGroupContainer(const QString& raw, const QString& stripped, const QString& identifier,
                            const std::optional<QString>& folder)
{
    const bool applies = hasGroupPrefix(raw) || hasGroupPrefix(stripped)
        || (folder && *folder == QLatin1String("Group Containers"));
    if (!applies)
        return false;
    for (const QString& text : {raw, stripped, identifier}) {
        if (text.isEmpty())
            continue;
        for (const QString& part : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
            if (vendorPoolComponents().contains(LeftoverText::folded(part)))
                return true;
        }
    }
    return false;
}

bool isBundleInstalled(const QString& identifier)
{
    // Under a fixture home or in unit tests the machine's registry is left out, so the result
    // depends on the list of applications passed in.
    if (LarkspanRuntime::fixtureHome() || LarkspanRuntime::isRunningUnitTests())
        return false;
    return ApplicationRegistry::applicationPath(identifier).has_value();
}

bool isOwnIdentifier(const QString& identifier)
{
    const QString own = LeftoverText::folded(ProgramIdentity::bundleIdentifier());
    const QString folded = LeftoverText::folded(identifier);
    // The dot limits the prefix to true sub-identifiers: own name plus ".helper" counts, own name
    // plus further letters does not.
    return folded == own || folded.startsWith(own + QLatin1Char('.'));
}

// Gathers identifiers in folded form, so lookups must fold as well. Unticked identifiers are
// included: they too show that an installed application has a claim on the name.
QSet<QString> knownIdentifiers(const QList<AppIdentity>& installed)
{
    QSet<QString> known;
    for (const AppIdentity& identity : installed) {
        for (const QString& id : identity.matchIDs())
            known.insert(LeftoverText::folded(id));
        for (const QString& id : identity.untickedBundleIDs)
            known.insert(LeftoverText::folded(id));
    }
    known.remove(QString());
    return known;
}

// For "ABCDE12345.com.acme.editor.app" the forms are that text and "com.acme.editor.app"; when
// extraction changes nothing, the body stands alone.
QStringList identifierForms(const QString& text)
{
    const QString body = withoutGroupPrefix(text);
    QStringList forms{body};
    if (const std::optional<QString> identifier = bundleIdentifier(body); identifier && *identifier != body)
        forms.append(*identifier);
    return forms;
}

QList<LeftoverItem> orphanItems(const QString& home, const QList<AppIdentity>& installed)
{
    const QString h = home.startsWith(QLatin1Char('/')) ? LexicalPath::resolved(home) : home;
    const QSet<QString> known = knownIdentifiers(installed);
    // The name whole may carry an installed identifier that its stem lost
    // ("com.vendor.editor.app" is that application's, not com.vendor.editor's).
    const auto installedOwnsWhole = [&](const QString& name) {
        const QStringList forms = identifierForms(name);
        return std::any_of(forms.cbegin(), forms.cend(), [&](const QString& form) {
            return known.contains(LeftoverText::folded(form)) || isBundleInstalled(form);
        });
    };
    QSet<QString> seen;
    QList<LeftoverItem> items;
    for (const QString& root : libraryRootPaths(h)) {
        for (const LibraryFolder& folder : libraryFolders()) {
            for (const LeftoverFiles::Entry& entry : LeftoverFiles::list(root + QLatin1Char('/') + folder.directory)) {
                // A ByHost folder is replaced by its contents, one level down, so its files are
                // judged singly and the folder is not offered as an item.
                const QList<LeftoverFiles::Entry> candidates =
                    entry.name == QLatin1String("ByHost") ? LeftoverFiles::list(entry.path)
                                                          : QList<LeftoverFiles::Entry>{entry};
                for (const LeftoverFiles::Entry& candidate : candidates) {
                    // An unknown link state passes here; pathRefusal below probes the path for
                    // links itself.
                    if (candidate.isLink.value_or(false))
                        continue;
                    const QString stemText = stem(candidate.name);
                    const QString body = withoutGroupPrefix(stemText);
                    // Both forms are needed: in "group.ABCDE12345.editor" the team comes first
                    // only once the group prefix is gone.
                    if (belongsToInstalledTeam(stemText, installed) || belongsToInstalledTeam(body, installed))
                        continue;
                    const std::optional<QString> identifier = bundleIdentifier(body);
                    if (!identifier)
                        continue;
                    if (isSharedGroupContainer(stemText, body, *identifier, folder.directory))
                        continue;
                    if (isAppleBundleID(stemText) || isAppleBundleID(body) || isAppleBundleID(*identifier))
                        continue;
                    // This program's own files: here its executable is no
                    // bundle any scan of the applications folders finds.
                    if (isOwnIdentifier(body) || isOwnIdentifier(*identifier))
                        continue;
                    if (known.contains(LeftoverText::folded(*identifier)))
                        continue;
                    if (stemText != candidate.name && installedOwnsWhole(candidate.name))
                        continue;
                    // Asked after the set lookups, this catches applications the registry knows
                    // but the given list lacks.
                    if (isBundleInstalled(*identifier))
                        continue;
                    const QString path = SystemJunkClassifier::normalize(candidate.path, h);
                    if (seen.contains(path))
                        continue;
                    // Recorded before the guard is asked, so a refused path is not judged a second
                    // time.
                    seen.insert(path);
                    const FolderFlags flags = flagsFor(folder.directory);
                    // No facts are passed, so running applications and missing disk access do not
                    // refuse an item here; the access its folder needs is carried as a flag on the
                    // item.
                    if (pathRefusal(path, h, true))
                        continue;
                    LeftoverItem item;
                    item.path = path;
                    // Measuring may walk a whole folder tree, so it waits until the item has
                    // passed every test.
                    item.bytes = byteCount(path);
                    item.category = folder.category;
                    item.isPersonal = folder.personal;
                    item.needsFullDiskAccess = folder.needsFullDiskAccess;
                    item.confidence = LeftoverConfidence::high;
                    // Keeps the letter case found in the name; folding is used for comparison
                    // only.
                    item.bundleID = *identifier;
                    item.needsAdministrator = flags.needsAdministrator;
                    item.suppressDefaultSelection = flags.suppressDefaultSelection;
                    items.append(item);
                }
            }
        }
    }
    // Items of one identifier end up next to each other, ordered by path. Validated identifiers
    // are plain ASCII, so two that differ as strings also differ for scalarLess and the order
    // stays consistent.
    std::stable_sort(items.begin(), items.end(), [](const LeftoverItem& a, const LeftoverItem& b) {
        if (a.bundleID != b.bundleID)
            return LeftoverText::scalarLess(a.bundleID, b.bundleID);
        return LeftoverText::scalarLess(a.path, b.path);
    });
    return items;
}

} // namespace AppLeftovers
