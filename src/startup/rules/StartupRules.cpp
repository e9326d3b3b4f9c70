/*
 * Reads a launchd job into a lenient record and answers questions about it: where it belongs, how
 * it starts, who owns it, whether its application is gone and which file's signature to read. The
 * parsed label, program and bundle list feed owner(), and the method that owner() reports is an
 * input to isOrphaned(), so they are called in that order. Paths are compared as text, and
 * enclosingApp() is the shared step from a program to its bundle.
 */
#include "startup/rules/StartupRules.h"

#include "platform/LexicalPath.h"
#include "system/probes/PropertyList.h"
#include "system/protection/SpaceMapProtection.h"

#include <QFile>
#include <QVariantMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace StartupItems::Rules {

namespace {

// Trailing slashes are dropped first, so "/Applications/Foo.app/" gives "Foo.app". The root "/"
// stays as it is, and a name without a slash comes back whole.
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

// "com.example.agent.plist" gives "com.example.agent"; a leading dot is a
// hidden name, not an extension.
QString withoutExtension(const QString& name)
{
    // A dot at the very end is no extension either, so "name." is kept whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1 ? name.left(dot) : name;
}

// A list whose every element is text; nullopt for anything else.
std::optional<QStringList> texts(const QVariant& value)
{
    // A missing key arrives here as an invalid variant and is rejected by the same test. An empty
    // list passes and gives an empty result.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

// The first match wins. KeepAlive and the four trigger keys count by presence alone, while
// RunAtLoad must be a true Boolean. A job with both StartInterval and RunAtLoad is therefore
// onSchedule, not login.
Schedule scheduleOf(const QVariantMap& job)
{
    if (job.contains(QStringLiteral("KeepAlive")))
        return Schedule::keepAlive;
    for (const char* key : {"StartInterval", "StartCalendarInterval", "WatchPaths", "QueueDirectories"}) {
        if (job.contains(QLatin1String(key)))
            return Schedule::onSchedule;
    }
    const QVariant atLoad = job.value(QStringLiteral("RunAtLoad"));
    if (atLoad.typeId() == QMetaType::Bool && atLoad.toBool())
        return Schedule::login;
    return Schedule::onDemand;
}

// Absolute paths only, "." and ".." resolved by text; nullopt for a
// relative one, which names no fixed place.
std::optional<QString> standardized(const QString& path)
{
    // "~/Library" counts as relative too, as nothing here expands the tilde.
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return LexicalPath::resolved(path);
}

} // namespace

// Names are matched exactly and with case, so "python3.11" is not among them. The set is built on
// first use and lives until the program ends, so the reference stays valid.
const QSet<QString>& interpreterNames()
{
    static const QSet<QString> names = {
        QStringLiteral("sh"),      QStringLiteral("bash"),    QStringLiteral("zsh"),     QStringLiteral("dash"),
        QStringLiteral("ksh"),     QStringLiteral("csh"),     QStringLiteral("tcsh"),    QStringLiteral("env"),
        QStringLiteral("python"),  QStringLiteral("python2"), QStringLiteral("python3"), QStringLiteral("perl"),
        QStringLiteral("ruby"),    QStringLiteral("osascript"), QStringLiteral("swift"), QStringLiteral("arch"),
    };
    return names;
}

Parsed parse(const QByteArray& data, const QString& path)
{
    Parsed parsed;
    // Set before the data is looked at, so that the malformed return below also carries a label.
    parsed.label = withoutExtension(lastComponent(path));
    const QVariant root = PropertyList::parse(data);
    if (root.typeId() != QMetaType::QVariantMap) {
        parsed.malformed = true;
        return parsed;
    }
    const QVariantMap job = root.toMap();

    const QVariant label = job.value(QStringLiteral("Label"));
    // A label that is missing, not text or only spaces leaves the file name in place.
    if (label.typeId() == QMetaType::QString) {
        const QString trimmed = label.toString().trimmed();
        if (!trimmed.isEmpty())
            parsed.label = trimmed;
    }
    // One element that is not text discards the whole list, so the program below cannot come from
    // a partly read one.
    parsed.arguments = texts(job.value(QStringLiteral("ProgramArguments"))).value_or(QStringList());
    const QVariant program = job.value(QStringLiteral("Program"));
    // A non-empty Program wins over the first argument. When neither gives a text, `program` is
    // left untouched, and owner() and isOrphaned() skip their program steps if it is unset. The
    // arguments keep their first element, which signingTarget() allows for.
    if (program.typeId() == QMetaType::QString && !program.toString().isEmpty())
        parsed.program = program.toString();
    else if (!parsed.arguments.isEmpty() && !parsed.arguments.first().isEmpty())
        parsed.program = parsed.arguments.first();
    parsed.bundles = texts(job.value(QStringLiteral("AssociatedBundleIdentifiers"))).value_or(QStringList());
    parsed.schedule = scheduleOf(job);
    return parsed;
}

Kind kind(const QString& path, const QString& home, const QString& label)
{
    // The label is tested before any path, so a "com.apple." job in the user's own folder is still
    // apple.
    if (label.startsWith(QLatin1String("com.apple.")))
        return Kind::apple;
    if (path.contains(QLatin1String("/System/Library/")))
        return Kind::apple;
    // Must come before the "/LaunchAgents/" test below: the user's folder contains that text too,
    // and its agents would otherwise be taken for machineAgent.
    if (isUserAgentPlist(path, home))
        return Kind::userAgent;
    if (path.contains(QLatin1String("/LaunchDaemons/")))
        return Kind::daemon;
    if (path.contains(QLatin1String("/LaunchAgents/")))
        return Kind::machineAgent;
    return Kind::other;
}

bool isUserAgentPlist(const QString& path, const QString& home)
{
    const std::optional<QString> homeFolder = standardized(home);
    const std::optional<QString> candidate = standardized(path);
    if (!homeFolder || !candidate)
        return false;
    // ".." resolved by text can name another place than the file system
    // finds through a linked folder; such a path is kept as given for
    // launchctl, so it is never taken for one of the user's agents.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    // A home of "/Users/me" gives "/Users/me/Library/LaunchAgents".
    const QString agents = LexicalPath::resolved(*homeFolder + QStringLiteral("/Library/LaunchAgents"));
    // The added slash keeps out siblings such as "LaunchAgents2", and the folder itself.
    if (!candidate->startsWith(agents + QLatin1Char('/')))
        return false;
    // Skips the folder and its slash. Another slash in the rest means a subfolder, whose files do
    // not count.
    const QString rest = candidate->mid(agents.size() + 1);
    return !rest.contains(QLatin1Char('/')) && rest.toLower().endsWith(QLatin1String(".plist"));
}

// Rebuilds the path from the root and stops at the first match, so
// "/Applications/A.app/Contents/B.app/run" gives "/Applications/A.app". Repeated slashes are
// collapsed on the way, and a path that ends in the bundle itself matches too.
std::optional<QString> enclosingApp(const QString& path)
{
    QString rebuilt;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        rebuilt += QLatin1Char('/') + component;
        if (component.endsWith(QLatin1String(".app")))
            return rebuilt;
    }
    return std::nullopt;
}

