/*
 * Loads the engine's history and the program's own history files, merges them and publishes the
 * result in steps. load() sets the scanning phase and hands a copy of the system functions to
 * compute(), which runs in a worker pool and touches no member of the store. Its result comes back
 * to publish(), which replaces the history step by step and sets the phase last. A generation
 * number lets only the latest load publish. The filter stays apart from this: sessions() applies
 * it on reading, and the stored history remains whole.
 */
#include "overview/HistoryStore.h"

#include "design/formats/ByteFormat.h"
#include "leftovers/PrivacyResetHistory.h"
#include "platform/Afterwards.h"
#include "platform/ProcessWaitPool.h"
#include "platform/ProgramIdentity.h"
#include "platform/TildeExpansion.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/trash/TrashService.h"

#include <QDir>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace {

using Session = ZiveHistory::Session;
using Deletion = ZiveHistory::Deletion;

// Counts from a file can be anything: sums stop at the ends of the range.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    // An overflow needs two operands of the same sign, so the sign of b tells which end was
    // passed: the maximum plus 1 stays the maximum, the minimum plus -1 stays the minimum.
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

QString ownFile(const QString& home, const char* name)
{
    // cleanPath drops a trailing slash, so "/Users/me/" and "/Users/me" give the same file.
    return QDir::cleanPath(home) + QStringLiteral("/Library/Application Support/") + ProgramIdentity::name()
        + QLatin1Char('/') + QLatin1String(name);
}

// One history file of the program. `command` becomes the command of the sessions made from its
// records, unless a record is a Trash emptying.
struct OwnFile {
    const char* name;
    const char* command;
    bool junkHome; // under the System Junk history's home
};

// Merged in this order.
constexpr OwnFile kOwnFiles[] = {
    {"system-junk-history.json", "clean", true},
    {"startup-history.json", "startup", false},
    {"big-forgotten-history.json", "files", false},
    {"duplicates-history.json", "duplicates", false},
};

// A missing, unreadable or malformed file contributes nothing.
QList<SystemJunkHistoryEntry> readOwn(const QString& url)
{
    // The failure ends here without a report, so that one bad file does not keep the others from
    // being shown.
    auto entries = SystemJunkHistory::read(url);
    return entries ? *entries : QList<SystemJunkHistoryEntry>();
}

} // namespace

