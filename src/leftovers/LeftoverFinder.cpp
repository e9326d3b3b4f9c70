/*
 * Decides which entries of the library folders belong to an application, and how much room they
 * take. relatedItems searches all the folders through collect, while adopting puts a single given
 * path through the same name matching. match goes from strong to weak evidence, identifiers before
 * names before diagnostic reports, and the first hit fixes the confidence. Paths are normalized
 * against the resolved home before they are compared, and pathRefusal has to let a path through
 * before an item is built from it. Nothing is kept between calls; collect's list and set of seen
 * paths belong to relatedItems.
 */
#include "leftovers/LeftoverFinder.h"

#include "system/files/DirectorySize.h"
#include "junk/rules/SystemJunkClassifier.h"
#include "leftovers/LeftoverFiles.h"
#include "leftovers/LeftoverPathGuard.h"
#include "leftovers/LeftoverText.h"
#include "leftovers/OrphanLeftovers.h"
#include "platform/FileStorageTraits.h"
#include "platform/LexicalPath.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace AppLeftovers {

namespace {

QString lastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; a trailing slash
    // gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool needsAdministrator(const LibraryFolder& folder)
{
    return folder.directory == QLatin1String("LaunchDaemons")
        || folder.directory == QLatin1String("PrivilegedHelperTools");
}

// Expects folded text, as the comparison is case-sensitive. One prefix is removed, once:
// "group.com.vendor.editor" becomes "com.vendor.editor". Nullopt tells the caller there was none,
// so it does not repeat the same match.
std::optional<QString> withoutGroupPrefix(const QString& folded)
{
    if (folded.startsWith(QLatin1String("groups.")))
        return folded.mid(7);
    if (folded.startsWith(QLatin1String("group.")))
        return folded.mid(6);
    return std::nullopt;
}

// Steps 2 to 4 of name matching on one folded text.
std::optional<LeftoverMatch> identifierSteps(const QString& folded, const AppIdentity& identity)
{
    if (auto m = exactIDMatch(folded, identity))
        return m;
    if (const std::optional<QString> rest = withoutGroupPrefix(folded)) {
        if (auto m = exactIDMatch(*rest, identity))
            return m;
    }
    // With team "AB12" the text "ab12.group.com.vendor.editor" first loses "ab12.", then "group.",
    // and matches com.vendor.editor. The team must come first: "group.ab12.com.vendor.editor" is
    // not unwrapped twice. An empty team would make the prefix a bare dot, hence the test.
    if (!identity.teamID.isEmpty()) {
        const QString team = LeftoverText::folded(identity.teamID) + QLatin1Char('.');
        if (LeftoverText::hasPrefix(folded, team)) {
            const QString rest = folded.mid(team.size());
            if (auto m = exactIDMatch(rest, identity))
                return m;
            if (const std::optional<QString> inner = withoutGroupPrefix(rest)) {
                if (auto m = exactIDMatch(*inner, identity))
                    return m;
            }
        }
    }
    return std::nullopt;
}

// The stem must equal the whole name, and names under four characters are too common to count as
// evidence. A stem with a dot reads as an identifier and is left to the identifier steps. The
// caller folds the stem; the name is folded here.
bool nameMatches(const QString& foldedStem, const QString& name)
{
    return LeftoverText::characterCount(name) >= 4 && !foldedStem.contains(QLatin1Char('.'))
        && foldedStem == LeftoverText::folded(name);
}

// Joins a surrogate pair into one code point, so that digits outside the 16-bit range can be
// recognised too. The index must lie inside the text; an unpaired surrogate comes back as its own
// value.
char32_t pointAt(const QString& text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    return c.unicode();
}

LeftoverItem applicationItem(const QString& path, const AppIdentity& identity)
{
    LeftoverItem item;
    item.path = path;
    item.bytes = byteCount(path);
    item.category = QStringLiteral("Application");
    item.confidence = LeftoverConfidence::high;
    item.isApplication = true;
    item.bundleID = identity.bundleID;
    return item;
}

// The flags and category come from the folder, the confidence and identifier from the match. That
// identifier can differ from the application's main one when another of its identifiers matched.
// The path is expected to be normalized already.
LeftoverItem folderItem(const QString& path, const LibraryFolder& folder, const LeftoverMatch& m)
{
    LeftoverItem item;
    item.path = path;
    item.bytes = byteCount(path);
    item.category = folder.category;
    item.confidence = m.confidence;
    item.bundleID = m.bundleID;
    item.isPersonal = folder.personal;
    item.needsFullDiskAccess = folder.needsFullDiskAccess;
    item.needsAdministrator = needsAdministrator(folder);
    return item;
}

} // namespace

