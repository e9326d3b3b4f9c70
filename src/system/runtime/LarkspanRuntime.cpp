/*
 * Decides whether the process works against a substitute home folder and, if so, holds the
 * simulated system answers and the commands recorded in place of real ones. The home comes from
 * launch arguments first, then the environment, and is stored either by adopt() at start or by the
 * first call that goes through prepareDoublesLocked(). Home, doubles and Trash facts live in one
 * State behind one non-recursive mutex, so a function that takes the lock must not be called while
 * it is held. Readers get copies, recorders change the stored doubles in place, and
 * persistDoubledCommands() writes the recorded commands out on request.
 */
#include "system/runtime/LarkspanRuntime.h"

#include "junk/rules/JunkWhitelistHome.h"
#include "junk/rules/RunningAppProbe.h"
#include "junk/rules/SystemJunkHistoryHome.h"
#include "platform/ProgramIdentity.h"
#include "platform/RegularFile.h"
#include "platform/SafeFileWrite.h"
#include "system/runtime/ZiveInstallGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QProcessEnvironment>

namespace {

const QString kFixtureHomeArgument = QStringLiteral("--fixture-home");
const char* const kSecondPrefix = "VESK_";

// Everything lock() guards.
struct State {
    std::optional<QString> homeOverride;
    std::optional<LarkspanRuntime::Doubles> activeDoubles;
    QSet<QString> trashFailures;
    bool movedToTrash = false;
};

// Built on first use, so it is ready even for calls made during static initialisation. The
// language makes only that construction thread-safe; the contents still need lock() held for as
// long as the returned reference is used.
State& state()
{
    static State instance;
    return instance;
}

// With /work as the current folder, "fx/../home/" becomes "/work/home". An empty text would come
// out as the current folder itself, so callers must rule it out first.
QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// A value under "LARKSPAN_<name>", else under "VESK_<name>", as the rules
// for each simulated answer read them: the first key that equals `value`.
bool eitherEquals(const LarkspanRuntime::Environment& environment, const char* name,
                  const QString& value)
{
    // The second key is consulted even when the first is set to something else:
    // LARKSPAN_ADMIN_GRANTED=0 with VESK_ADMIN_GRANTED=1 still grants. A missing variable reads as
    // an empty text and so matches neither "0" nor "1".
    const QString suffix = QString::fromLatin1(name);
    return environment.value(QStringLiteral("LARKSPAN_") + suffix) == value
        || environment.value(QString::fromLatin1(kSecondPrefix) + suffix) == value;
}

// Other white space, such as a line feed, is kept. For a text of blanks only, begin runs up to end
// and the result is empty.
QString trimBlanksAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The fixture home that the process's own arguments and environment name.
// Only the two variables that can name one are read: this runs on every
// homeURL() before adoption, on any thread.
std::optional<QString> processFixtureHome()
{
    // Takes no lock, which lets prepareDoublesLocked() call it with the lock held and
    // fixtureHome() call it after releasing the lock.
    LarkspanRuntime::Environment environment;
    for (const char* key : {"LARKSPAN_FIXTURE_HOME", "VESK_FIXTURE_HOME"}) {
        if (qEnvironmentVariableIsSet(key))
            environment.insert(QString::fromLatin1(key), qEnvironmentVariable(key));
    }
    return LarkspanRuntime::fixtureHome(LarkspanRuntime::processArguments(), environment);
}

LarkspanRuntime::Doubles newDoubles(const LarkspanRuntime::Environment& environment)
{
    LarkspanRuntime::Doubles doubles;
    LarkspanRuntime::apply(environment, doubles);
    return doubles;
}

void appendJsonString(QByteArray& out, const QString& text)
{
    // The escaping of the recorded-commands format: quotes, backslashes and
    // slashes are escaped, control characters get their short or \u form,
    // everything else is written as UTF-8.
    static const char* const kHex = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Plain char may be signed. Without the cast, a UTF-8 byte of 0x80 or more could be
        // negative, pass the test for control characters and index kHex out of range.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                out.append(kHex[byte >> 4]);
                out.append(kHex[byte & 0xF]);
            } else {
                // Bytes of multi-byte UTF-8 sequences are all 0x80 or more, so they match none of
                // the cases above and pass through one by one, leaving the character intact.
                out.append(c);
            }
        }
    }
    out.append('"');
}

} // namespace

