// The store's changes to the system: turning a user agent off and on,
// removing an Open-at-Login item, moving broken or orphaned agent files to
// the Trash, and the journal that lets each be undone.
#include "startup/StartupStore.h"
#include "startup/StartupJournalFile.h"
#include "startup/StartupOffMain.h"
#include "startup/StartupViewCopy.h"

#include "system/files/SystemJunkHistory.h"
#include "platform/RegularFile.h"
#include "startup/rules/StartupActions.h"
#include "startup/rules/StartupJournal.h"
#include "startup/rules/StartupRules.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <optional>

using namespace StartupItems;

namespace {

// A launchd property list is small; anything larger is not one.
constexpr qint64 kAgentReadLimit = 8 * 1024 * 1024;

const QString& busyText()
{
    static const QString text = QStringLiteral("Larkspan is still finishing a startup change.");
    return text;
}

const QString& refusedText()
{
    static const QString text = QStringLiteral("This helper isn\u2019t changed. The command was refused.");
    return text;
}

// Adds an "s" for counts other than one: "1 startup file", "2 startup files", and also "0 startup
// files".
QString plural(qsizetype count, const QString& word)
{
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QString now()
{
    return SystemJunkHistoryEntry::timestamp(QDateTime::currentDateTimeUtc());
}

// The file at the path as it is now, a link there not followed.
std::optional<MovedFile> movedFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct statx st {};
    if (native.isEmpty() || native.contains('\0')
        || ::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st)
            != 0)
        return std::nullopt;
    // The time is one count of nanoseconds, so 5 s and 20 ns become 5000000020. Of the mode only
    // the file type is kept, so a change of permission bits does not make it another file.
    return MovedFile{std::uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor)), std::uint64_t(st.stx_ino),
                     std::int64_t(st.stx_size),
                     std::int64_t(st.stx_mtime.tv_sec) * 1000000000 + std::int64_t(st.stx_mtime.tv_nsec),
                     std::uint32_t(st.stx_mode & S_IFMT), FileIdentities::birthOf(st)};
}

// Whether what stands at the path, a link there not followed, is the
// regular file read before: the same item (a file made since in the place of
// a removed one can be given the freed inode number), and with it its mode
// and size.
bool stillTheFile(const QString& path, const FileIdentity& file)
{
    // Nothing at the path gives no identity, which counts as not the file.
    const std::optional<FileIdentity> now = FileIdentities::atPath(QFile::encodeName(path));
    return now && S_ISREG(now->mode) && now->sameItem(file) && now->mode == file.mode && now->size == file.size;
}

const QString& notTheOneText()
{
    static const QString text =
        QStringLiteral("The file in the Trash isn\u2019t the one Larkspan moved, so it stays there.");
    return text;
}

const QString& notPutBackText()
{
    static const QString text = QStringLiteral("Couldn\u2019t put the file back. The file is still in the Trash.");
    return text;
}

const QString& takenText()
{
    static const QString text = QStringLiteral("The original place is taken. The file is still in the Trash.");
    return text;
}

// The fixture's own home, when one is configured and it is this store's.
bool fixtureAdmits(const QString& path, const QString& home)
{
    const std::optional<QString> fixture = LarkspanRuntime::fixtureHome();
    if (!fixture)
        return false;
    // Both homes are compared with links resolved, so two spellings of one folder still match.
    const QString resolvedHome = SpaceMapProtection::resolve(home);
    if (SpaceMapProtection::resolve(*fixture) != resolvedHome)
        return false;
    // The exception is meant for a home that is itself refused as a system location. Where the
    // home gets another answer, or none, the refusal of a file inside it stands.
    const std::optional<SpaceMapRule> homeRule =
        SpaceMapProtection::refusal(home, QStringLiteral("/"), home, std::nullopt, {}, std::nullopt, false);
    if (homeRule != SpaceMapRule::systemLocation)
        return false;
    // No file flags here: the system's restricted flag never holds.
    for (const QString& form : {SpaceMapProtection::lexical(path), SpaceMapProtection::resolve(path)}) {
        // The path as written and the path with links resolved must each have a mount that
        // contains them.
        if (!SpaceMapProtection::mountContaining(form))
            return false;
    }
    return Rules::isUserAgentPlist(SpaceMapProtection::resolve(path), resolvedHome);
}

} // namespace