Owner owner(const Parsed& parsed, const QList<App>& apps, const TeamLookup& team)
{
    // Associated bundles settle the owner for good; the program and the label are not consulted
    // after this. With several matches the order of the applications decides, not that of the
    // bundle list.
    if (!parsed.bundles.isEmpty()) {
        for (const App& app : apps) {
            if (parsed.bundles.contains(app.bundleID))
                return {app.name, OwnerMethod::associatedBundle, app.bundleID};
        }
        // None is installed, so the first identifier serves as name and identifier alike. The
        // method stays associatedBundle, which lets isOrphaned() go on to check the bundle list.
        return {parsed.bundles.first(), OwnerMethod::associatedBundle, parsed.bundles.first()};
    }
    if (parsed.program) {
        const QString& program = *parsed.program;
        if (const std::optional<QString> bundle = enclosingApp(program)) {
            for (const App& app : apps) {
                // An application without a path would be a prefix of every program.
                if (!app.path.isEmpty() && (app.path == *bundle || program.startsWith(app.path)))
                    return {app.name, OwnerMethod::containingApp, app.bundleID};
            }
            // No known application matches, so the bundle's file name is shown, extension
            // included, and there is no identifier to give.
            return {lastComponent(*bundle), OwnerMethod::containingApp, std::nullopt};
        }
        // Asked only for a program outside any ".app", because the branch above has returned for
        // the rest. An empty callback skips the step, and a team that no application shares falls
        // through to the label.
        if (const std::optional<QString> teamID = team ? team(program) : std::nullopt) {
            for (const App& app : apps) {
                if (app.teamID && *app.teamID == *teamID)
                    return {app.name, OwnerMethod::teamID, app.bundleID};
            }
        }
    }
    for (const App& app : apps) {
        // The dot makes the prefix end at a whole part: "com.example.app" owns
        // "com.example.app.helper" but not "com.example.apple".
        if (parsed.label == app.bundleID || parsed.label.startsWith(app.bundleID + QLatin1Char('.')))
            return {app.name, OwnerMethod::labelPrefix, app.bundleID};
    }
    return {QStringLiteral("Unknown"), OwnerMethod::unknown, std::nullopt};
}

bool isOrphaned(const Parsed& parsed, const QList<App>& apps, OwnerMethod method,
                const std::function<bool(const QString& path)>& exists)
{
    const std::optional<QString> bundle = parsed.program ? enclosingApp(*parsed.program) : std::nullopt;
    // A bundle that is still there ends the question, even when none of the associated bundles is
    // installed.
    if (bundle && exists(*bundle))
        return false;
    // The bundle was not found on disk if there is one at all, so for this method having a bundle
    // means that it is gone.
    if (method == OwnerMethod::containingApp)
        return bundle.has_value();
    // Without bundles there is nothing to miss, and an empty application list is no evidence that
    // one was removed.
    if (parsed.bundles.isEmpty() || apps.isEmpty())
        return false;
    for (const App& app : apps) {
        if (parsed.bundles.contains(app.bundleID))
            return false;
    }
    return true;
}