// ---- Fixture home and modes ---------------------------------------------------

std::optional<QString> LarkspanRuntime::fixtureHome(const QStringList& arguments,
                                                    const Environment& environment)
{
    const qsizetype flag = arguments.indexOf(kFixtureHomeArgument);
    // An unusable value does not end the search. For "--fixture-home --verbose" the value starts
    // with "-", so the environment is asked next.
    if (flag >= 0 && flag + 1 < arguments.size()) {
        const QString& value = arguments.at(flag + 1);
        if (!value.isEmpty() && !value.startsWith(QLatin1Char('-')))
            return cleanAbsolute(value);
    }
    for (const char* key : {"LARKSPAN_FIXTURE_HOME", "VESK_FIXTURE_HOME"}) {
        const QString value = environment.value(QString::fromLatin1(key));
        if (!value.isEmpty())
            return cleanAbsolute(value);
    }
    return std::nullopt;
}

std::optional<QString> LarkspanRuntime::fixtureHome()
{
    {
        // The lock covers only the look at the stored home and is released before the process's
        // arguments are read. The home found that way is not stored here; prepareDoublesLocked()
        // does that.
        QMutexLocker locker(&lock());
        if (state().homeOverride)
            return state().homeOverride;
    }
    return processFixtureHome();
}

void LarkspanRuntime::adopt(const QStringList& arguments, const Environment& environment)
{
    // Comes before the early return so that the probe is also routed when no home is named now but
    // one is picked up later on first use.
    installProbeSources();
    const std::optional<QString> home = fixtureHome(arguments, environment);
    if (!home)
        return;
    {
        QMutexLocker locker(&lock());
        state().homeOverride = home;
        // Adopting again replaces the home but keeps existing doubles, so commands already
        // recorded and simulated answers already changed are not lost.
        if (!state().activeDoubles)
            state().activeDoubles = newDoubles(environment);
    }
    // Must stay outside the block above: the bound functions call homeURL(), which takes the same
    // lock and would deadlock if run with it held.
    bindHistoryHome();
}

void LarkspanRuntime::bindHistoryHome()
{
    // A function is handed over instead of a path, so each time it is called it gives the home
    // that is current at that moment.
    SystemJunkHistory::setResolvedHome([] { return homeURL(); });
    JunkWhitelist::setResolvedHome([] { return homeURL(); });
}

void LarkspanRuntime::installProbeSources()
{
    RunningAppProbe::setFixtureSource([]() -> std::optional<RunningAppSnapshot> {
        // Asks for the doubles whenever the probe calls, so quits applied by recordAppQuit() show
        // up in later answers. Outside fixture mode the empty result says there is no simulated
        // answer.
        if (const std::optional<Doubles> doubles = currentDoubles())
            return doubles->runningApps;
        return std::nullopt;
    });
    ZiveInstallGate::install();
}

QString LarkspanRuntime::homeURL()
{
    if (const std::optional<QString> home = fixtureHome())
        return *home;
    return QDir::cleanPath(QDir::homePath());
}

bool LarkspanRuntime::confinesDeletes()
{
    // Uses the full lookup, not just the stored home, so deletions are already confined before
    // adopt() has run if the process's arguments or environment name a fixture home.
    return fixtureHome().has_value();
}

bool LarkspanRuntime::isRunningUnitTests()
{
    const QString one = QStringLiteral("1");
    return qEnvironmentVariable("LARKSPAN_UNIT_TESTS") == one
        || qEnvironmentVariable("VESK_UNIT_TESTS") == one
        || qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
}

