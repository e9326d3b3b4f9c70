// The store's readers and rules that keep no state: the agent files, one
// gathering, the cache keys, the load state, the command runs and the
// crontab row.
#include "startup/StartupStore.h"

#include "platform/RegularFile.h"
#include "startup/StartupCron.h"
#include "startup/rules/StartupActions.h"
#include "startup/rules/StartupRules.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

namespace {

using namespace StartupItems;

// A launchd property list is small; anything larger is not one.
constexpr qint64 kAgentReadLimit = 8 * 1024 * 1024;

// A fixture home (or the doubles of fixture mode) stands in for the machine:
// its own folders hold the machine-wide agents.
bool fixtureLayout()
{
    // A fixture home settles the answer by itself, so the runtime lock is taken only without one.
    // It is then held until the doubles have been asked for.
    if (LarkspanRuntime::fixtureHome())
        return true;
    QMutexLocker locker(&LarkspanRuntime::lock());
    return LarkspanRuntime::prepareDoublesLocked();
}

// Seconds since 1970 of the file's modification, the shortest fixed-point
// text that reads back as the same double; 0 when it cannot be read.
QString stamp(const QString& path)
{
    SpaceMapProtection::noteRead(path);
    struct stat st {};
    // Stays 0 when stat fails, so a missing file gets the text "0" and its key changes once the
    // file appears. stat follows links, so a linked file is stamped with its target's time.
    double seconds = 0;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        seconds = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    char buffer[64];
    // to_chars writes no closing null, so the length comes from result.ptr. A time of 1700000000 s
    // and 500000000 ns reads "1700000000.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Labels launchctl may be asked to print: 1 to 255 ASCII letters, digits,
// ".", "_" or "-" (the system's own labels included).
bool printableLabel(const QString& label)
{
    if (label.isEmpty() || label.size() > 255)
        return false;
    for (const QChar c : label) {
        // Compared by code unit rather than with QChar's letter tests, which would also accept
        // letters outside ASCII such as "é". A slash or a space refuses the whole label.
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                        || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

// The run that takes back one that changed launchd: enable for disable and
// the other way round, same target; none for anything else.
std::optional<QStringList> opposite(const QStringList& arguments)
{
    // Just a verb and its target can be turned round: {"disable", target} gives {"enable",
    // target}. A run with more or fewer arguments has no opposite here.
    if (arguments.size() != 2)
        return std::nullopt;
    if (arguments.first() == QLatin1String("disable"))
        return QStringList{QStringLiteral("enable"), arguments.at(1)};
    if (arguments.first() == QLatin1String("enable"))
        return QStringList{QStringLiteral("disable"), arguments.at(1)};
    return std::nullopt;
}

// Decides for perform whether a run counts as done; what counts as success depends on the verb. An
// empty argument list yields an empty verb and falls through to the plain test for status 0.
bool accepted(const QStringList& arguments, const StartupStore::CommandResult& result)
{
    const QString first = arguments.value(0);
    if (first == QLatin1String("bootout"))
        return Rules::bootoutCanContinue(result.status, result.error);
    if (first == QLatin1String("bootstrap"))
        return result.status == 0 || result.status == 37;
    return result.status == 0;
}

} // namespace

// These texts are also what onlyFromString matches against, so changing one changes which text is
// read back. The switch has no default; the empty string after it is for a value that has no case.
QString StartupStore::toString(Only only)
{
    switch (only) {
    case Only::all: return QStringLiteral("All");
    case Only::running: return QStringLiteral("Running");
    case Only::broken: return QStringLiteral("Broken");
    case Only::flagged: return QStringLiteral("Flagged");
    case Only::orphaned: return QStringLiteral("Orphaned");
    case Only::disabled: return QStringLiteral("Disabled by Larkspan");
    case Only::unknown: return QStringLiteral("Unknown owner");
    }
    return QString();
}

const QList<StartupStore::Only>& StartupStore::allOnly()
{
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid. A new Only value must be added here as well as in toString, or onlyFromString will
    // not find it.
    static const QList<Only> all{Only::all,      Only::running,  Only::broken, Only::flagged,
                                 Only::orphaned, Only::disabled, Only::unknown};
    return all;
}

std::optional<StartupStore::Only> StartupStore::onlyFromString(const QString& text)
{
    // The match is exact and case-sensitive: "Running" is found, "running" gives nullopt.
    for (const Only only : allOnly()) {
        if (toString(only) == text)
            return only;
    }
    return std::nullopt;
}

// The order of the folders is the order in which readAgents lists the agents. In a fixture layout
// all three folders lie under home and includeApple has no effect.
QStringList StartupStore::agentFolders(const QString& home, bool includeApple)
{
    // Drops a trailing slash, so that "/Users/a/" and "/Users/a" give the same agent paths. Those
    // paths serve as keys in the snapshot's approval set and in the load state, where spelling
    // matters.
    const QString base = QDir::cleanPath(home);
    if (fixtureLayout())
        return {base + QStringLiteral("/Library/LaunchAgents"), base + QStringLiteral("/Library/LaunchDaemons"),
                base + QStringLiteral("/shared/LaunchAgents")};
    QStringList folders{base + QStringLiteral("/Library/LaunchAgents"), QStringLiteral("/Library/LaunchAgents"),
                        QStringLiteral("/Library/LaunchDaemons")};
    if (includeApple)
        folders << QStringLiteral("/System/Library/LaunchAgents") << QStringLiteral("/System/Library/LaunchDaemons");
    return folders;
}

QStringList StartupStore::watchedFolders(const QString& home)
{
    // A fixture layout returns all its agent folders; otherwise the result is the one folder
    // inside home, without the machine-wide ones.
    if (fixtureLayout())
        return agentFolders(home, false);
    return {QDir::cleanPath(home) + QStringLiteral("/Library/LaunchAgents")};
}

QList<StartupStore::AgentFile> StartupStore::readAgents(const QString& home, bool includeApple)
{
    QList<AgentFile> agents;
    for (const QString& folder : agentFolders(home, includeApple)) {
        // Listing order, hidden names too; a name that is not UTF-8 cannot
        // be named to launchctl and is left out with the unreadable ones.
        const QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
        for (const QString& name : names) {
            if (!name.endsWith(QLatin1String(".plist")) || name.contains(QChar::ReplacementCharacter))
                continue;
            const QString path = folder + QLatin1Char('/') + name;
            // Read through a link (agents kept elsewhere and linked in) to a
            // regular file only: a dangling link or one to a folder is left
            // out, a pipe never waited on. Whether it was a link is told by
            // the same open that read it.
            bool linked = false;
            auto bytes = RegularFile::read(path, kAgentReadLimit);
            // The first read refuses a link and reports it as ELOOP. Other failures, such as a
            // folder named like a property list, are not tried a second time.
            if (!bytes && bytes.error().kind == RegularFile::ReadError::Kind::notRegular
                && bytes.error().code == ELOOP) {
                linked = true;
                bytes = RegularFile::readFollowingLinks(path, kAgentReadLimit);
            }
            // A file that cannot be read or exceeds the limit is skipped without an error, so the
            // result can be shorter than the folder listing.
            if (bytes)
                agents.append({path, *std::move(bytes), linked});
        }
    }
    return agents;
}

// Collects everything in one pass, in an order that matters: agents and apps come first because
// the owner and team lookups use them, and readFacts comes last because it reuses the parsed
// files. The parsed list runs parallel to agents, entry for entry.
StartupStore::Snapshot StartupStore::gather(const Sources& sources)
{
    Snapshot snapshot;
    snapshot.agents = sources.files();
    snapshot.apps = sources.apps();
    snapshot.signatures = sources.signatures;

    // Looks in the signature cache before asking the source. An empty string there records "no
    // team", so a file without one is not asked about again while its key stays the same. New
    // answers go into snapshot.signatures, which starts as a copy of the ones passed in.
    const auto team = [&](const QString& path) -> std::optional<QString> {
        const QString key = signatureKey(path);
        const auto known = snapshot.signatures.constFind(key);
        if (known != snapshot.signatures.constEnd())
            return known->isEmpty() ? std::nullopt : std::optional<QString>(*known);
        const std::optional<QString> found = sources.team(path);
        snapshot.signatures.insert(key, found.value_or(QString()));
        return found && !found->isEmpty() ? found : std::nullopt;
    };
    // Lets Rules::owner work from the parsed file and the app list alone, so naming an owner here
    // causes no signature lookup.
    const Rules::TeamLookup noTeam = [](const QString&) { return std::optional<QString>(); };

    QSet<QString> wanted;
    for (const AgentFile& agent : std::as_const(snapshot.agents)) {
        // The reference points into the growing list and is good only until the next append, so it
        // must not be kept beyond this turn of the loop.
        const Parsed& parsed = snapshot.parsed.emplace_back(Rules::parse(agent.contents, agent.path));
        const Kind kind = Rules::kind(agent.path, sources.home, parsed.label);
        const Rules::Owner owner = Rules::owner(parsed, snapshot.apps, noTeam);
        if (kind == Kind::userAgent) {
            const bool installed = owner.bundleID
                                   && std::any_of(snapshot.apps.cbegin(), snapshot.apps.cend(),
                                                  [&](const App& app) { return app.bundleID == *owner.bundleID; });
            // With the owning app installed, that app's team is looked up after the loop and the
            // program's own is not.
            if (installed) {
                wanted.insert(*owner.bundleID);
                continue;
            }
            // A user agent whose owner is unknown or not installed is looked up by its program, if
            // it names one.
            if (!parsed.program)
                continue;
        } else if (!parsed.program || !parsed.bundles.isEmpty() || Rules::enclosingApp(*parsed.program)) {
            continue;
        }
        // Only a team that was found is stored; a program missing from teams either had none or
        // was not looked up.
        if (const std::optional<QString> found = team(*parsed.program))
            snapshot.teams.insert(*parsed.program, *found);
    }
    // Runs after the agents because wanted is complete only then. An app that already has a team,
    // or that no user agent belongs to, is left as it is.
    for (App& app : snapshot.apps) {
        if ((!app.teamID || app.teamID->isEmpty()) && wanted.contains(app.bundleID))
            app.teamID = team(app.path);
    }
    snapshot.managed = sources.enrolled();
    snapshot.extensions = sources.extensionList();
    for (const AgentFile& agent : std::as_const(snapshot.agents)) {
        if (sources.requiresApproval(agent.path))
            snapshot.approval.insert(agent.path);
    }
    snapshot.cron = sources.cronText();
    snapshot.facts = readFacts(snapshot.agents, snapshot.parsed, sources.exists);
    return snapshot;
}

StartupStore::DiskFacts StartupStore::readFacts(const QList<AgentFile>& agents, const QList<Parsed>& parsed,
                                                const std::function<bool(const QString& path)>& exists)
{
    DiskFacts facts;
    // Asks about each path once, however many agents share it. Without an exists function the map
    // stays empty, which means "not asked" and not "missing".
    const auto look = [&](const QString& path) {
        if (exists && !facts.exists.contains(path))
            facts.exists.insert(path, exists(path));
    };
    // Entries are paired by index, so parsed must be in the order of agents. Where it is shorter,
    // the file is parsed here instead.
    for (qsizetype i = 0; i < agents.size(); ++i) {
        const Parsed reading =
            i < parsed.size() ? parsed.at(i) : Rules::parse(agents.at(i).contents, agents.at(i).path);
        if (!reading.program)
            continue;
        // What the orphan and broken tests ask.
        if (const std::optional<QString> bundle = Rules::enclosingApp(*reading.program))
            look(*bundle);
        // Only an absolute path names one definite file; a bare program name is not looked up.
        if (reading.program->startsWith(QLatin1Char('/')))
            look(*reading.program);
        addSignerKey(facts, *reading.program, reading.arguments);
    }
    return facts;
}

void StartupStore::addSignerKey(DiskFacts& facts, const QString& program, const QStringList& arguments)
{
    // The test passed to signingTarget also notes each path it finds signable, so bundleOrMachO
    // fills up as a side effect of choosing the target.
    const Rules::SigningTarget target = Rules::signingTarget(program, arguments, [&facts](const QString& path) {
        const bool signable = Rules::isBundleOrMachO(path);
        if (signable)
            facts.bundleOrMachO.insert(path);
        return signable;
    });
    // Other outcomes carry no path to stamp and add no key.
    if (const auto* signing = std::get_if<Rules::SigningTarget::Path>(&target.value))
        facts.signerKeys.insert(signing->path, signerCacheKey(signing->path));
}

QString StartupStore::signatureKey(const QString& path)
{
    // A program inside an app is stamped by the app's Info.plist, so replacing that file renews
    // the keys of all programs in the app. The path in front keeps two programs of one app apart.
    const std::optional<QString> app = Rules::enclosingApp(path);
    return path + QLatin1Char('\n') + stamp(app ? *app + QStringLiteral("/Contents/Info.plist") : path);
}

QString StartupStore::signerCacheKey(const QString& path)
{
    // Stamps the path itself even inside an app, so this key and signatureKey's can differ for the
    // same path and must not be swapped.
    return path + QLatin1Char('\n') + stamp(path);
}

StartupStore::LoadState StartupStore::readLoadState(const QList<AgentFile>& agents, std::uint32_t uid,
                                                    const QSet<QString>& disabled, const Runner& run)
{
    static const QRegularExpression pidLine(QStringLiteral("pid = [0-9]+"));
    LoadState state;
    for (const AgentFile& agent : agents) {
        const QString label = Rules::parse(agent.contents, agent.path).label;
        if (!printableLabel(label))
            continue;
        // One launchctl run per agent. The exit status is not consulted: output without the
        // expected text simply leaves the agent out of both results.
        const CommandResult result = run({QStringLiteral("print"), Rules::serviceTarget(uid, label)});
        const QRegularExpressionMatch match = pidLine.match(result.output);
        if (match.hasMatch()) {
            bool ok = false;
            // "pid = 412" leaves "412". A number too large for an int clears ok, and the agent is
            // then not listed as running.
            const int pid = match.captured().mid(6).toInt(&ok); // after "pid = "
            if (ok)
                state.running.insert(agent.path, std::int32_t(pid));
        }
        // Marks an agent that is in the disabled set and yet runs; this does not depend on a pid
        // having been read.
        if (disabled.contains(agent.path) && result.output.contains(QLatin1String("state = running")))
            state.back.insert(agent.path);
    }
    return state;
}

bool StartupStore::perform(const CommandList& commands, const Runner& run)
{
    // What ran and changed launchd, newest last, to be taken back when a
    // later run fails: the user is told nothing changed, so nothing may have.
    QList<QStringList> undo;
    // Goes from the newest change to the oldest and ignores how each of these runs ends, since the
    // answer is failure either way.
    const auto fail = [&] {
        for (auto it = undo.crbegin(); it != undo.crend(); ++it)
            run(*it);
        return false;
    };
    for (const QStringList& arguments : commands) {
        // Checked just before each run, so a refused command is never started but earlier ones may
        // already have run and are taken back. An empty list of commands succeeds.
        if (!Rules::staysInUserDomain({arguments}))
            return fail();
        const CommandResult result = run(arguments);
        if (!accepted(arguments, result))
            return fail();
        // Noted only once the run was accepted. If "disable" passes and a following "bootout"
        // fails, the "enable" for the same target is run.
        if (const std::optional<QStringList> back = opposite(arguments))
            undo.append(*back);
    }
    return true;
}

StartupStore::Listed StartupStore::cronRow(const QString& crontab)
{
    // The row is built for any count, zero included, and the count shows only in the hint: 1 gives
    // "1 scheduled command", 3 gives "3 scheduled commands".
    const int count = StartupCron::count(crontab);
    Listed row;
    row.id = QStringLiteral("cron");
    row.section = QStringLiteral("Other");
    row.kind = Kind::other;
    row.owner = QStringLiteral("Scheduled commands");
    row.ownerMethod = OwnerMethod::unknown;
    row.label = QStringLiteral("crontab");
    row.state = RowState{RowState::Loaded{}};
    row.schedule = Schedule::onSchedule;
    row.hint = QString::number(count) + QStringLiteral(" scheduled ")
               + (count == 1 ? QStringLiteral("command") : QStringLiteral("commands"))
               + QStringLiteral(". Larkspan does not change them.");
    return row;
}

QString StartupStore::searchFolded(const QString& text)
{
    // Decomposing must come first: "É" becomes "E" plus a combining accent, the loop drops the
    // accent, and case folding gives "e". Left composed, it would be a single letter with no mark
    // to drop. Compare only texts that have both been through here.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

StartupSigner StartupStore::signerOf(const CodeSignature& signature)
{
    return std::visit(
        [](const auto& value) -> StartupSigner {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CodeSignature::Unreadable>)
                return {StartupSigner::Unreadable{}};
            else if constexpr (std::is_same_v<T, CodeSignature::Unsigned>)
                return {StartupSigner::Unsigned{}};
            else if constexpr (std::is_same_v<T, CodeSignature::Invalid>)
                return {StartupSigner::Broken{}};
            else {
                // The first flag that is set decides, so the order matters: ad hoc goes before
                // Apple, Apple before the Mac App Store. Only a signature with none of the three
                // is reported with its subject and team.
                if (value.adHoc)
                    return {StartupSigner::AdHoc{}};
                if (value.apple)
                    return {StartupSigner::Apple{}};
                if (value.macAppStore)
                    return {StartupSigner::MacAppStore{}};
                return {StartupSigner::Developer{value.subject, value.teamID}};
            }
        },
        signature.value);
}