bool isBundleOrMachO(const QString& path)
{
    // Decided by the text alone; the path need not exist.
    if (enclosingApp(path) || path.endsWith(QLatin1String(".app")))
        return true;
    if (path.isEmpty())
        return false;
    // Comes before the open, so it is also told of paths that then fail to open.
    SpaceMapProtection::noteRead(path);
    // Non-blocking, so that a named pipe in a script's place cannot stall a
    // rebuild; only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray head;
    struct stat st {};
    // Asks the open descriptor and not the path, so the file that is checked is the one that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::array<char, 4> buffer{};
        std::size_t got = 0;
        // A read may return fewer bytes than asked for, so it goes on until four are there or the
        // file ends. An interrupted read is tried again.
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                got = 0; // a read error counts as no bytes
                break;
            }
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        // Only the bytes that were read are kept: a shorter file gives fewer than four, which
        // machOMagic() answers with false.
        head = QByteArray(buffer.data(), qsizetype(got));
    }
    ::close(fd);
    return machOMagic(head);
}

bool machOMagic(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return false;
    // Joins the bytes with the first one highest, whatever the machine's own order. The cast to
    // unsigned matters where char is signed: 0xCF would otherwise widen to 0xFFFFFFCF and
    // overwrite the bytes above it.
    const std::uint32_t value = std::uint32_t(std::uint8_t(bytes[0])) << 24 | std::uint32_t(std::uint8_t(bytes[1])) << 16
        | std::uint32_t(std::uint8_t(bytes[2])) << 8 | std::uint32_t(std::uint8_t(bytes[3]));
    // Each magic is listed as written and reversed, as the join above has one fixed order:
    // 0xFEEDFACF and 0xCFFAEDFE are the same number in files of opposite byte order.
    switch (value) {
    case 0xCAFEBABE:
    case 0xCAFEBABF:
    case 0xBEBAFECA:
    case 0xBFBAFECA:
    case 0xFEEDFACE:
    case 0xFEEDFACF:
    case 0xCEFAEDFE:
    case 0xCFFAEDFE:
        return true;
    default:
        return false;
    }
}

// The callback parameter hides the function of the same name, so the call inside goes to the
// caller's version and this function reads no file itself.
SigningTarget signingTarget(const QString& program, const QStringList& arguments,
                            const std::function<bool(const QString& path)>& isBundleOrMachO)
{
    const QString trimmed = program.trimmed();
    if (trimmed.isEmpty())
        return {SigningTarget::Unreadable{}};
    // Compares the last component, so "/bin/sh" and "sh" are both interpreters.
    if (interpreterNames().contains(lastComponent(trimmed))) {
        // The list may start with the program itself, which is skipped. For "/bin/sh", "-x",
        // "/opt/run" the third is the one tested. The first absolute argument decides, and later
        // ones are not looked at.
        for (const QString& argument : arguments) {
            const QString candidate = argument.trimmed();
            if (candidate.isEmpty() || candidate == trimmed || candidate.startsWith(QLatin1Char('-'))
                || !candidate.startsWith(QLatin1Char('/')))
                continue;
            if (!isBundleOrMachO(candidate))
                return {SigningTarget::Script{}};
            return {SigningTarget::Path{enclosingApp(candidate).value_or(candidate)}};
        }
        // No argument was an absolute path, as in "/usr/bin/python3", "-m", "tool".
        return {SigningTarget::Script{}};
    }
    return {SigningTarget::Path{enclosingApp(trimmed).value_or(trimmed)}};
}

QString stateText(const RowState& state)
{
    // One overload for each state and no catch-all, so a state added to the variant does not
    // compile until it has its wording here.
    struct Wording {
        QString operator()(const RowState::Running& running) const
        {
            return QStringLiteral("Running (") + QString::number(running.pid) + QLatin1Char(')');
        }
        QString operator()(const RowState::Loaded&) const { return QStringLiteral("Loaded"); }
        QString operator()(const RowState::NotLoaded&) const { return QStringLiteral("Not loaded"); }
        QString operator()(const RowState::DisabledByYou&) const { return QStringLiteral("Disabled by you in Larkspan"); }
        QString operator()(const RowState::TurnedOffInSettings&) const
        {
            return QStringLiteral("Turned off in System Settings");
        }
        QString operator()(const RowState::Broken&) const { return QStringLiteral("Broken"); }
        QString operator()(const RowState::Orphaned&) const { return QStringLiteral("Orphaned"); }
        QString operator()(const RowState::TurnedBackOn&) const { return QStringLiteral("Turned back on"); }
    };
    return std::visit(Wording{}, state.value);
}

} // namespace StartupItems::Rules