// Applies the same rules as the overload above to a given environment, so the two must be changed
// together. The last variable counts even when its value is empty.
bool LarkspanRuntime::isRunningUnitTests(const Environment& environment)
{
    const QString one = QStringLiteral("1");
    return environment.value(QStringLiteral("LARKSPAN_UNIT_TESTS")) == one
        || environment.value(QStringLiteral("VESK_UNIT_TESTS")) == one
        || environment.contains(QStringLiteral("XCTestConfigurationFilePath"));
}

QString LarkspanRuntime::unitTestFixturesFolder()
{
    return QStringLiteral("/tmp/") + ProgramIdentity::name().toLower() + QStringLiteral("-unit-fixtures");
}

bool LarkspanRuntime::isInsideUnitTestFixtures(const QString& path)
{
    // Cleaning comes before the comparison so that ".." cannot make an outside path look inside:
    // the folder's path followed by "/../other" becomes "/tmp/other" and is rejected.
    const QString cleaned = QDir::cleanPath(path);
    const QString folder = unitTestFixturesFolder();
    const QString resolved = QStringLiteral("/private") + folder;
    for (const QString& root : {folder, resolved}) {
        // The added slash keeps out siblings that merely share the prefix, such as the folder's
        // name followed by "-old".
        if (cleaned == root || cleaned.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// ---- Doubles --------------------------------------------------------------------

QMutex& LarkspanRuntime::lock()
{
    static QMutex mutex;
    return mutex;
}

bool LarkspanRuntime::prepareDoublesLocked()
{
    State& s = state();
    if (!s.homeOverride) {
        // Calls processFixtureHome() and not fixtureHome(), which would try to take the lock that
        // is already held here.
        if (std::optional<QString> home = processFixtureHome())
            s.homeOverride = std::move(home);
    }
    if (!s.homeOverride)
        return s.activeDoubles.has_value();
    // Doubles adopted on first use are filled from the process's real environment, whereas adopt()
    // fills them from the one it is given.
    if (!s.activeDoubles)
        s.activeDoubles = newDoubles(processEnvironment());
    return true;
}

LarkspanRuntime::Doubles& LarkspanRuntime::activeDoublesLocked()
{
    // Dereferences without a check, so prepareDoublesLocked() must have returned true under the
    // same hold of the lock. The reference must not be used after the lock is released.
    return *state().activeDoubles;
}

std::optional<LarkspanRuntime::Doubles> LarkspanRuntime::currentDoubles()
{
    QMutexLocker locker(&lock());
    if (!prepareDoublesLocked())
        return std::nullopt;
    // The caller gets a snapshot: changes made to it are not recorded, and later recordings do not
    // appear in it.
    return state().activeDoubles;
}

QStringList LarkspanRuntime::simulatorListEnvironmentKeys()
{
    // The order matters: namedFile() uses the first of these keys that has a value.
    return {QStringLiteral("LARKSPAN_SIMCTL_JSON"), QStringLiteral("VESK_SIMCTL_JSON")};
}

QStringList LarkspanRuntime::statusSampleEnvironmentKeys()
{
    return {QStringLiteral("LARKSPAN_STATUS_JSON"), QStringLiteral("VESK_STATUS_JSON")};
}

namespace {

// The bytes of the file the first of the keys with a value names; nothing
// when that is not a regular file of a sample's size that can be read.
std::optional<QByteArray> namedFile(const LarkspanRuntime::Environment& environment, const QStringList& keys)
{
    constexpr qint64 kSampleLimit = 4 * 1024 * 1024;
    for (const QString& key : keys) {
        const QString path = environment.value(key);
        if (path.isEmpty())
            continue;
        if (Expected<QByteArray, RegularFile::ReadError> bytes = RegularFile::read(path, kSampleLimit))
            return std::move(*bytes);
        // The first key with a value decides alone. If its file cannot be read, the second key is
        // not tried and the doubles keep no sample.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void LarkspanRuntime::apply(const Environment& environment, Doubles& doubles)
{
    // Each setting changes only on the one value that departs from its default, so an absent or
    // unknown value leaves the doubles as they were.
    if (eitherEquals(environment, "ADMIN_GRANTED", QStringLiteral("1")))
        doubles.adminGranted = true;
    if (eitherEquals(environment, "FULL_DISK_ACCESS", QStringLiteral("0")))
        doubles.fullDiskAccess = false;
    if (eitherEquals(environment, "DOWNLOADS_ACCESS", QStringLiteral("0")))
        doubles.downloadsAccess = false;
    if (eitherEquals(environment, "NOTIFICATIONS", QStringLiteral("0")))
        doubles.notificationService = false;

    // An empty value under the first key still wins over the second key.
    const QString runningKey = QStringLiteral("LARKSPAN_RUNNING_BUNDLE_IDS");
    const QString running = environment.contains(runningKey)
        ? environment.value(runningKey)
        : environment.value(QStringLiteral("VESK_RUNNING_BUNDLE_IDS"));
    // " com.a, ,com.b" gives com.a and com.b: the middle piece is not empty when split, but
    // becomes so once trimmed. Identifiers are appended, so applying an environment twice to the
    // same doubles lists them twice.
    for (const QString& piece : running.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString identifier = trimBlanksAndTabs(piece);
        if (!identifier.isEmpty())
            doubles.runningApps.bundleIDs.append(identifier);
    }

    if (std::optional<QByteArray> list = namedFile(environment, simulatorListEnvironmentKeys()))
        doubles.simulatorListJSON = std::move(list);
    if (std::optional<QByteArray> sample = namedFile(environment, statusSampleEnvironmentKeys()))
        doubles.statusJSON = std::move(sample);
}

// ---- Recorders ----------------------------------------------------------------

void LarkspanRuntime::recordUserCommand(const QStringList& arguments)
{
    QMutexLocker locker(&lock());
    if (prepareDoublesLocked())
        activeDoublesLocked().userCommands.append(arguments);
}

bool LarkspanRuntime::recordAdminCommand(const QStringList& command)
{
    QMutexLocker locker(&lock());
    if (!prepareDoublesLocked())
        return false;
    Doubles& doubles = activeDoublesLocked();
    // Recorded before the grant is looked at, so a refused command is kept too. It goes into both
    // lists because persistDoubledCommands() writes only userCommands. A false answer can mean
    // either no doubles or no grant.
    doubles.adminCommands.append(command);
    doubles.userCommands.append(command);
    return doubles.adminGranted;
}

void LarkspanRuntime::recordSudoK()
{
    QMutexLocker locker(&lock());
    if (!prepareDoublesLocked())
        return;
    Doubles& doubles = activeDoublesLocked();
    doubles.sudoKCount += 1;
    doubles.userCommands.append({QStringLiteral("/usr/bin/sudo"), QStringLiteral("-k")});
}

bool LarkspanRuntime::recordSimulatorDelete(const QString& identifier)
{
    QMutexLocker locker(&lock());
    if (!prepareDoublesLocked())
        return false;
    Doubles& doubles = activeDoublesLocked();
    // The attempt is recorded whether or not it succeeds; only identifiers listed in
    // simulatorDeletes answer true.
    doubles.removedSimulators.append(identifier);
    return doubles.simulatorDeletes.contains(identifier);
}

bool LarkspanRuntime::recordAppQuit(const QString& bundleID, const QString& path, bool force)
{
    QMutexLocker locker(&lock());
    if (!prepareDoublesLocked())
        return false;
    Doubles& doubles = activeDoublesLocked();
    const bool gracefulRefused =
        doubles.quitRefusesGraceful || doubles.gracefulQuitRefusedIDs.contains(bundleID);
    // A forced quit ignores a graceful refusal and fails only with quitRefusesForce set; a
    // graceful one ignores that flag. With quitRefusesGraceful alone set, force=false fails and
    // force=true succeeds.
    const bool succeeds = (force || !gracefulRefused) && !(force && doubles.quitRefusesForce);
    if (!succeeds)
        return false;
    RunningAppSnapshot& apps = doubles.runningApps;
    // A successful quit removes the application from the lists and from both name tables, so that
    // they agree. Without a path, the entries keyed by path stay; a refused quit changes nothing.
    apps.bundleIDs.removeAll(bundleID);
    if (!path.isEmpty()) {
        apps.bundlePaths.removeAll(path);
        apps.namesByPath.remove(path);
    }
    apps.namesByBundleID.remove(bundleID);
    return true;
}

void LarkspanRuntime::persistDoubledCommands()
{
    QList<QStringList> commands;
    std::optional<QString> home;
    {
        // Copies what is needed and releases the lock, so recorders on other threads do not wait
        // for the file write. Only a stored home counts here; recording a command stores one first
        // if the process names it. With a home but no commands the file holds "[]".
        QMutexLocker locker(&lock());
        if (state().activeDoubles)
            commands = state().activeDoubles->userCommands;
        home = state().homeOverride;
    }
    if (!home)
        return;
    (void)SafeFileWrite::replace(*home, doubledCommandsPath(*home), encodeCommands(commands));
}

QString LarkspanRuntime::doubledCommandsPath(const QString& fixtureHome)
{
    return fixtureHome + QStringLiteral("/Library/Application Support/")
        + ProgramIdentity::name() + QStringLiteral("/doubled-commands.json");
}

// One command, /usr/bin/sudo with -k, becomes [["\/usr\/bin\/sudo","-k"]]. No commands give [],
// and a command without words gives an inner [].
QByteArray LarkspanRuntime::encodeCommands(const QList<QStringList>& commands)
{
    QByteArray out;
    out.append('[');
    for (qsizetype i = 0; i < commands.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append('[');
        const QStringList& command = commands.at(i);
        for (qsizetype j = 0; j < command.size(); ++j) {
            if (j > 0)
                out.append(',');
            appendJsonString(out, command.at(j));
        }
        out.append(']');
    }
    out.append(']');
    return out;
}

// ---- Trash facts ------------------------------------------------------------------

bool LarkspanRuntime::movedToTrash()
{
    QMutexLocker locker(&lock());
    return state().movedToTrash;
}

void LarkspanRuntime::markMovedToTrash()
{
    QMutexLocker locker(&lock());
    state().movedToTrash = true;
}

QSet<QString> LarkspanRuntime::trashFailures()
{
    QMutexLocker locker(&lock());
    return state().trashFailures;
}

void LarkspanRuntime::setTrashFailures(const QSet<QString>& paths)
{
    QMutexLocker locker(&lock());
    // Replaces the whole set; paths from an earlier call are not kept.
    state().trashFailures = paths;
}

// ---- Tests only ---------------------------------------------------------------------

void LarkspanRuntime::resetForTesting()
{
    {
        QMutexLocker locker(&lock());
        // Assigning a fresh State clears everything in one step under the lock. If the process's
        // own arguments or environment name a fixture home, the next call that needs doubles
        // adopts it again.
        state() = State{};
    }
    SystemJunkHistory::setResolvedHome({});
    JunkWhitelist::setResolvedHome({});
    RunningAppProbe::setFixtureSource({});
}

void LarkspanRuntime::changeDoublesForTesting(const std::function<void(Doubles&)>& change)
{
    QMutexLocker locker(&lock());
    // The change runs with the lock held, so it must work only on the doubles it is given; calling
    // a function here that takes the lock would deadlock.
    if (state().activeDoubles)
        change(*state().activeDoubles);
}

QStringList LarkspanRuntime::processArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    // Before the application object exists: the kernel's copy of argv.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    // Where this file cannot be opened the list is empty, and the fixture home can then come only
    // from the environment.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray& piece : file.readAll().split('\0'))
        arguments.append(QString::fromLocal8Bit(piece));
    // Each argument ends with a zero byte, so "a\0b\0" splits into "a", "b" and an empty piece.
    // Only one piece is removed, so a genuinely empty last argument survives.
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast(); // the terminator of the last argument
    return arguments;
}

LarkspanRuntime::Environment LarkspanRuntime::processEnvironment()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    Environment environment;
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    return environment;
}