QString toString(HistoryStore::Filter filter)
{
    switch (filter) {
    case HistoryStore::Filter::all: return QStringLiteral("All");
    case HistoryStore::Filter::clean: return QStringLiteral("Junk");
    case HistoryStore::Filter::uninstall: return QStringLiteral("Uninstall");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<HistoryStore::Filter> historyFilterFromString(const QString& text)
{
    // Searches the labels toString() gives, so the two directions cannot drift apart. The match is
    // exact: "Junk" gives Filter::clean, while "junk" and "clean" give nothing.
    for (const HistoryStore::Filter filter : HistoryStore::allFilters()) {
        if (toString(filter) == text)
            return filter;
    }
    return std::nullopt;
}

HistoryStore::System HistoryStore::realSystem()
{
    System system;
    system.engineHistory = engineHistoryFrom(ZiveCLI::shared(), kEngineLimit);
    system.fixtureHome = [] { return LarkspanRuntime::fixtureHome(); };
    system.home = [] { return LarkspanRuntime::homeURL(); };
    system.junkHistoryHome = [] { return SystemJunkHistory::resolvedHome(); };
    system.reveal = [](const QStringList& paths) { TrashService::reveal(paths); };
    return system;
}

QStringList HistoryStore::engineArguments()
{
    return {QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("200")};
}

std::function<Expected<ZiveHistory, ZiveCLIError>()> HistoryStore::engineHistoryFrom(ZiveCLI& cli,
                                                                                     std::chrono::milliseconds limit)
{
    // The runner is held by reference and must outlive the returned function and its copies,
    // including the one load() gives to a worker.
    return [&cli, limit] { return cli.runJSON<ZiveHistory>(engineArguments(), limit); };
}

HistoryStore::HistoryStore(QObject* parent) : HistoryStore(realSystem(), parent) {}

HistoryStore::HistoryStore(System system, QObject* parent) : QObject(parent), m_system(std::move(system)) {}

QString HistoryStore::scanningMessage()
{
    return QStringLiteral("Reading the operations log\u2026");
}

void HistoryStore::setFilter(Filter filter)
{
    // Choosing the current filter again emits nothing and so causes no rebuild in listeners.
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
}

QString HistoryStore::filterName() const
{
    return toString(m_filter);
}

void HistoryStore::setFilterName(const QString& name)
{
    if (const std::optional<Filter> filter = historyFilterFromString(name))
        setFilter(*filter);
}

bool HistoryStore::keeps(Filter filter, const Session& session)
{
    // Privacy resets count as uninstalls, recognised by the prefix of their command. Commands such
    // as "duplicates", "startup" or "empty-trash" show only under Filter::all.
    switch (filter) {
    case Filter::all: return true;
    case Filter::clean: return session.command == QLatin1String("clean");
    case Filter::uninstall:
        return session.command == QLatin1String("uninstall")
            || session.command.startsWith(PrivacyResetHistory::commandPrefix());
    }
    return false;
}

QList<Session> HistoryStore::sessions() const
{
    QList<Session> kept;
    for (const Session& session : m_history.sessions) {
        if (keeps(m_filter, session))
            kept.append(session);
    }
    return kept;
}

void HistoryStore::setPhase(const LoadPhase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

// ---- Merging ------------------------------------------------------------------

Session HistoryStore::session(const SystemJunkHistoryEntry& record, const QString& command)
{
    // The kind of the record outranks the file it came from: a Trash emptying gets its own command
    // and its own way of counting below.
    const bool emptyTrash = record.kind == QLatin1String("empty-trash");
    Session session;
    session.command = emptyTrash ? QStringLiteral("empty-trash") : command;
    session.startedAt = record.startedAt;
    session.endedAt = QString();
    // Written as the engine prints a size ("1.5MB"); totals read the exact
    // amount instead.
    const ByteFormat::Parts size = ByteFormat::parts(record.bytes);
    session.size = size.value + size.unit;
    // A negative amount counts as zero, so it cannot lower a total.
    session.exactBytes = record.bytes > 0 ? record.bytes : 0.0;
    if (emptyTrash) {
        // What stayed in the Trash counts as failed: 5 removed and 2 left give 7 items with 2
        // failures.
        session.items = saturatingAdd(record.removed, record.left);
        session.failedTasks = record.left;
        session.actions.removed = record.removed;
        session.actions.failed = record.left;
        session.listedBytes = record.bytesListed;
    } else {
        // Failures are part of the items: 3 trashed, 1 removed and 1 failed give 5.
        session.items = saturatingAdd(saturatingAdd(record.trashed, record.removed), record.failed);
        session.failedTasks = record.failed;
        session.actions.removed = record.removed;
        session.actions.trashed = record.trashed;
        session.actions.failed = record.failed;
        session.groups = record.groups;
        // Older duplicates records counted groups as "removed".
        if (command == QLatin1String("duplicates") && record.groups == 0 && record.trashed > 0) {
            // The count moves to where it belongs: 4 trashed, 2 removed and no groups become 0
            // removed and 2 groups, which is what the session's detail text reads.
            session.actions.removed = 0;
            session.groups = record.removed > 0 ? record.removed : 0;
        }
    }
    session.operationCount = session.items;
    return session;
}

ZiveHistory HistoryStore::merging(const ZiveHistory& history, const QList<SystemJunkHistoryEntry>& records,
                                  const QString& command)
{
    if (records.isEmpty())
        return history;
    ZiveHistory merged = history;
    for (const SystemJunkHistoryEntry& record : records) {
        merged.sessions.append(session(record, command));
        for (const SystemJunkHistoryEntry::Row& row : record.deletions) {
            // Such a row never becomes a deletion; the session of its record has been added above
            // all the same.
            if (row.mode == QLatin1String("LANDED"))
                continue;
            // Each row takes the start time of its record, which is what places it in the sort
            // below. The size is kept in units of 1024 bytes, and the screen's size text
            // multiplies it back.
            merged.deletions.append(Deletion{.timestamp = record.startedAt,
                                             .mode = row.mode,
                                             .status = row.status,
                                             .sizeKb = row.bytes / 1024,
                                             .path = row.path});
        }
    }
    ZiveHistory::sortNewestFirst(merged.sessions);
    ZiveHistory::sortNewestFirst(merged.deletions);
    return merged;
}

// ---- Loading ------------------------------------------------------------------

HistoryStore::LoadResult HistoryStore::compute(const System& system)
{
    // Everything from outside the store comes in through `system` or the static readers, which
    // lets this run off the GUI thread.
    const std::optional<QString> fixture = system.fixtureHome();
    const QString home = system.home();
    const QString junkHome = system.junkHistoryHome();
    const QString resetsURL = PrivacyResetHistory::fileURL(home);

    QList<QList<SystemJunkHistoryEntry>> records;
    // Fills `records` in the order of kOwnFiles. mergeAll pairs the two lists by index, so this
    // has to run first and must add a list even for an empty file.
    auto readAll = [&] {
        for (const OwnFile& file : kOwnFiles)
            records.append(readOwn(ownFile(file.junkHome ? junkHome : home, file.name)));
    };
    // Each step holds the one before plus one more file, and the privacy resets join last. With
    // the engine's history published first that makes 6 steps, otherwise 5.
    auto mergeAll = [&](ZiveHistory history, bool publishFirst) {
        QList<ZiveHistory> steps;
        if (publishFirst)
            steps.append(history);
        for (qsizetype i = 0; i < records.size(); ++i) {
            history = merging(history, records.at(i), QLatin1String(kOwnFiles[i].command));
            steps.append(history);
        }
        steps.append(PrivacyResetHistory::merging(history, resetsURL));
        return steps;
    };

    if (fixture) {
        // Fixture mode ends ready even when all files are empty, since no engine was asked that
        // could fail.
        readAll();
        return {mergeAll(ZiveHistory(), false), LoadPhase::ready()};
    }
    Expected<ZiveHistory, ZiveCLIError> engine = system.engineHistory();
    // Read after the engine has answered, so records written during that wait are still picked up.
    readAll();
    // The engine's history is published on its own before any own record
    // joins it.
    if (engine)
        return {mergeAll(std::move(*engine), true), LoadPhase::ready()};

    // From here on the engine has failed. Own records are enough to end ready, and the engine's
    // error is then dropped.
    const bool anyOwn = std::any_of(records.begin(), records.end(), [](const auto& list) { return !list.isEmpty(); });
    if (anyOwn)
        return {mergeAll(ZiveHistory(), false), LoadPhase::ready()};
    ZiveHistory resets = PrivacyResetHistory::merging(ZiveHistory(), resetsURL);
    if (!resets.sessions.isEmpty())
        return {{resets}, LoadPhase::ready()};
    // No steps: publish() leaves the history shown so far in place and only the phase changes.
    return {{}, LoadPhase::failed(engine.error().description())};
}

void HistoryStore::publish(const LoadResult& result)
{
    // The history is set before each signal because listeners read it back at once. The phase
    // comes last, so whoever sees it turn ready finds the complete history.
    for (const ZiveHistory& step : result.steps) {
        m_history = step;
        Q_EMIT historyChanged();
    }
    setPhase(result.phase);
}

QFuture<void> HistoryStore::load()
{
    ++m_loadCount;
    // Taken by value into the callback below; a later load raises the member, and the two no
    // longer match.
    const quint64 generation = ++m_generation;
    if (!m_system.fixtureHome())
        setPhase(LoadPhase::scanning(scanningMessage()));

    // QPromise can only be moved, so a shared pointer lets the callback hold it.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    // The worker gets its own copy and can run on after the store is destroyed.
    const System system = m_system;
    // The engine may take up to its limit: a long child-process wait. A store
    // destroyed mid-load drops the answer, and `done` ends cancelled with it.
    QFuture<LoadResult> work = QtConcurrent::run(ProcessWaitPool::pool(), [system] { return compute(system); });
    afterwards(this, work, [this, generation, done](const LoadResult& result) {
        // A later load has started: its answer is the one to show.
        if (generation == m_generation) {
            publish(result);
            Q_EMIT loaded();
        }
        // An overtaken load finishes too, without publishing, so nobody waits on its future
        // forever.
        done->finish();
    });
    return future;
}

void HistoryStore::revealLog()
{
    const QString path = m_history.logs.operations;
    if (path.isEmpty())
        return;
    // Expands only the user's own home: with the home "/Users/me", "~/a.log" becomes
    // "/Users/me/a.log". A form like "~other/a.log" is passed on unchanged.
    QString shown = path;
    if (shown == QLatin1String("~") || shown.startsWith(QLatin1String("~/")))
        shown = QDir::cleanPath(m_system.home()) + shown.mid(1);
    m_system.reveal({shown});
}