BulkSizer defaultBulkSizer()
{
    return [](const QString& folder) { return DirectorySize::allocatedBytes(folder); };
}

// The candidate must be folded already; the identifiers are folded here but returned in their own
// spelling. Earlier identifiers win.
std::optional<LeftoverMatch> identifierMatch(const QString& candidate, const QStringList& identifiers,
                                             LeftoverConfidence confidence)
{
    for (const QString& identifier : identifiers) {
        const QString lid = LeftoverText::folded(identifier);
        // An empty identifier would leave "." as the prefix and could claim names that merely
        // start with a dot.
        if (lid.isEmpty())
            continue;
        if (candidate == lid)
            return LeftoverMatch{identifier, confidence};
        const QString prefix = lid + QLatin1Char('.');
        if (LeftoverText::hasPrefix(candidate, prefix)) {
            const QString rest = candidate.mid(prefix.size());
            // For com.vendor.editor the dot in the prefix keeps "com.vendor.editors" out. What
            // follows it must be one dot-free part that isHostToken accepts, so
            // "com.vendor.editor.helper.x" is not taken.
            if (!rest.contains(QLatin1Char('.')) && isHostToken(rest))
                return LeftoverMatch{identifier, confidence};
        }
    }
    return std::nullopt;
}

std::optional<LeftoverMatch> exactIDMatch(const QString& candidate, const AppIdentity& identity)
{
    const QString folded = LeftoverText::folded(candidate);
    if (folded.isEmpty())
        return std::nullopt;
    // All the high-confidence identifiers are tried before the unticked ones, so text that fits
    // both is reported as high. Folding again here lets callers pass raw text.
    if (auto m = identifierMatch(folded, identity.matchIDs(), LeftoverConfidence::high))
        return m;
    return identifierMatch(folded, identity.untickedBundleIDs, LeftoverConfidence::medium);
}

std::optional<LeftoverMatch> diagnosticMatch(const QString& fileName, const AppIdentity& identity)
{
    const QString lower = LeftoverText::folded(fileName);
    if (!lower.endsWith(QLatin1String(".ips")) && !lower.endsWith(QLatin1String(".crash"))
        && !lower.endsWith(QLatin1String(".diag")))
        return std::nullopt;
    for (const QString& candidate : {identity.name, identity.executable}) {
        const QString trimmed = candidate.trimmed();
        if (LeftoverText::characterCount(trimmed) <= 3)
            continue;
        const QString prefix = LeftoverText::folded(trimmed) + QLatin1Char('-');
        // For the name "Photon", "photon-2024-05-01.ips" matches because a number follows
        // "photon-", while "photon-helper-2024.ips" does not and may be another program's report.
        // Names of three characters or fewer were skipped above.
        if (LeftoverText::hasPrefix(lower, prefix) && lower.size() > prefix.size()
            && QChar::isNumber(pointAt(lower, prefix.size())))
            return LeftoverMatch{identity.bundleID, LeftoverConfidence::medium};
    }
    return std::nullopt;
}

QSet<QString> otherApplicationIDs(const AppIdentity& identity, const QList<AppIdentity>& installed)
{
    // The application is usually among the installed ones, and its own identifiers would make
    // match reject its own folders. Taking them out also removes identifiers it shares with
    // another application.
    return knownIdentifiers(installed).subtract(knownIdentifiers({identity}));
}

std::optional<LeftoverMatch> match(const QString& fileName, const AppIdentity& identity,
                                   const QSet<QString>& others)
{
    const QString s = stem(fileName);
    if (s.isEmpty())
        return std::nullopt;
    // "com.vendor.editor.app" is that installed application's folder, though
    // its stem names com.vendor.editor.
    if (!others.isEmpty()) {
        // This runs before any positive step, so another application's claim outweighs even an
        // exact name match. The set must hold folded identifiers, as the lookup is done with
        // folded text.
        for (const QString& form : identifierForms(fileName)) {
            if (others.contains(LeftoverText::folded(form)))
                return std::nullopt;
        }
    }
    const QString folded = LeftoverText::folded(s);
    if (auto m = identifierSteps(folded, identity))
        return m;
    // An identifier that ends like a suffix ("com.vendor.app") loses it in
    // the stem; its own folders carry it whole.
    if (s != fileName) {
        if (auto m = identifierSteps(LeftoverText::folded(fileName), identity))
            return m;
    }
    // A name does not tell which identifier is meant, so the main one is reported, at medium
    // confidence.
    if (nameMatches(folded, identity.name) || nameMatches(folded, identity.executable))
        return LeftoverMatch{identity.bundleID, LeftoverConfidence::medium};
    // Gets the whole file name, because the report suffix it tests for may be gone from the stem.
    return diagnosticMatch(fileName, identity);
}

