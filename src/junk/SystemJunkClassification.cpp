/*
 * Builds the plan in two phases. assemble first flattens the engine's lines and the extra
 * candidates into one ordered list and judges each entry in parallel: path checks, then classify,
 * then protection and the initial tick. A single-threaded pass afterwards drops repeats, groups
 * items by category and sorts them. The parallel step only reads the normalised home, rules and
 * running-app lists prepared before it, so these must be complete before it starts. classify does
 * not repeat the protected-root and deletable-place checks; assemble has to make them first.
 */
#include "junk/SystemJunkClassification.h"

#include "junk/DeviceBackupInfo.h"
#include "system/files/DirectorySize.h"
#include "junk/JunkWhitelist.h"
#include "junk/rules/SystemJunkPaths.h"
#include "system/probes/DownloadSource.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <climits>
#include <tuple>
#include <utility>
#include <vector>

namespace SystemJunkClassifier {

namespace {

using Item = SystemJunkPlan::Item;

// Without a slash lastIndexOf gives -1, so the whole text comes back; a path ending in a slash
// gives an empty name.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Only the text after the last dot counts, in any letter case: "Setup.DMG" matches through "dmg",
// while "tool.pkg.zip" is judged by "zip" and does not.
bool hasInstallerExtension(const QString& path)
{
    const QString last = lastComponent(path);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = last.mid(dot + 1).toLower();
    static const std::array<QLatin1String, 5> installers = {
        QLatin1String("dmg"), QLatin1String("pkg"), QLatin1String("iso"),
        QLatin1String("xip"), QLatin1String("mpkg"),
    };
    return std::find(installers.begin(), installers.end(), extension) != installers.end();
}

bool isLocalization(const QString& path, const QString& section)
{
    // The first test catches a language folder itself, the second anything below one, such as
    // "/a/en.lproj/x.strings". The section tests rely on the caller having lower-cased the title.
    const QString lower = path.toLower();
    return lastComponent(lower).endsWith(QLatin1String(".lproj")) || lower.contains(QLatin1String(".lproj/"))
        || sectionMentions(section, QStringLiteral("localization"))
        || sectionMentions(section, QStringLiteral("language"));
}

// The path-dependent rows of the classification, from the installer
// extension on; gives the category and safety.
std::pair<JunkCategory, JunkSafety> classifyByPath(const SystemJunkCandidate& candidate, const ComparablePath& at,
                                                  const QString& section)
{
    const QString& path = at.normalized();
    const QString& home = at.home().given();
    const bool insideHome = SystemJunkPaths::isInside(path, home);
    const JunkCategory caches = insideHome ? JunkCategory::userCaches : JunkCategory::systemCaches;
    const JunkCategory logs = insideHome ? JunkCategory::userLogs : JunkCategory::systemLogs;
    // The first matching row wins, so the order is part of the rules.
    // "/home/ann/Library/Caches/x/setup.dmg" stops here as an installer under review and is not
    // ticked by default; placed after the cache row it could become a safe, ticked cache.
    if (hasInstallerExtension(path))
        return {JunkCategory::installers, JunkSafety::review};
    if (isDeviceBackup(path, section))
        return {JunkCategory::deviceBackups, JunkSafety::review};
    if (isTrash(at))
        return {JunkCategory::trash, JunkSafety::safe};
    if (isAppSpecificCache(path))
        return {JunkCategory::appCaches, JunkSafety::safe};
    if (isCache(path, home, section))
        return {caches, JunkSafety::safe};
    if (isLog(path, home, section))
        return {logs, JunkSafety::safe};
    // An artifact reaches this row only when the path matched no cache or log row, so its source
    // does not override those.
    if (candidate.source == SystemJunkSource::artifact || isDeveloper(path, section))
        return {JunkCategory::developer, JunkSafety::safe};
    // The title alone decides only after the developer row, so a developer artifact listed under a
    // title that mentions logs stays in the developer category.
    if (sectionMentions(section, QStringLiteral("log")))
        return {logs, JunkSafety::safe};
    if (looksLikeAppData(path))
        return {JunkCategory::appCaches, JunkSafety::safe};
    // Whatever matched nothing is a safe cache and therefore ticked by default. A new kind that
    // needs the user's decision must get its row above this one.
    return {caches, JunkSafety::safe};
}

// The engine's preview lines as candidates, section by section, then the
// program's own. The engine's own tick is not carried over.
std::vector<SystemJunkCandidate> candidatesOf(const CleanPlan& clean, const QList<SystemJunkCandidate>& extras)
{
    // Engine lines go in before the extras, and this order later decides which of two candidates
    // for one path survives.
    std::vector<SystemJunkCandidate> candidates;
    qsizetype lines = 0;
    for (const CleanPlan::Category& category : clean.categories)
        lines += category.items.size();
    candidates.reserve(std::size_t(lines + extras.size()));
    for (const CleanPlan::Category& category : clean.categories) {
        for (const CleanPlan::Item& line : category.items) {
            SystemJunkCandidate candidate;
            candidate.path = line.path;
            candidate.bytes = line.bytes;
            candidate.sizeKnown = line.sizeKnown;
            // Narrows the 64-bit count without wrapping: 3,000,000,000 becomes 2,147,483,647
            // instead of a negative number.
            candidate.count = int(std::clamp<qint64>(line.count, INT_MIN, INT_MAX));
            candidate.countsInTotal = line.countsInTotal;
            candidate.sectionName = category.name;
            candidate.source = SystemJunkSource::engine;
            candidates.push_back(std::move(candidate));
        }
    }
    candidates.insert(candidates.end(), extras.cbegin(), extras.cend());
    return candidates;
}

// A host already known is returned without touching the disk; otherwise the file's download
// attribute is read, and a file without one has no host.
std::optional<QString> installerHost(const SystemJunkCandidate& candidate, const QString& path)
{
    if (candidate.sourceHost)
        return candidate.sourceHost;
    if (const std::optional<QByteArray> data = DownloadSource::attributeData(path))
        return DownloadSource::host(*data);
    return std::nullopt;
}

} // namespace

// Decides in falling priority: Trash, a runtime with an identifier, the installer source, then the
// path rows. The early returns keep later rules from changing the first two.
Classification classify(const SystemJunkCandidate& candidate, const ComparablePath& at, const QString& section,
                        const QHash<QString, QString>& runningNames)
{
    const QString& path = at.normalized();
    Classification result;
    const bool isRuntime = candidate.source == SystemJunkSource::simulator;
    // Whatever lies in a Trash is the Trash row's alone: listed, never
    // ticked, never part of a clean (an installer or a backup in the Trash
    // included).
    const bool inTrash = path.startsWith(QLatin1Char('/')) && isInsideTrash(at);
    if (inTrash) {
        result.category = JunkCategory::trash;
        // Safe here does not lead to a tick: assemble tests for the Trash separately when it sets
        // isSelected.
        result.safety = JunkSafety::safe;
        result.owningApp = owningApp(path, result.category, runningNames);
        result.removal = candidate.source == SystemJunkSource::engine ? JunkRemoval::engine() : JunkRemoval::trash();
        return result;
    }
    // Returns before any path rule, so a runtime whose path is only a placeholder is still
    // classified by its identifier.
    if (isRuntime && candidate.simulatorIdentifier && !candidate.simulatorIdentifier->isEmpty()) {
        result.category = JunkCategory::developer;
        result.safety = JunkSafety::risky;
        result.owningApp = QStringLiteral("Simulator");
        result.removal = JunkRemoval::simulator(*candidate.simulatorIdentifier);
        return result;
    }

    // The scanner's word is enough here; the file's extension is not checked.
    if (candidate.source == SystemJunkSource::installer) {
        result.category = JunkCategory::installers;
        result.safety = JunkSafety::review;
    } else {
        std::tie(result.category, result.safety) = classifyByPath(candidate, at, section);
    }
    // Needs the category settled above, since owningApp takes it as input.
    result.owningApp = owningApp(path, result.category, runningNames);

    if (isRuntime && candidate.simulatorIdentifier) {
        // A runtime the simulator tool named with an empty identifier still
        // goes through the tool, and is never offered as safe.
        result.removal = JunkRemoval::simulator(*candidate.simulatorIdentifier);
        // Replaces the safety the path rows gave, which could be safe and would tick the runtime;
        // the category they gave stays.
        result.safety = JunkSafety::risky;
    } else if (candidate.source == SystemJunkSource::engine) {
        result.removal = JunkRemoval::engine();
    } else {
        result.removal = JunkRemoval::trash();
    }
    return result;
}

SystemJunkPlan assemble(const CleanPlan& clean, const QList<SystemJunkCandidate>& extras,
                        const QStringList& whitelist, const QStringList& runningBundleIDs,
                        const QStringList& runningAppPaths, const QHash<QString, QString>& runningNames,
                        const QString& home, const std::optional<QDateTime>& generatedAt,
                        const QString& transcript, bool fullDiskAccess, const QTimeZone& timeZone)
{
    // Home is normalised against itself first, because the skip rules and running-app paths below
    // are normalised against the result and must compare with candidate paths in the same form.
    const QString h = normalize(home, home);
    // Every candidate is compared against this one home, on this host.
    const ComparableHome comparableHome(h);

    QStringList rules;
    for (const QString& entry : whitelist) {
        const QString rule = normalize(entry, h);
        // An entry that normalises to nothing is left out, so that no empty rule reaches the
        // whitelist match.
        if (!rule.isEmpty())
            rules.append(rule);
    }
    QStringList runningIDs;
    for (const QString& id : runningBundleIDs)
        runningIDs.append(id.toLower());
    QStringList runningPaths;
    for (const QString& appPath : runningAppPaths)
        runningPaths.append(normalize(appPath, h));

    // Each candidate is judged on its own, in parallel; only the repeats
    // depend on order, so they are settled afterwards, in order. A dropped
    // candidate never marks its path as seen, so judging repeats first and
    // dropping them later lists exactly the same items.
    const std::vector<SystemJunkCandidate> candidates = candidatesOf(clean, extras);
    // The results must stand in the order of the candidates, because the loop over them keeps the
    // first one for each path. The lambda captures by reference and changes nothing outside
    // itself, which lets several threads run it at once.
    std::vector<std::optional<Item>> judged =
        DirectorySize::concurrentMap(candidates, [&](const SystemJunkCandidate& candidate) -> std::optional<Item> {
            const ComparablePath at(candidate.path, comparableHome);
            const QString& n = at.normalized();
            const bool isRuntime = candidate.source == SystemJunkSource::simulator;
            // Relative paths are dropped, except for a runtime's placeholder; an empty path is
            // dropped for runtimes too.
            if (n.isEmpty() || (!n.startsWith(QLatin1Char('/')) && !isRuntime))
                return std::nullopt;
            const bool inTrash = isInsideTrash(at);
            // Items in the Trash skip both location checks and are still listed; the inTrash test
            // in isSelected keeps them unticked.
            if (!inTrash) {
                // The blocked trees and exact nodes, with what this host adds.
                if (isProtectedRoot(at))
                    return std::nullopt;
                // Runtimes are exempt from this check only; the protected-root check above applies
                // to them as well.
                if (!isRuntime && !isDeletableLocation(at))
                    return std::nullopt;
            }
            const QString section = candidate.sectionName ? candidate.sectionName->toLower() : QString();
            if (isLocalization(n, section))
                return std::nullopt;

            const Classification kind = classify(candidate, at, section, runningNames);
            std::optional<Item::Protection> protection;
            // The whitelist is asked first, so an item that also belongs to a running application
            // reports the whitelist as its protection.
            if (JunkWhitelist::matches(n, rules))
                protection = Item::Protection::whitelist;
            else if (belongsToRunningApp(n, runningIDs, runningPaths))
                protection = Item::Protection::runningApp;
            // An override works both ways: true asks for a tick on an item under review, false
            // withholds it from a safe one. Without an override only safe items are wanted.
            const bool wanted = candidate.selectionOverride.value_or(kind.safety == JunkSafety::safe);

            Item item;
            item.path = n;
            item.category = kind.category;
            item.bytes = candidate.bytes;
            item.sizeKnown = candidate.sizeKnown;
            // An item stands for at least one file: a count of 0 or below becomes 1.
            item.count = std::max(candidate.count, 1);
            item.lastUsed = candidate.lastUsed;
            item.safety = kind.safety;
            item.owningApp = kind.owningApp;
            // Protection, the Trash and countsInTotal each veto the tick, even when
            // selectionOverride is true.
            item.isSelected = !protection && !inTrash && candidate.countsInTotal && wanted;
            item.protection = protection;
            item.removal = kind.removal;
            item.name = candidate.name;
            item.countsInTotal = candidate.countsInTotal;
            // Tests the final category, so an installer lying in the Trash is filed as trash and
            // its download attribute is not read.
            if (kind.category == JunkCategory::installers)
                item.sourceHost = installerHost(candidate, n);
            return item;
        });

    // Indexed by the category's numeric value, so the enum values must stay below the size of
    // kAllJunkCategories.
    std::array<QList<Item>, kAllJunkCategories.size()> lists;
    QSet<QString> seen;
    seen.reserve(qsizetype(judged.size()));
    for (std::optional<Item>& item : judged) {
        if (!item || seen.contains(item->path))
            continue;
        // The path is recorded before the next line moves the item away and may leave its path
        // empty.
        seen.insert(item->path);
        lists[std::size_t(item->category)].append(std::move(*item));
    }

    SystemJunkPlan plan;
    // A transcript or time passed in wins over the engine's; an empty transcript counts as not
    // given.
    plan.transcript = transcript.isEmpty() ? clean.transcript : transcript;
    plan.generatedAt = generatedAt ? generatedAt : clean.generatedAt;
    plan.home = h;
    plan.didScan = true;
    // Categories appear in the order of kAllJunkCategories, and empty ones are left out of the
    // plan.
    for (JunkCategory kind : kAllJunkCategories) {
        QList<Item>& items = lists[std::size_t(kind)];
        if (items.isEmpty())
            continue;
        // Stable, so items of equal size keep their arrival order: with sizes 5, 9, 5 the 9 comes
        // first and the two 5s stay as they were, engine lines ahead of extras.
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.bytes > b.bytes; });
        if (kind == JunkCategory::deviceBackups)
            items = DeviceBackupInfo::labels(items, fullDiskAccess, timeZone);
        plan.categories.append(SystemJunkPlan::Category{kind, std::move(items)});
    }
    return plan;
}

} // namespace SystemJunkClassifier