// What one restoreAll() carries from step to step. Each step's callback holds it through a shared
// pointer, so it lives until the last of them is done.
struct StartupStore::RestoreWalk {
    QList<Change> list;
    // The changes that could not be undone. They are prepended while the walk goes backwards, so
    // they end up oldest first, as in the journal.
    QList<Change> stayed;
    // Each distinct failure text once, in the order they came up.
    QStringList reasons;
};

// The pointer leads into m_rows and is good only until the rows change. Callers that wait for an
// answer or for a worker copy what they need first.
const StartupStore::Listed* StartupStore::rowWithID(const QString& id) const
{
    for (const Listed& row : m_rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

void StartupStore::setNotice(const QString& text, const QString& detail)
{
    // Both texts are in place before the signal goes out, so a listener reads a matching pair.
    m_notice = text;
    m_noticeDetail = detail;
    Q_EMIT noticeChanged();
}

// ---- Turning off and on ----------------------------------------------------

void StartupStore::disable(const QString& id)
{
    const Listed* found = rowWithID(id);
    if (!found || !found->actions.contains(Action::disable))
        return;
    // Worked out before the user is asked, so no question appears for a label the rules give no
    // commands for.
    const std::optional<CommandList> commands = Rules::disableCommands(m_uid, found->label);
    if (!commands)
        return;
    // A copy, because the rows may be rebuilt while the question is open, which would leave the
    // pointer dangling.
    const Listed row = *found;
    QPointer<StartupStore> self(this);
    m_deps.confirm(QStringLiteral("Turn off %1?").arg(row.label),
                   QStringLiteral("You can turn it back on here. The file stays where it is."),
                   QStringLiteral("Turn Off"), false, [self, row, commands](bool proceed) {
                       // The store may be gone by the time the user answers; the QPointer is null
                       // then.
                       if (!proceed || !self)
                           return;
                       const QString previous = Rules::stateText(row.state);
                       const QString bundleID = row.bundleID.value_or(QString());
                       const QString ownerPath = row.ownerPath.value_or(QString());
                       // Whether the owner runs is a look at the process
                       // table: taken off the GUI thread, decided here.
                       const auto ownerRunning = self->m_deps.ownerRunning;
                       // The worker gets copies of the function and the two strings, not the
                       // store, so it touches no state of the GUI thread.
                       self->offMain<bool>(
                           [ownerRunning, bundleID, ownerPath] { return ownerRunning(bundleID, ownerPath); },
                           [self, row, commands, previous, bundleID, ownerPath](const bool& running) {
                               if (!self)
                                   return;
                               // With the owner not running there is nothing to quit, so the
                               // second question is left out.
                               if (!running) {
                                   self->run(*commands, row, QStringLiteral("disable"), previous);
                                   return;
                               }
                               self->m_deps.confirm(
                                   QStringLiteral("Quit %1?").arg(row.owner),
                                   QStringLiteral("You can leave it running. The helper still turns off."),
                                   QStringLiteral("Quit"), false,
                                   [self, row, commands, previous, bundleID, ownerPath](bool quit) {
                                       // This question does not cancel anything: the helper turns
                                       // off on either answer, and only the request to quit the
                                       // owner depends on it.
                                       if (!self)
                                           return;
                                       if (quit)
                                           self->m_deps.requestQuit(bundleID, ownerPath);
                                       self->run(*commands, row, QStringLiteral("disable"), previous);
                                   });
                           });
                   });
}

void StartupStore::enable(const QString& id)
{
    const Listed* found = rowWithID(id);
    // The path is required as well as the action, since the commands that load the agent are built
    // from its property list.
    if (!found || !found->actions.contains(Action::enable) || !found->plistPath)
        return;
    const std::optional<CommandList> commands = Rules::enableCommands(m_uid, found->label, *found->plistPath, m_home);
    if (!commands)
        return;
    // Unlike disable(), this runs without a question.
    const Listed row = *found;
    run(*commands, row, QStringLiteral("enable"), Rules::stateText(row.state));
}

// The common way of disable() and enable(). It lets one change through at a time, performs the
// commands on a worker and, once they succeed, updates the sets, the journal, the notice and the
// rows in that order. `action` is the word written to the journal, and Rules::reversed() is later
// given that entry to find the way back.
void StartupStore::run(const CommandList& commands, const Listed& row, const QString& action,
                       const QString& previous)
{
    // Checked before the in-flight flag is taken, so a refusal has nothing to release.
    if (!Rules::staysInUserDomain(commands)) {
        setNotice(refusedText());
        return;
    }
    // Changes do not queue: one that arrives while another is running is turned away with a
    // notice.
    if (m_actionInFlight) {
        setNotice(busyText());
        return;
    }
    // Held until the result is handled on this side; both the success and the failure branch below
    // release it.
    m_actionInFlight = true;
    const Runner runner = m_deps.runner;
    QPointer<StartupStore> self(this);
    offMain<bool>([commands, runner] { return perform(commands, runner); },
                  [self, row, action, previous](const bool& ok) {
                      if (!self)
                          return;
                      StartupStore& store = *self;
                      if (ok) {
                          // The sets are keyed by the property list's path, so a row without one
                          // leaves them alone.
                          if (row.plistPath) {
                              if (action == QLatin1String("disable")) {
                                  store.m_disabled.insert(*row.plistPath);
                                  // An agent turned off again no longer counts as turned back on.
                                  store.m_turnedBackOn.remove(*row.plistPath);
                              } else {
                                  store.m_disabled.remove(*row.plistPath);
                              }
                          }
                          // The state before the change goes in as text. The last value marks the
                          // agent as loaded, the field that revert() reads for trashed files.
                          store.journal(Change{now(), row.label, previous, action, row.plistPath, true});
                          store.setNotice((action == QLatin1String("disable") ? QStringLiteral("Turned off %1.")
                                                                              : QStringLiteral("Turned on %1."))
                                              .arg(row.label));
                          // Released before the refresh, so the change counts as finished when the
                          // rows are read again.
                          store.m_actionInFlight = false;
                          store.refresh();
                          return;
                      }
                      // A failure writes no journal entry, so undo() is not offered a change that
                      // did not succeed.
                      store.setNotice(refusedText());
                      store.m_actionInFlight = false;
                  });
}

// ---- The Trash -------------------------------------------------------------

void StartupStore::toggle(const QString& id)
{
    const Listed* row = rowWithID(id);
    if (!row || !row->actions.contains(Action::trash))
        return;
    // remove() answers false when the id was not chosen, so this one test flips the choice in both
    // directions.
    if (!m_chosen.remove(id))
        m_chosen.insert(id);
    // Built anew from the rows instead of being added to: the review keeps the order of the rows,
    // and chosen ids that no longer have a row drop out.
    m_review.clear();
    for (const Listed& each : std::as_const(m_rows)) {
        if (m_chosen.contains(each.id))
            m_review.append(each);
    }
    Q_EMIT rowsChanged();
}

void StartupStore::requestTrash()
{
    // Copies, which the question and the later move both work on. Rows rebuilt in the meantime do
    // not change what the user agreed to, and recheck() judges each file again before it moves.
    QList<Listed> candidates;
    for (const Listed& row : std::as_const(m_review)) {
        if (row.actions.contains(Action::trash))
            candidates.append(row);
    }
    if (candidates.isEmpty())
        return;
    QPointer<StartupStore> self(this);
    m_deps.confirm(QStringLiteral("Move %1 to the Trash?").arg(plural(candidates.size(), QStringLiteral("startup file"))),
                   QStringLiteral("Only broken or unused helpers in your LaunchAgents folder move. Space is freed when "
                                  "you empty the Trash."),
                   QStringLiteral("Move to Trash"), true, [self, candidates](bool proceed) {
                       if (proceed && self)
                           self->trash(candidates);
                   });
}

// Decides just before the move whether a row's file may still go. It checks that the file exists,
// then its place, its protection and last its content, read anew but judged against the apps and
// teams handed in. Success returns the identity of the very file that was read, which
// moveToTrash() passes to the trasher so that no other file is moved under the same name.
Expected<FileIdentity, StartupStore::Stay> StartupStore::recheck(const Listed& row, const QString& home,
                                                                  const QList<App>& apps,
                                                                  const QHash<QString, QString>& teams,
                                                                  const std::function<bool(const QString&)>& exists)
{
    if (!row.plistPath || !exists(*row.plistPath))
        return unexpected(Stay::gone);
    const QString& path = *row.plistPath;
    // The row may be older than the folder's present state, so its path has to qualify again as
    // one of this home's agent files.
    if (!Rules::isUserAgentPlist(path, home))
        return unexpected(Stay::kept);
    const std::optional<SpaceMapRule> rule =
        SpaceMapProtection::refusal(path, home, home, std::nullopt, {}, std::nullopt, false);
    // Only the system-location rule can be excused, and only for the fixture's home; a refusal for
    // another reason keeps the file.
    if (rule && !(rule == SpaceMapRule::systemLocation && fixtureAdmits(path, home)))
        return unexpected(Stay::kept);
    // Read again, a link at the path not followed: what stands there now
    // decides, and only a regular file there is judged (and moved).
    const auto read = RegularFile::readIdentified(path, kAgentReadLimit);
    if (!read) {
        // The user is told different things: a missing file is gone, one that is no regular file
        // or is over the 8 MiB limit has been replaced, and a file that cannot be read falls out
        // of the switch to the answer below.
        switch (read.error().kind) {
        case RegularFile::ReadError::Kind::missing: return unexpected(Stay::gone);
        case RegularFile::ReadError::Kind::notRegular:
        case RegularFile::ReadError::Kind::tooLarge: return unexpected(Stay::replaced);
        case RegularFile::ReadError::Kind::unreadable: break;
        }
        return unexpected(Stay::unreadable);
    }
    const Parsed parsed = Rules::parse(read->bytes, path);
    // A program with no recorded team gives no value, which stays distinct from an empty team
    // name.
    const Rules::Owner owner = Rules::owner(parsed, apps, [&teams](const QString& program) {
        const auto found = teams.constFind(program);
        return found == teams.constEnd() ? std::nullopt : std::optional<QString>(*found);
    });
    // Two grounds let a file go: it is orphaned, or its program is named by an absolute path where
    // nothing exists. A bare name such as "helper" does not meet the second ground, because it
    // cannot be checked as a path.
    const bool goes = Rules::isOrphaned(parsed, apps, owner.method, exists)
                      || (parsed.program && parsed.program->startsWith(QLatin1Char('/')) && !exists(*parsed.program));
    if (!goes)
        return unexpected(Stay::needed);
    return read->identity;
}

// Takes the rows one at a time through re-check, unload and move. A row that fails a step is put
// in `stayed` with its reason and the loop goes on, so one run can end with both moved and stayed
// files. It works on its arguments alone, which lets trash() run it on a worker.
StartupStore::TrashRun StartupStore::moveToTrash(const QList<Listed>& rows, std::uint32_t uid, const Runner& run,
                                                 const Trasher& trasher, const QHash<QString, std::int32_t>& running,
                                                 bool launchctl, const Recheck& stillGoes)
{
    TrashRun outcome;
    for (const Listed& row : rows) {
        const Expected<FileIdentity, Stay> checked = stillGoes(row);
        if (!checked) {
            outcome.stayed.append({row.id, row.label, checked.error()});
            continue;
        }
        // A file that is still to go would go without its bootout.
        outcome.withoutLaunchctl = outcome.withoutLaunchctl || !launchctl;
        // recheck() refuses a row without a path, so with the check that trash() hands in the
        // empty fallback is not reached.
        const QString path = row.plistPath.value_or(QString());
        bool unloaded = false;
        // A label that does not pass goes into no command; its file is moved without a bootout.
        if (launchctl && Rules::isSafeLabel(row.label)) {
            const CommandResult result = run({QStringLiteral("bootout"), Rules::serviceTarget(uid, row.label)});
            // The agent is unloaded before its file moves. If the bootout result does not allow
            // going on, the file stays where it is, so a helper that may still be running keeps
            // its property list.
            if (!Rules::bootoutCanContinue(result.status, result.error)) {
                outcome.stayed.append({row.id, row.label, Stay::notUnloaded});
                continue;
            }
            // Only status 0 counts as unloaded. A result that may continue with another status is
            // not taken as having stopped the agent, so a failed move does not load it afterwards.
            unloaded = result.status == 0;
        }
        // Only the file the re-check read moves: one put in its place since
        // stays.
        const Expected<QString, QString> landed = trasher(path, *checked);
        if (!landed) {
            StayedStartupFile stayed{row.id, row.label, Stay::notMoved, landed.error()};
            // The agent was running and its file stays where it was: load
            // it again rather than leave it off with nothing journalled, but
            // only that file. Whatever stands at the path now (another
            // property list, a pipe, a link) is never handed to launchd.
            if (unloaded) {
                if (!stillTheFile(path, *checked))
                    stayed.reload = Reload::notTheFile;
                else if (perform({{QStringLiteral("bootstrap"), Rules::domainTarget(uid), path}}, run))
                    stayed.reload = Reload::loaded;
                else
                    stayed.reload = Reload::refused;
            }
            outcome.stayed.append(stayed);
            continue;
        }
        // Whether the agent was loaded comes from the list taken before the run, since the bootout
        // has changed that by now. The file is looked at again in the Trash, and revert() later
        // compares against this record before it puts anything back.
        outcome.moved.append({row.id, row.label, path, *landed, Rules::stateText(row.state), running.contains(path),
                              movedFile(*landed)});
    }
    return outcome;
}

// Moves the agreed rows on a worker and records the outcome back on the store's side. The worker
// is given copies of the store's state; the result callback is where the sets, the journal and the
// notice change.
void StartupStore::trash(const QList<Listed>& rows)
{
    if (m_actionInFlight) {
        setNotice(busyText());
        return;
    }
    m_actionInFlight = true;
    const std::uint32_t uid = m_uid;
    const Runner runner = m_deps.runner;
    const auto trasher = m_deps.trasher;
    const auto hasLaunchctl = m_deps.hasLaunchctl;
    // Taken before a bootout is sent, so it still tells which agents were loaded.
    const QHash<QString, std::int32_t> running = m_running;
    // Each file is checked again just before it moves, on the moving
    // thread: the check reads the file and resolves its folders.
    const auto stillGoes = [home = m_home, apps = m_snapshot.apps, teams = m_snapshot.teams,
                            exists = m_deps.exists](const Listed& row) { return recheck(row, home, apps, teams, exists); };
    QPointer<StartupStore> self(this);
    offMain<TrashRun>(
        [rows, uid, runner, trasher, running, hasLaunchctl, stillGoes] {
            // Whether launchctl is there is asked once, on the worker, and holds for the whole
            // run.
            return moveToTrash(rows, uid, runner, trasher, running, hasLaunchctl(), stillGoes);
        },
        [self](const TrashRun& run) {
            if (!self)
                return;
            StartupStore& store = *self;
            for (const TrashedStartupFile& file : run.moved) {
                // revert() falls back on this map, from original path to place in the Trash, for
                // an entry that does not name its trashed file.
                store.m_trashedBack.insert(file.path, file.destination);
                store.m_chosen.remove(file.id);
                // One entry for each file, so undo() brings them back one at a time. The three
                // empty values are the login item's name, path and hidden flag, which a file does
                // not have.
                store.journal(Change{now(), file.label, file.previous, QStringLiteral("trash"), file.path,
                                     file.wasLoaded, std::nullopt, std::nullopt, std::nullopt, file.destination,
                                     file.file});
            }
            store.m_review.clear();
            // Shown even when nothing moved, in which case it reads "Moved 0 startup files"; the
            // detail is made from the whole run, including the files that stayed.
            store.setNotice(QStringLiteral("Moved %1 to the Trash. Space is freed when you empty the Trash.")
                                .arg(plural(run.moved.size(), QStringLiteral("startup file"))),
                            StartupViewCopy::trashDetail(run));
            store.m_actionInFlight = false;
            store.refresh();
        });
}

// ---- Open at Login ---------------------------------------------------------

void StartupStore::removeLogin(const QString& id)
{
    const Listed* row = rowWithID(id);
    if (!row || !row->login || !row->actions.contains(Action::removeLogin))
        return;
    // Copied out of the row, which may be gone once the user has answered.
    const LoginItem item = *row->login;
    QPointer<StartupStore> self(this);
    m_deps.confirm(QStringLiteral("Remove %1 from login?").arg(item.name),
                   QStringLiteral("You can add it back. Larkspan keeps the path."), QStringLiteral("Remove from Login"),
                   false, [self, item](bool proceed) {
                       if (!proceed || !self)
                           return;
                       // The function is copied out here, so the worker does not reach into the
                       // store.
                       const auto remove = self->m_deps.loginRemoveItem;
                       self->offMain<LoginOutcome>([remove, item] { return remove(item); },
                                                   [self, item](const LoginOutcome& outcome) {
                                                       if (self)
                                                           self->finishRemoveLogin(item, outcome);
                                                   });
                   });
}

void StartupStore::finishRemoveLogin(const LoginItem& item, const LoginOutcome& outcome)
{
    // On failure the list in memory and the journal stay as they were.
    if (!outcome) {
        setNotice(QStringLiteral("Couldn\u2019t remove %1 from login.").arg(item.name));
        return;
    }
    // Matched by path alone: items that share the path all leave the list, whatever they are
    // called.
    m_loginItems.removeIf([&item](const LoginItem& each) { return each.path == item.path; });
    // Name, path and hidden flag are kept because revert() builds the item again from them. There
    // is no property list, and nothing was loaded.
    journal(Change{now(), item.name, QStringLiteral("login"), QStringLiteral("loginRemove"), std::nullopt, false,
                   item.name, item.path, item.hidden});
    setNotice(QStringLiteral("Removed %1 from login.").arg(item.name));
    rebuild();
}

// ---- Journal, undo and restore ---------------------------------------------

void StartupStore::journal(const Change& change)
{
    // New entries go at the end: undo() takes the last one and restoreAll() walks back from there.
    m_changes.append(change);
    Q_EMIT changesChanged();
    saveChanges();
    // Told after the list is changed and its write handed over. Entries dropped by forgetChange()
    // are not reported here.
    m_deps.historian(change);
}

void StartupStore::saveChanges()
{
    // Counts edits to the list in memory; forgetChange() raises it as well. The list is then
    // written whole, so a save after a removal needs no special case.
    ++m_journalEdits;
    // A small file, but the disk may be slow: written by the journal's own
    // thread, in order with its reads.
    m_journalFile->write(m_deps.logURL, StartupJournal::encode(m_changes));
    // When inline_() holds, the caller gets control back only after waiting for the journal file.
    if (inline_())
        m_journalFile->wait();
}

// Drops an undone change from the list in memory without writing it. The callers save: undo()
// straight away, step() once at the end of its walk.
void StartupStore::forgetChange(const Change& change)
{
    // Looked up by value and from the end, because other changes may have been journalled while
    // the undo ran. Of equal entries the newest goes, and an entry no longer listed changes
    // nothing.
    const qsizetype at = m_changes.lastIndexOf(change);
    if (at >= 0) {
        m_changes.removeAt(at);
        ++m_journalEdits;
        Q_EMIT changesChanged();
    }
}

// Checks both ends of a put-back taken from the journal: the target must be one of this home's
// agent files, and the source must lie below the Trash folder. The paths are compared as text, and
// what stands there is examined later, on the worker in revert().
bool StartupStore::mayPutBack(const QString& trashed, const QString& original, const QString& trashFolder,
                              const QString& home)
{
    if (trashFolder.isEmpty() || !Rules::isUserAgentPlist(original, home))
        return false;
    // The slash added below keeps a neighbour out: with the Trash at /t/Trash, the path
    // /t/Trash2/a.plist does not start with "/t/Trash/". A ".." part left in the item is refused
    // because it could lead out again.
    const QString folder = SpaceMapProtection::lexical(trashFolder);
    const QString item = SpaceMapProtection::lexical(trashed);
    // Directly or further inside the Trash, never the Trash itself.
    return item.startsWith(folder + QLatin1Char('/')) && !item.contains(QStringLiteral("/../"))
           && !item.endsWith(QStringLiteral("/.."));
}

// Carries out the opposite of one change and reports through `then`: no value for success,
// otherwise a sentence for the user. The in-flight flag, the journal and the refresh are left to
// undo() and step(). `then` can run before this returns, when a request is refused at once, and it
// is not called if the store goes away while the worker runs.
void StartupStore::revert(const Change& change, std::function<void(const std::optional<QString>&)> then)
{
    const Change reverse = Rules::reversed(change);
    using Outcome = std::optional<QString>;
    QPointer<StartupStore> self(this);
    const Runner runner = m_deps.runner;
    if (reverse.action == QLatin1String("enable") || reverse.action == QLatin1String("disable")) {
        const bool enabling = reverse.action == QLatin1String("enable");
        // Names the state that remains: undoing "disable" means enabling, so a failure leaves the
        // helper off.
        const QString failure =
            enabling ? QStringLiteral("The helper is still off.") : QStringLiteral("The helper is still on.");
        // Turning on needs the path of the property list, so an entry without one fails here;
        // turning off needs only the label.
        const std::optional<CommandList> commands =
            enabling ? (change.plistPath ? Rules::enableCommands(m_uid, change.identity, *change.plistPath, m_home)
                                         : std::nullopt)
                     : Rules::disableCommands(m_uid, change.identity);
        if (!commands) {
            then(failure);
            return;
        }
        const std::optional<QString> path = change.plistPath;
        offMain<bool>([commands, runner] { return perform(*commands, runner); },
                      [self, then, failure, enabling, path](const bool& ok) {
                          if (!self)
                              return;
                          if (!ok) {
                              then(failure);
                              return;
                          }
                          // Only the set of disabled paths is brought up to date here; the callers
                          // read the rows again afterwards.
                          if (path) {
                              if (enabling)
                                  self->m_disabled.remove(*path);
                              else
                                  self->m_disabled.insert(*path);
                          }
                          then(std::nullopt);
                      });
        return;
    }
    if (reverse.action == QLatin1String("restore")) {
        // The place in the Trash comes from the entry itself, or else from the files this store
        // has moved. For an unknown path the map gives an empty string, which the next test turns
        // away.
        const std::optional<QString> trashed =
            change.trashedPath ? change.trashedPath
                               : (change.plistPath ? std::optional<QString>(m_trashedBack.value(*change.plistPath))
                                                   : std::nullopt);
        if (!change.plistPath || !trashed || trashed->isEmpty()) {
            then(QStringLiteral("The file is still in the Trash."));
            return;
        }
        const QString original = *change.plistPath;
        // The journal is a file: put back only what lies in the Trash in
        // use, and only to one of the home's own agent files.
        if (!mayPutBack(*trashed, original, m_deps.trashFolder(), m_home)) {
            then(notPutBackText());
            return;
        }
        const auto exists = m_deps.exists;
        const auto restorer = m_deps.restorer;
        // The record made right after the move. It decides below whether the file in the Trash is
        // still the same one, and whether it may be loaded.
        const std::optional<MovedFile> moved = change.trashedFile;
        // An entry from before moved files were recorded cannot tell its
        // file from another of the same name: it is never loaded.
        const std::optional<CommandList> reload = change.wasLoaded && moved
                                                      ? Rules::enableCommands(m_uid, change.identity, original, m_home)
                                                      : std::nullopt;
        const QString from = *trashed;
        const QString label = change.identity;
        // The checks, the rename and the loading run together in one job on the worker, so little
        // time passes between looking at the file and moving it.
        offMain<Outcome>(
            [exists, restorer, runner, reload, from, original, moved, label]() -> Outcome {
                // Asked first, so an occupied place is reported before the Trash is looked at.
                if (exists(original))
                    return takenText();
                // The Trash may have been emptied and another file given
                // the name since: only the file moved goes back.
                if (moved) {
                    // A file that has left the Trash and a different file under its name get
                    // different messages; neither is moved.
                    const std::optional<MovedFile> there = movedFile(from);
                    if (!there)
                        return notPutBackText();
                    if (!moved->stillIs(*there))
                        return notTheOneText();
                } else {
                    // With no record to compare, the label inside the file decides: for an entry
                    // labelled com.example.a, a file that says com.example.b stays in the Trash.
                    const auto read = RegularFile::read(from, kAgentReadLimit);
                    if (!read && read.error().kind == RegularFile::ReadError::Kind::missing)
                        return notPutBackText();
                    // A file that is there but cannot be read or is too large is treated like one
                    // with the wrong label, since it cannot be shown to be the right one.
                    if (!read || Rules::parse(*read, from).label != label)
                        return notTheOneText();
                }
                if (const auto back = restorer(from, original, moved); !back) {
                    // The place may have been taken in the meantime: the
                    // put-back never replaces. Nor does it bring out another
                    // file that took the name in the Trash as it was renamed.
                    if (exists(original))
                        return takenText();
                    // Looked at again after the failed rename to choose the message. Without a
                    // record there is nothing to compare, and the general text is used.
                    const std::optional<MovedFile> there = moved ? movedFile(from) : std::nullopt;
                    if (there && !moved->stillIs(*there))
                        return notTheOneText();
                    return notPutBackText();
                }
                // Loaded only once it is back, and only while it is still
                // the file that was moved.
                if (const std::optional<MovedFile> returned = movedFile(original);
                    reload && returned && moved->stillIs(*returned))
                    perform(*reload, runner);
                // The file being back is what counts as success; how the loading went does not
                // change the answer.
                return std::nullopt;
            },
            [self, then](const Outcome& outcome) {
                if (self)
                    then(outcome);
            });
        return;
    }
    if (reverse.action == QLatin1String("loginAdd")) {
        // Entries without a login name fall back on the identity, which finishRemoveLogin() fills
        // with the same name.
        const QString name = change.loginName.value_or(change.identity);
        const QString failure = QStringLiteral("%1 still doesn\u2019t open at login.").arg(name);
        // The path is what gets added, so without it there is nothing to try.
        if (!change.loginPath) {
            then(failure);
            return;
        }
        // An entry that does not say whether the item was hidden adds it as visible.
        const LoginItem item{name, *change.loginPath, change.loginHidden.value_or(false)};
        const auto add = m_deps.loginAddItem;
        offMain<LoginOutcome>([add, item] { return add(item); },
                              [self, then, failure, item](const LoginOutcome& outcome) {
                                  if (!self)
                                      return;
                                  if (!outcome) {
                                      then(failure);
                                      return;
                                  }
                                  // Added to the list in memory to match what the script has just
                                  // done.
                                  self->m_loginItems.append(item);
                                  then(std::nullopt);
                              });
        return;
    }
    // Reached when the reversed action is none of those above; the entry then stays in the
    // journal.
    then(QStringLiteral("Larkspan can\u2019t undo this change."));
}

// Takes back the newest change. The entry leaves the journal only after revert() reports success,
// so a failed undo can be tried again.
void StartupStore::undo()
{
    if (m_changes.isEmpty())
        return;
    if (m_actionInFlight) {
        setNotice(busyText());
        return;
    }
    m_actionInFlight = true;
    // A copy, because the list may grow or shrink before the callback comes.
    const Change entry = m_changes.last();
    QPointer<StartupStore> self(this);
    revert(entry, [self, entry](const std::optional<QString>& failure) {
        if (!self)
            return;
        StartupStore& store = *self;
        // Released before the outcome is looked at, so a failed undo does not block later changes.
        store.m_actionInFlight = false;
        if (failure) {
            store.setNotice(*failure);
            return;
        }
        // Saved after the removal, so the written journal no longer holds the undone change.
        store.forgetChange(entry);
        store.saveChanges();
        store.setNotice(QStringLiteral("Undid the last startup change."));
        store.refresh();
    });
}

// Undoes the whole journal under a single hold of the in-flight flag, which step() releases when
// the walk is over.
void StartupStore::restoreAll()
{
    if (m_changes.isEmpty())
        return;
    if (m_actionInFlight) {
        setNotice(busyText());
        return;
    }
    m_actionInFlight = true;
    auto walk = std::make_shared<RestoreWalk>();
    // The walk has its own copy, since forgetChange() shortens m_changes along the way and would
    // shift the positions.
    walk->list = m_changes;
    // Newest first, because later changes rest on earlier ones: an agent that was turned off and
    // then trashed has to be back in its folder before it can be turned on.
    std::reverse(walk->list.begin(), walk->list.end());
    step(walk, 0);
}

// Handles one entry and lets the callback of revert() start the next, so a change is not touched
// until the one before it has finished. Between steps the state lives in `walk`, and `i` is the
// position in its list.
void StartupStore::step(const std::shared_ptr<RestoreWalk>& walk, qsizetype i)
{
    // The journal is written once here, with the entries that could not be undone still in it.
    if (i == walk->list.size()) {
        saveChanges();
        if (walk->stayed.isEmpty()) {
            setNotice(QStringLiteral("Undid every startup change."));
        } else {
            // The count comes first and the reasons follow, as in "Couldn't undo 2 startup
            // changes. The helper is still off."
            setNotice((QStringList{QStringLiteral("Couldn\u2019t undo %1.")
                                       .arg(plural(walk->stayed.size(), QStringLiteral("startup change")))}
                       + walk->reasons)
                          .join(QLatin1Char(' ')));
        }
        m_actionInFlight = false;
        refresh();
        return;
    }
    const Change entry = walk->list.at(i);
    QPointer<StartupStore> self(this);
    revert(entry, [self, walk, entry, i](const std::optional<QString>& failure) {
        // If the store is gone the walk ends here, without the save or the notice.
        if (!self)
            return;
        // A failure does not stop the walk; the entry stays in the journal and the older changes
        // still get their turn.
        if (failure) {
            walk->stayed.prepend(entry);
            // Several entries often fail for the same reason, which the notice then says only
            // once.
            if (!walk->reasons.contains(*failure))
                walk->reasons.append(*failure);
        } else {
            self->forgetChange(entry);
        }
        self->step(walk, i + 1);
    });
}

void StartupStore::reveal(const QString& id)
{
    const Listed* row = rowWithID(id);
    if (!row)
        return;
    // Shows the property list where the row has one and its program otherwise; with neither,
    // nothing is opened.
    const QString path = row->plistPath.value_or(row->program);
    if (!path.isEmpty())
        m_deps.reveal({path});
}
