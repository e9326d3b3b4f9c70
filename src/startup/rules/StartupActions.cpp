/*
 * Decides what may be done with a startup item and builds the launchctl argument lists for it,
 * without running anything. Both command builders ask isSafeLabel first and return no list at all
 * when a check fails, never a partial one. Their targets come from domainTarget and serviceTarget.
 * Separate functions judge a bootout's outcome, read the latest state per property list from the
 * change journal, and turn a change into its undo.
 */
#include "startup/rules/StartupActions.h"

#include "startup/rules/StartupRules.h"

#include <QHash>

namespace StartupItems::Rules {

namespace {

constexpr qsizetype kLongestLabel = 255;

// The ranges are spelled out because QChar's own letter and digit tests also accept characters
// outside ASCII.
bool allowedInLabel(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.'
        || u == u'_' || u == u'-';
}

// The closing dot and the letter case both count: "com.apple.Dock" matches,
// "com.applesauce.helper" does not.
bool appleLabel(const QString& label)
{
    return label.startsWith(QLatin1String("com.apple."));
}

} // namespace

bool isSafeLabel(const QString& label)
{
    // Every allowed character is one UTF-16 unit, so the length counts them.
    if (label.isEmpty() || label.size() > kLongestLabel)
        return false;
    return std::all_of(label.cbegin(), label.cend(), allowedInLabel) && !appleLabel(label);
}

QString domainTarget(std::uint32_t uid)
{
    return QStringLiteral("gui/") + QString::number(uid);
}

// The label is not checked here. One that passed isSafeLabel has no "/", so it stays a single
// segment: 501 and "org.example.sync" give "gui/501/org.example.sync".
QString serviceTarget(std::uint32_t uid, const QString& label)
{
    return domainTarget(uid) + QLatin1Char('/') + label;
}

QSet<Action> actions(const Policy& policy)
{
    QSet<Action> allowed{Action::reveal, Action::openSettings, Action::copyLabel};
    // The prefix is tested apart from the kind, so a "com.apple." label is held back even on an
    // item classed as a user agent.
    if (policy.kind == Kind::apple || policy.anchorApple || appleLabel(policy.label)
        || policy.kind != Kind::userAgent || policy.protectsExtension)
        return allowed;
    allowed.insert(policy.disabledByYou ? Action::enable : Action::disable);
    if ((policy.broken || policy.orphaned) && !policy.linked && isUserAgentPlist(policy.plistPath, policy.home))
        allowed.insert(Action::trash);
    return allowed;
}

std::optional<CommandList> disableCommands(std::uint32_t uid, const QString& label)
{
    if (!isSafeLabel(label))
        return std::nullopt;
    const QString service = serviceTarget(uid, label);
    // bootout alone unloads the agent for this session only; the disable before it keeps launchd
    // from loading it again at the next login.
    return CommandList{{QStringLiteral("disable"), service}, {QStringLiteral("bootout"), service}};
}

std::optional<CommandList> enableCommands(std::uint32_t uid, const QString& label, const QString& plist,
                                          const QString& home)
{
    if (!isSafeLabel(label) || !isUserAgentPlist(plist, home))
        return std::nullopt;
    // enable has to come first, since launchd refuses to bootstrap a disabled service. bootstrap
    // names the domain and the file, as the service is not loaded yet.
    return CommandList{{QStringLiteral("enable"), serviceTarget(uid, label)},
                       {QStringLiteral("bootstrap"), domainTarget(uid), plist}};
}

bool staysInUserDomain(const CommandList& commands)
{
    for (const QStringList& arguments : commands) {
        for (const QString& argument : arguments) {
            // The slash matters: "system/x" is caught, while "systemhelper" passes.
            if (argument == QLatin1String("system") || argument.startsWith(QLatin1String("system/")))
                return false;
        }
    }
    return true;
}

bool bootoutCanContinue(std::int32_t status, const QString& error)
{
    if (status == 0 || status == 3 || status == 113)
        return true;
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("could not find service")) || lower.contains(QLatin1String("no such process"))
        || lower.contains(QLatin1String("not found"));
}

QSet<QString> disabledPaths(const QList<Change>& changes)
{
    // insert overwrites, so the last change to a path wins: disable, enable, disable ends as true.
    // Other actions, such as "trash", leave the entry as it was.
    QHash<QString, bool> latestIsDisable;
    for (const Change& change : changes) {
        if (!change.plistPath)
            continue;
        if (change.action == QLatin1String("disable"))
            latestIsDisable.insert(*change.plistPath, true);
        else if (change.action == QLatin1String("enable"))
            latestIsDisable.insert(*change.plistPath, false);
    }
    QSet<QString> paths;
    for (auto it = latestIsDisable.cbegin(); it != latestIsDisable.cend(); ++it) {
        if (it.value())
            paths.insert(it.key());
    }
    return paths;
}

Change reversed(const Change& change)
{
    static const QHash<QString, QString> opposite = {
        {QStringLiteral("disable"), QStringLiteral("enable")},
        {QStringLiteral("enable"), QStringLiteral("disable")},
        {QStringLiteral("trash"), QStringLiteral("restore")},
        {QStringLiteral("loginRemove"), QStringLiteral("loginAdd")},
        {QStringLiteral("loginAdd"), QStringLiteral("loginRemove")},
    };
    // Only the action changes; the time and the previous state are carried over from the original
    // record.
    Change undo = change;
    undo.action = opposite.value(change.action, change.action);
    return undo;
}

} // namespace StartupItems::Rules