// Adds up the lengths of regular files with a stack of pending folders instead of recursion, so
// deep trees cannot exhaust the call stack. Links are neither followed nor counted, and a folder
// that cannot be opened adds nothing. These are file lengths, not allocated blocks.
double walkedBytes(const QString& folder, int limit)
{
    double sum = 0;
    int count = 0;
    std::vector<QByteArray> pending{QFile::encodeName(folder)};
    while (!pending.empty()) {
        const QByteArray current = pending.back();
        pending.pop_back();
        DIR* dir = ::opendir(current.constData());
        if (!dir)
            continue;
        const int fd = ::dirfd(dir);
        std::vector<QByteArray> children;
        while (struct dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // Every entry counts towards the limit, folders and links included. With a limit of 2
            // the third entry ends the walk, and the sum so far is returned as a partial answer
            // with no sign that it is incomplete.
            if (++count > limit) {
                ::closedir(dir);
                return sum;
            }
            struct stat st {};
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(st.st_mode))
                sum += double(st.st_size);
            else if (S_ISDIR(st.st_mode))
                children.push_back(current + '/' + entry->d_name);
        }
        ::closedir(dir);
        // Pushed in reverse so that the folder found first is popped first. The order matters when
        // the limit cuts the walk short, since it decides which folders were counted.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    return sum;
}

double byteCount(const QString& path, const BulkSizer& bulk)
{
    const std::optional<LeftoverFiles::Facts> facts = LeftoverFiles::facts(path);
    if (!facts || facts->isLink)
        return 0;
    if (facts->isDirectory) {
        // Tests whether there is an answer, not its value: a reported 0 is kept, while nullopt or
        // an empty sizer leads to the walk below.
        if (const std::optional<qint64> bytes = bulk ? bulk(path) : std::nullopt)
            return double(*bytes);
        return walkedBytes(path);
    }
    // The room the file takes, by the rule every screen counts with (a
    // sparse file counts what du counts).
    const std::optional<FileStorageTraits::CountedFile> file = FileStorageTraits::countedFile(QFile::encodeName(path));
    return file ? double(file->bytes) : 0.0;
}

std::optional<LibraryFolder> libraryFolder(const QString& path, const QString& home)
{
    const QString h = resolvedHome(home);
    const QString p = SystemJunkClassifier::normalize(path, h);
    for (const QString& root : libraryRootPaths(h)) {
        // The added slash keeps a sibling whose name merely begins like the root from passing, and
        // leaves out the root itself.
        if (!p.startsWith(root + QLatin1Char('/')))
            continue;
        const QString rel = p.mid(root.size() + 1);
        std::optional<LibraryFolder> best;
        for (const LibraryFolder& folder : libraryFolders()) {
            const bool holds = rel == folder.directory || rel.startsWith(folder.directory + QLatin1Char('/'));
            // The longest directory wins: if the table holds both A and A/B, the path A/B/x
            // belongs to A/B, whatever the order of the table.
            if (holds && (!best || folder.directory.size() > best->directory.size()))
                best = folder;
        }
        return best;
    }
    return std::nullopt;
}

