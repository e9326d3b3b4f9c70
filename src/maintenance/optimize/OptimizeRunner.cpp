/*
 * Works out what each Optimize task would do by probing the home folder. inspect goes through the
 * catalogue, gets a status and a note for each task from finding, and turns them into ticks.
 * finding picks the probe for the key; the folder probes list entries through children and keep
 * those that match by name, age or failure to parse. No result is remembered between calls, so
 * each inspection reflects the disk at that moment.
 */
#include "maintenance/optimize/OptimizeRunner.h"

#include "maintenance/optimize/OptimizeProtection.h"
#include "platform/ConfigLines.h"
#include "platform/Graphemes.h"
#include "platform/RegularFile.h"
#include "system/probes/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace OptimizeRunner {

namespace {

using Status = OptimizeTask::Status;

// Thirty days, the age past which a saved state counts as old.
constexpr double kOldStateSeconds = 2'592'000;

// cleanPath works on the text alone: it collapses doubled slashes, so "/Users/a/" with "Library"
// gives "/Users/a/Library". It follows no links, and a ".." in `relative` would climb out of the
// home.
QString under(const QString& home, const QString& relative)
{
    return QDir::cleanPath(home + QLatin1Char('/') + relative);
}

// The plural only adds an "s", so the noun must allow that: 1 gives "1 saved state", 0 and 2 give
// "0 saved states" and "2 saved states".
QString counted(qsizetype n, const QString& noun)
{
    return QString::number(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

// lstat examines the link itself, where stat would report on its target. A path that cannot be
// examined answers false.
bool isSymbolicLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The text form of property lists ("{...}" or "(...)"), which the reader
// here cannot parse but the preference system accepts.
bool isOldTextForm(const QByteArray& bytes)
{
    // The first byte that is not white space decides, and nothing after it is checked. Empty or
    // blank content answers false and is left to the parser.
    for (const char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            continue;
        return c == '{' || c == '(';
    }
    return false;
}

// The preference domain a file name stands for: the name less ".plist", and
// less a host identifier (36 characters after the last full stop).
QString preferenceDomain(const QString& fileName)
{
    // The name must end in ".plist", which corruptPreferences checks before calling. A file named
    // just ".plist" gives an empty domain, which that caller skips.
    QString domain = fileName.chopped(int(qstrlen(".plist")));
    const qsizetype dot = domain.lastIndexOf(QLatin1Char('.'));
    // Only the length of the last part is tested: "com.example.app" ends in "app", 3 characters,
    // and stays whole, while a 36-character ending is cut together with its full stop.
    if (dot >= 0 && Graphemes::count(domain.mid(dot + 1)) == 36)
        domain.truncate(dot);
    return domain;
}

} // namespace

// ---- Inspection ----------------------------------------------------------

OptimizePlan inspect(const QString& home, const QDateTime& now)
{
    OptimizePlan plan;
    plan.tasks = OptimizePlan::catalog();
    const QSet<QString> excluded = whitelistKeys(home);
    for (OptimizeTask& task : plan.tasks) {
        // This task is never probed. Leaving the loop here also means that listing it in the
        // exclusions does not change its status.
        if (task.key == u"disk_verify") {
            task.status = Status::skipped;
            task.note = task.detail;
            task.isSelected = false;
            continue;
        }
        const Finding found = finding(task.key, home, now);
        task.status = found.status;
        task.note = found.note;
        // An excluded task has still been probed, so it keeps the note from finding and loses only
        // the status. This test comes before the opt-in one so that an excluded opt-in task also
        // shows as whitelisted.
        if (excluded.contains(task.key)) {
            task.status = Status::whitelisted;
            task.isSelected = false;
        } else if (task.optIn) {
            task.isSelected = false;
        } else {
            // Healthy, unavailable and unknown tasks start unticked, whatever the catalogue set.
            task.isSelected = task.status == Status::needsAttention;
        }
    }
    plan.transcript.clear();
    plan.didScan = true;
    plan.isDryRun = true;
    return plan;
}

// Keys are compared as plain text, so a catalogue key without a branch here ends up as "Not
// offered." The two opt-in branches answer unknown without probing anything.
Finding finding(const QString& key, const QString& home, const QDateTime& now)
{
    if (key == u"cache_refresh") {
        const QStringList caches = cachePaths(home);
        // One existing folder is enough. exists follows links, so a link to a missing target
        // counts as absent.
        const bool any = std::any_of(caches.cbegin(), caches.cend(),
                                     [](const QString& path) { return QFileInfo::exists(path); });
        return any ? Finding{Status::needsAttention, QStringLiteral("Quick Look and icon caches can move to the Trash.")}
                   : Finding{Status::healthy, QStringLiteral("No Quick Look or icon caches to move to the Trash.")};
    }
    if (key == u"saved_state_cleanup") {
        const qsizetype n = oldSavedStates(home, now).size();
        // The no-break space keeps "30" and "days" on one line, as in "3 saved states older than
        // 30 days."
        return n > 0 ? Finding{Status::needsAttention, counted(n, QStringLiteral("saved state")) + QStringLiteral(" older than 30\u00a0days.")}
                     : Finding{Status::healthy, QStringLiteral("No saved states older than 30\u00a0days.")};
    }
    if (key == u"fix_broken_configs") {
        // With an empty set no application counts as running, so this number can be higher than
        // that of a call that passes the running bundle IDs.
        const qsizetype n = corruptPreferences(home, {}).size();
        return n > 0 ? Finding{Status::needsAttention, counted(n, QStringLiteral("corrupt preference file")) + QLatin1Char('.')}
                     : Finding{Status::healthy, QStringLiteral("No corrupt third-party preference files.")};
    }
    if (key == u"network_optimization")
        return {Status::unknown, QStringLiteral("Opt in to flush DNS. This asks for an admin password.")};
    if (key == u"sqlite_vacuum") {
        // The mere presence of a database means work to do; none is opened to see whether
        // compacting would gain anything.
        return databasePaths(home).isEmpty()
            ? Finding{Status::unavailable, QStringLiteral("No Mail, Safari, or Messages databases.")}
            : Finding{Status::needsAttention, QStringLiteral("Databases can be compacted. A running app is skipped.")};
    }
    if (key == u"prevent_network_dsstore")
        return {Status::unknown, QStringLiteral("Opt in to change a Finder preference. This does not delete files.")};
    if (key == u"shared_file_list_repair") {
        const qsizetype n = corruptSharedLists(home).size();
        return n > 0 ? Finding{Status::needsAttention, counted(n, QStringLiteral("corrupt shared file list")) + QLatin1Char('.')}
                     : Finding{Status::healthy, QStringLiteral("No corrupt shared file lists.")};
    }
    if (key == u"launch_agents_cleanup") {
        const QStringList missing = missingLaunchAgents(home);
        // The note names the agents' files instead of counting them, in the order children lists
        // them.
        return missing.isEmpty() ? Finding{Status::healthy, QStringLiteral("Every Launch Agent program is still there.")}
                                 : Finding{Status::needsAttention, missing.join(QStringLiteral(", "))};
    }
    return {Status::unavailable, QStringLiteral("Not offered.")};
}

QString whitelistPath(const QString& home)
{
    return under(home, QStringLiteral(".config/zive/whitelist_optimize"));
}

QSet<QString> whitelistKeys(const QString& home)
{
    const std::optional<QStringList> keys = ConfigLines::read(whitelistPath(home));
    return keys ? QSet<QString>(keys->cbegin(), keys->cend()) : QSet<QString>();
}

// ---- Probes --------------------------------------------------------------

QStringList children(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    // System brings in pipes, sockets and dangling links, which QDir otherwise leaves out, so
    // callers must expect more than files and folders. Sorting by name keeps the order of results
    // and notes stable.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name))
        paths.append(under(folder, name));
    return paths;
}

QStringList cachePaths(const QString& home)
{
    return {under(home, QStringLiteral("Library/Caches/com.apple.QuickLook.thumbnailcache")),
            under(home, QStringLiteral("Library/Caches/com.apple.iconservices")),
            under(home, QStringLiteral("Library/Caches/com.apple.iconservices.store"))};
}

double age(const QString& path, const QDateTime& now)
{
    struct stat st {};
    // A failed lookup gives 0, which can never exceed the age limit, so an item that cannot be
    // examined is not called old. A modification date in the future gives a negative age with the
    // same effect.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    return double(now.toMSecsSinceEpoch()) / 1000.0 - modified;
}

QStringList oldSavedStates(const QString& home, const QDateTime& now)
{
    QStringList old;
    for (const QString& path : children(under(home, QStringLiteral("Library/Saved Application State")))) {
        // The comparison is strict: an item exactly 2,592,000 seconds old (30 × 86,400) is still
        // kept off the list.
        if (path.endsWith(QLatin1String(".savedState")) && age(path, now) > kOldStateSeconds)
            old.append(path);
    }
    return old;
}

bool isPropertyList(const QString& path)
{
    // Callers report false as corruption, so every case that cannot be judged answers true. A link
    // is one of them: its target is not read.
    if (isSymbolicLink(path))
        return true;
    // Only a readable regular file within the reader's cap can be judged; a
    // pipe is never opened for reading, so it cannot stall the inspection.
    const auto bytes = RegularFile::read(path, PropertyList::kFileLimit);
    if (!bytes)
        return true;
    // This must come before parsing, since the parser would reject the text form and a file the
    // system accepts would be reported as corrupt.
    if (isOldTextForm(*bytes))
        return true;
    return PropertyList::parse(*bytes).isValid();
}

QStringList corruptPreferences(const QString& home, const QSet<QString>& runningBundleIDs)
{
    const QString preferences = under(home, QStringLiteral("Library/Preferences"));
    QStringList corrupt;
    // ByHost is listed separately because children does not descend. The ByHost folder itself also
    // appears in the first list, but fails the suffix test below.
    for (const QString& path : children(preferences) + children(under(preferences, QStringLiteral("ByHost")))) {
        if (!path.endsWith(QLatin1String(".plist")))
            continue;
        const QString domain = preferenceDomain(QFileInfo(path).fileName());
        // The closing full stop in the prefix matters: "com.apple.finder" is skipped,
        // "com.appleseed.tool" is examined. Running applications are matched on the exact domain,
        // so "com.example.app" does not cover "com.example.app.helper".
        if (domain.isEmpty() || domain.startsWith(QLatin1String("com.apple.")) || runningBundleIDs.contains(domain))
            continue;
        // The guard stands first so that a blocked path is never read.
        if (OptimizeProtection::blocks(path, home) || isPropertyList(path))
            continue;
        corrupt.append(path);
    }
    return corrupt;
}

QList<NamedDatabase> namedDatabases(const QString& home)
{
    static const QList<NamedDatabase> candidates{
        {QStringLiteral("Library/Mail/V10/MailData/Envelope Index"), QStringLiteral("com.apple.mail"), QStringLiteral("Mail")},
        {QStringLiteral("Library/Mail/V9/MailData/Envelope Index"), QStringLiteral("com.apple.mail"), QStringLiteral("Mail")},
        {QStringLiteral("Library/Messages/chat.db"), QStringLiteral("com.apple.MobileSMS"), QStringLiteral("Messages")},
        {QStringLiteral("Library/Safari/History.db"), QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
        {QStringLiteral("Library/Safari/TopSites.db"), QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
    };
    QList<NamedDatabase> present;
    // Each candidate is copied because its relative path is replaced by a full one; the shared
    // table has to stay relative, as `home` can differ between calls.
    for (NamedDatabase database : candidates) {
        database.path = under(home, database.path);
        if (!QFileInfo::exists(database.path))
            continue;
        // The identity is taken at listing time so that a later step can tell whether another file
        // has since taken the same path.
        database.listed = FileIdentities::atPath(QFile::encodeName(database.path));
        present.append(database);
    }
    return present;
}

QStringList databasePaths(const QString& home)
{
    QStringList paths;
    for (const NamedDatabase& database : namedDatabases(home))
        paths.append(database.path);
    return paths;
}

QStringList corruptSharedLists(const QString& home)
{
    QStringList corrupt;
    for (const QString& path : children(under(home, QStringLiteral("Library/Application Support/com.apple.sharedfilelist")))) {
        // A substring test on the lower-cased name accepts numbered endings too, such as ".sfl2"
        // or ".SFL3".
        if (!QFileInfo(path).fileName().toLower().contains(QLatin1String(".sfl")))
            continue;
        if (!OptimizeProtection::blocks(path, home) && !isPropertyList(path))
            corrupt.append(path);
    }
    return corrupt;
}

std::optional<QString> launchProgram(const QString& plistPath)
{
    const QVariant value = PropertyList::readFile(plistPath);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap agent = value.toMap();
    const QVariant program = agent.value(QStringLiteral("Program"));
    // Program wins over ProgramArguments. A missing, empty or non-text Program falls through to
    // the arguments.
    if (program.typeId() == QMetaType::QString && !program.toString().isEmpty())
        return program.toString();
    const QVariant arguments = agent.value(QStringLiteral("ProgramArguments"));
    if (arguments.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = arguments.toList();
    if (list.isEmpty())
        return std::nullopt;
    // One argument that is not text rejects the whole list, although only the first is used.
    for (const QVariant& argument : list) {
        if (argument.typeId() != QMetaType::QString)
            return std::nullopt;
    }
    const QString first = list.first().toString();
    // A bare name such as "bash" gives nothing, because an existence check would look for it in
    // the current folder. A list starting with "/usr/bin/open" gives that path.
    return first.startsWith(QLatin1Char('/')) ? std::optional<QString>(first) : std::nullopt;
}

QStringList missingLaunchAgents(const QString& home)
{
    QStringList missing;
    for (const QString& path : children(under(home, QStringLiteral("Library/LaunchAgents")))) {
        if (!path.endsWith(QLatin1String(".plist")))
            continue;
        // The guard comes first, so nothing outside the home is even read.
        if (OptimizeProtection::blocks(path, home))
            continue;
        const std::optional<QString> program = launchProgram(path);
        // An agent whose program cannot be determined is passed over, not reported as missing.
        if (!program)
            continue;
        if (!QFileInfo::exists(*program))
            missing.append(QFileInfo(path).fileName());
    }
    return missing;
}

} // namespace OptimizeRunner