// The parts of the path below the folder: an empty list for the folder itself, nullopt when the
// path lies outside it under every root. adopting depends on the difference only through
// isReviewDepth, which refuses the empty list.
std::optional<QStringList> relativeComponents(const QString& path, const LibraryFolder& folder, const QString& home)
{
    const QString h = resolvedHome(home);
    const QString p = SystemJunkClassifier::normalize(path, h);
    for (const QString& root : libraryRootPaths(h)) {
        const QString base = root + QLatin1Char('/') + folder.directory;
        if (p == base)
            return QStringList();
        if (p.startsWith(base + QLatin1Char('/')))
            return p.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    return std::nullopt;
}

// Accepts direct children of a folder, and in Preferences also the children of ByHost. The folder
// itself and anything deeper inside an item are refused, so part of a leftover cannot be adopted
// alone.
bool isReviewDepth(const QStringList& components, const LibraryFolder& folder)
{
    if (folder.directory == QLatin1String("Preferences"))
        return components.size() == 1
            || (components.size() == 2 && components.first() == QLatin1String("ByHost"));
    return components.size() == 1;
}

// Adds to items and seen, which the caller passes on from folder to folder so that a path reached
// twice is listed once.
void collect(const QString& folderPath, const LibraryFolder& folder, const AppIdentity& identity,
             const QSet<QString>& others, const QString& home, QList<LeftoverItem>& items, QSet<QString>& seen)
{
    const QString h = resolvedHome(home);
    for (const LeftoverFiles::Entry& entry : LeftoverFiles::list(folderPath)) {
        // A ByHost folder is replaced by its contents and so never becomes an item itself; its
        // entries are matched as if they lay directly in the folder.
        const QList<LeftoverFiles::Entry> candidates =
            entry.name == QLatin1String("ByHost") ? LeftoverFiles::list(entry.path)
                                                  : QList<LeftoverFiles::Entry>{entry};
        for (const LeftoverFiles::Entry& candidate : candidates) {
            // An entry whose type could not be read is not dropped here; it goes on to the
            // matching and to pathRefusal.
            if (candidate.isLink.value_or(false))
                continue;
            const std::optional<LeftoverMatch> m = match(candidate.name, identity, others);
            if (!m)
                continue;
            const QString n = SystemJunkClassifier::normalize(candidate.path, h);
            if (seen.contains(n))
                continue;
            // Recorded before the refusal test, so a refused path is not judged again when another
            // folder leads to it.
            seen.insert(n);
            if (pathRefusal(n, h, true))
                continue;
            items.append(folderItem(n, folder, *m));
        }
    }
}

QList<LeftoverItem> relatedItems(const AppIdentity& identity, const QString& home, bool includeApplication,
                                 const QList<AppIdentity>& installed)
{
    // Ends the search before any folder is listed. The path is compared with the slash included,
    // so "/Systematic/Foo.app" is not mistaken for something under /System.
    if (isAppleBundleID(identity.bundleID)
        || identity.path == QLatin1String("/System") || identity.path.startsWith(QLatin1String("/System/"))
        || identity.bundleID.isEmpty())
        return {};
    const QString h = resolvedHome(home);
    const QSet<QString> others = otherApplicationIDs(identity, installed);
    QList<LeftoverItem> items;
    QSet<QString> seen;

    if (includeApplication && !identity.path.isEmpty()) {
        const QString path = SystemJunkClassifier::normalize(identity.path, h);
        if (isRemovableAppBundle(path, h, true) && !pathRefusal(path, h, true))
            items.append(applicationItem(path, identity));
        // Also recorded when the bundle was refused; otherwise collect could bring it back as an
        // ordinary leftover.
        seen.insert(path);
    }
    for (const QString& root : libraryRootPaths(h)) {
        for (const LibraryFolder& folder : libraryFolders())
            collect(root + QLatin1Char('/') + folder.directory, folder, identity, others, h, items, seen);
    }
    // Largest first, and equal sizes by path, so the result does not depend on the order in which
    // the folders were searched.
    std::stable_sort(items.begin(), items.end(), [](const LeftoverItem& a, const LeftoverItem& b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return LeftoverText::scalarLess(a.path, b.path);
    });
    return items;
}

std::optional<LeftoverItem> adopting(const QString& path, const AppIdentity& identity, const QString& home,
                                     bool includeApplication, const QList<AppIdentity>& installed)
{
    const QString h = resolvedHome(home);
    const QString l = SystemJunkClassifier::normalize(path, h);
    // The bundle is handled first because it need not lie in a library folder and would fail the
    // tests below. A refusal here is final: the path is not tried again as a leftover.
    if (includeApplication && !identity.path.isEmpty() && l == SystemJunkClassifier::normalize(identity.path, h)) {
        if (pathRefusal(l, h, true))
            return std::nullopt;
        return applicationItem(l, identity);
    }
    // Only absolute paths name a place; relative text is nobody's leftover.
    if (!l.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (escapesThroughSymbolicLink(l, h, true))
        return std::nullopt;
    const std::optional<LibraryFolder> folder = libraryFolder(l, h);
    if (!folder)
        return std::nullopt;
    // The depth is measured from the folder libraryFolder chose, the most specific one, so a
    // direct child of A/B passes although it lies two levels below A.
    const std::optional<QStringList> components = relativeComponents(l, *folder, h);
    if (!components || !isReviewDepth(*components, *folder))
        return std::nullopt;
    // The last component alone is matched, as in collect, so a file in ByHost is judged by its own
    // name.
    const std::optional<LeftoverMatch> m = match(lastComponent(l), identity, otherApplicationIDs(identity, installed));
    if (!m)
        return std::nullopt;
    if (pathRefusal(l, h, true))
        return std::nullopt;
    return folderItem(l, *folder, *m);
}

} // namespace AppLeftovers
