// The store's move to the Trash: the confirmation, the re-check of every copy
// of each touched group, the plan, the moves one at a time, the history
// entry, the undo toast and its countdown, and the undo.
#include "duplicates/DuplicatesStore.h"

#include "duplicates/rules/DuplicatePath.h"
#include "duplicates/rules/DuplicateRules.h"
#include "duplicates/rules/DuplicatesCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "duplicates/scan/DuplicateScan.h"
#include "design/formats/ByteFormat.h"
#include "design/formats/KeyText.h"
#include "diskmap/services/SpaceMapIdentity.h"
#include "platform/Afterwards.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

QFuture<void> done()
{
    return QtFuture::makeReadyFuture();
}

// Whether anything, a dangling link included, stands at the path.
bool taken(const QByteArray& native)
{
    struct stat st {};
    return native.isEmpty() || native.contains('\0') || ::lstat(native.constData(), &st) == 0;
}

// Whether what was read at the copy's place in the Trash (nothing where it
// could not be read) is still the copy that was moved there: a regular file
// of its size, time, device and inode, which the rename into the Trash keeps.
bool isTheMovedCopy(const DuplicateFile& copy, const std::optional<DuplicateScan::Listed>& inTrash)
{
    return inTrash && inTrash->regular && inTrash->size == copy.byteSize && inTrash->modified == copy.modified
        && inTrash->device == copy.device && inTrash->inode == copy.inode;
}

// How one put-back of a moved copy ended.
enum class PutBack {
    back,
    placeTaken, // something stands at the copy's place, and stays
    notInTrash, // the Trash no longer holds anything under the copy's name there
    notTheCopy, // another item lies in the Trash in its stead, and stays
    folderGone, // the folder that held the copy is gone, or no folder now
    failed,     // reading the item in the Trash, or the rename, failed otherwise
};

// Every put-back of a moved copy: by the bytes of both places, only while
// nothing stands at the copy's place and the item in the Trash is still the
// copy moved (looked at last, and its device, inode, type and birth time as
// the move read it carried to the rename), so nothing is ever put back over
// another file or in the copy's stead. What stopped it is read again where
// the rename failed: the place may have been taken, or the item gone, as it
// ran.
PutBack putBack(const DuplicateFile& copy, const DuplicatesStore::Landed& landed,
                const DuplicatesStore::Functions& functions)
{
    const QByteArray& trashed = landed.trashed;
    const QByteArray original = copy.path.native();
    if (taken(original))
        return PutBack::placeTaken;
    const std::optional<DuplicateScan::Listed> inTrash = DuplicateScan::status(DuplicatePath::fromNative(trashed));
    if (!isTheMovedCopy(copy, inTrash))
        return !taken(trashed) ? PutBack::notInTrash : inTrash ? PutBack::notTheCopy : PutBack::failed;
    const Expected<Done, SpaceMapTrashError> back = functions.restorer(
        trashed, original, SpaceMapIdentity{copy.device, copy.inode, copy.modified, S_IFREG, landed.born});
    if (back)
        return PutBack::back;
    if (back.error().kind == SpaceMapTrashError::Kind::differentItem)
        return PutBack::notTheCopy;
    if (back.error().kind == SpaceMapTrashError::Kind::missingParent)
        return PutBack::folderGone;
    if (taken(original))
        return PutBack::placeTaken;
    if (!taken(trashed))
        return PutBack::notInTrash;
    return PutBack::failed;
}

} // namespace

// One move from the confirmation to its end.
struct DuplicatesStore::Move {
    QSet<QString> ticked;
    QList<DuplicateFile> toCheck; // every copy of each touched group
    qsizetype checked = 0;
    DuplicateRules::States states;
    QHash<QString, std::optional<FileBirth>> born; // per copy found unchanged, its birth time as re-checked
    DuplicatesPlan plan;
    QHash<QString, QList<DuplicateFile>> kept; // per group id, the copies that stay
    QSet<QString> keptGone; // groups whose kept copy failed its last look
    std::function<bool(const DuplicateFile&)> mayMove; // the protection rules' last word, for this move
    QStringList keptByRules; // names of the copies those rules kept in place
    qsizetype next = 0; // the plan item to move next
    QList<std::pair<DuplicatesPlan::Item, Landed>> moved; // with where each landed
    int failed = 0;
    QPromise<void> finished;
};

void DuplicatesStore::requestMove()
{
    if (m_ticks.isEmpty() || m_movingTotal != 0 || m_move)
        return;
    // Which volume each ticked copy is on is read off the GUI thread; the
    // sheet shows once read, and only while the ticks are still the ones it
    // names and nothing has closed or replaced it.
    const quint64 asked = ++m_sheetRequest;
    m_sheetReading = true;
    const QSet<QString> ticked = m_ticks;
    afterwards(this,
               QtConcurrent::run([groups = m_groups, ticked, isICloud = m_functions.isICloud,
                                  isExternal = m_functions.isExternal, volumeName = m_functions.volumeName] {
                   return sheetFor(groups, ticked, isICloud, isExternal, volumeName);
               }),
               [this, asked, ticked](const DuplicatesSheet& sheet) {
                   if (asked != m_sheetRequest)
                       return;
                   m_sheetReading = false;
                   if (ticked != m_ticks || m_movingTotal != 0 || m_move)
                       return;
                   m_sheet = sheet;
                   publish();
               });
}

DuplicatesSheet DuplicatesStore::sheetFor(const QList<DuplicateGroup>& listed, const QSet<QString>& ticked,
                                          const std::function<bool(const QString&)>& isICloud,
                                          const std::function<bool(const QString&)>& isExternal,
                                          const std::function<QString(const QString&)>& volumeName)
{
    QStringList paths;
    std::int64_t bytes = 0;
    int groups = 0;
    int inCloud = 0;
    int clones = 0;
    QMap<QString, int> external; // per volume name, in text order
    for (const DuplicateGroup& group : listed) {
        bool touched = false;
        for (const DuplicateFile& file : group.members) {
            if (!ticked.contains(file.path.text()))
                continue;
            touched = true;
            paths << file.path.text();
            bytes += file.byteSize;
            if (isICloud(file.path.text()))
                ++inCloud;
            if (group.mayFreeLess == DuplicateCloneNote::mayFreeLess)
                ++clones;
            if (isExternal(file.path.text()))
                ++external[volumeName(file.path.text())];
        }
        groups += touched ? 1 : 0;
    }
    DuplicatesSheet sheet;
    sheet.lines << QStringLiteral(
        "Larkspan checks each copy again just before moving it. Anything that changed since the scan stays where it is.");
    if (inCloud > 0)
        sheet.lines << DuplicatesCopy::icloud(inCloud);
    if (clones > 0)
        sheet.lines << DuplicatesCopy::cloneWarning(clones, bytes);
    for (auto it = external.cbegin(); it != external.cend(); ++it) {
        sheet.lines << (it.value() == 1 ? QString(QStringLiteral("1 copy is on ") + it.key()
                                                  + QStringLiteral(". It goes to that drive's Trash."))
                                         : QString::number(it.value()) + QStringLiteral(" copies are on ") + it.key()
                                               + QStringLiteral(". They go to that drive's Trash."));
    }
    sheet.lines << KeyText::keys(QStringLiteral("Ctrl+Z"))
            + QStringLiteral(" puts them back while the undo is showing. After that, use Put Back in the Trash.");
    sheet.title = QStringLiteral("Move ") + counted(paths.size(), "1 copy", "copies") + QStringLiteral(" (")
        + ByteFormat::string(double(bytes)) + QStringLiteral(") to the Trash?");
    sheet.subtitle = QStringLiteral("From ") + counted(groups, "1 group", "groups")
        + QStringLiteral(". Every group keeps at least one copy.");
    sheet.paths = paths;
    return sheet;
}

void DuplicatesStore::setShowsPaths(bool shows)
{
    if (!m_sheet)
        return;
    m_sheet->showsPaths = shows;
    publish();
}

QFuture<void> DuplicatesStore::confirmChoice(DuplicatesConfirmKey key)
{
    ++m_sheetRequest; // a sheet still being read is withdrawn
    m_sheetReading = false;
    m_sheet.reset();
    publish();
    if (key != DuplicatesConfirmKey::confirmMove || m_move)
        return done();
    return move(m_ticks);
}

void DuplicatesStore::escape()
{
    // A sheet still being read counts as open: Escape withdraws it.
    if (m_sheet || m_sheetReading) {
        (void)confirmChoice(DuplicatesConfirmKey::escape);
    } else if (m_guardAlert) {
        m_guardAlert.reset();
        publish();
    } else {
        m_panelOpen = false;
        publish();
    }
}

void DuplicatesStore::setStopMove(bool stop)
{
    m_stopMove = stop;
    publish();
}

QFuture<void> DuplicatesStore::move(const QSet<QString>& ticked)
{
    auto run = std::make_shared<Move>();
    run->ticked = ticked;
    run->mayMove = m_functions.protection();
    run->finished.start();
    for (const DuplicateGroup& group : m_groups) {
        const bool touched = std::any_of(group.members.begin(), group.members.end(),
                                         [&ticked](const DuplicateFile& file) { return ticked.contains(file.path.text()); });
        if (touched)
            run->toCheck << group.members;
    }
    m_move = run;
    const QFuture<void> finished = run->finished.future();
    recheckNext(run);
    return finished;
}

// One copy after another: each re-check starts when the last has answered.
void DuplicatesStore::recheckNext(const std::shared_ptr<Move>& run)
{
    if (run->checked < run->toCheck.size()) {
        const DuplicateFile file = run->toCheck[run->checked];
        const QFuture<std::optional<Recheck>> state =
            m_functions.stateOf(file).then([](const Recheck& answer) { return std::optional<Recheck>(answer); });
        afterwards(this, state, [this, run, path = file.path.text()](const std::optional<Recheck>& answer) {
            // A re-check that gave no answer leaves no state: the plan keeps
            // that copy, and its group if it stays, in place.
            if (answer) {
                run->states.insert(path, answer->state);
                run->born.insert(path, answer->born);
            }
            ++run->checked;
            recheckNext(run);
        });
        return;
    }
    // The drive each ticked copy found on a disconnected one was on is named
    // from the disk: read off the GUI thread, then the plan is made.
    QStringList ejected;
    for (auto state = run->states.cbegin(); state != run->states.cend(); ++state)
        if (*state == DuplicateMemberState::ejected && run->ticked.contains(state.key()))
            ejected << state.key();
    if (ejected.isEmpty()) {
        planMove(run, {});
        return;
    }
    afterwards(this,
               QtConcurrent::run([ejected, volumeName = m_functions.volumeName] {
                   QHash<QString, QString> names;
                   for (const QString& path : ejected)
                       names.insert(path, volumeName(path));
                   return names;
               }),
               [this, run](const QHash<QString, QString>& names) { planMove(run, names); });
}

void DuplicatesStore::planMove(const std::shared_ptr<Move>& run, const QHash<QString, QString>& volumeNames)
{
    run->plan = DuplicatesPlan::make(m_groups, run->ticked, run->states,
                                     [&volumeNames](const QString& path) { return volumeNames.value(path); });
    for (const DuplicateGroup& group : m_groups)
        for (const DuplicateFile& member : group.members)
            if (!run->ticked.contains(member.path.text()))
                run->kept[group.id] << member;
    m_changedPaths = run->plan.changed;
    m_showsChangedPaths = false;
    if (run->plan.items.isEmpty()) {
        m_banner = run->plan.banner(0);
        m_outcome.reset();
        m_lightsCleanSuccess = false;
        m_toastBolt = false;
        publish();
        finishMove(run);
        return;
    }
    m_stopMove = false;
    m_movingTotal = int(run->plan.items.size());
    m_movingDone = 0;
    publish();
    trashNext(run);
}

// One copy at a time off the GUI thread; between two copies the screen
// redraws and a Stop is seen.
void DuplicatesStore::trashNext(const std::shared_ptr<Move>& run)
{
    // What is left of a group whose kept copy is gone stays, ticked.
    while (run->next < run->plan.items.size() && run->keptGone.contains(run->plan.items[run->next].groupID))
        ++run->next;
    if (run->next >= run->plan.items.size() || m_stopMove) {
        afterTrashMoves(run);
        return;
    }
    // The group's kept copies are looked at again just before the ticked one
    // goes, the way the trasher looks at the ticked one: a kept copy deleted
    // or replaced while earlier copies moved keeps its group in place, so no
    // group loses its last copy. That look cannot hold them in place while
    // the ticked one goes, so they are looked at once more after it: with
    // none left, the group has no copy in place, and the one just moved goes
    // back from the Trash, while it is still the file moved.
    struct Attempt {
        bool answered = false; // a task that ended without an answer moved nothing
        bool keptHolds = false;
        bool mayMove = true; // the protection rules let the copy go
        bool stillTheCopy = true; // asked of a copy they keep: else it is said as changed
        std::optional<Expected<Landed, SpaceMapTrashError>> landing;
        bool keptWentDuring = false; // no kept copy held once the copy had moved
        bool putBack = false;
    };
    const DuplicatesPlan::Item& going = run->plan.items[run->next];
    // Each copy goes with its birth time as its re-check read it.
    QList<std::pair<DuplicateFile, std::optional<FileBirth>>> kept;
    for (const DuplicateFile& file : run->kept.value(going.groupID))
        kept.append({file, run->born.value(file.path.text())});
    const QFuture<Attempt> landed = QtConcurrent::run([functions = m_functions, mayMove = run->mayMove,
                                                       copy = going.file, born = run->born.value(going.file.path.text()),
                                                       kept] {
        const auto holds = [&functions](const std::pair<DuplicateFile, std::optional<FileBirth>>& file) {
            return functions.keptHolds(file.first, file.second);
        };
        if (kept.isEmpty() || !std::all_of(kept.begin(), kept.end(), holds))
            return Attempt{true, false};
        // A copy that became protected since the scan (a program started
        // from it, an active swap file) stays. One that is no longer the
        // copy (another item, a link, in its place) stays as well, and is
        // said as changed, as the trasher would say it.
        if (!mayMove(copy))
            return Attempt{true, true, false, functions.keptHolds(copy, born)};
        Attempt attempt{true, true, true, true, functions.trasher(copy, born)};
        if (attempt.landing && *attempt.landing && std::none_of(kept.begin(), kept.end(), holds)) {
            attempt.keptWentDuring = true;
            attempt.putBack = putBack(copy, **attempt.landing, functions) == PutBack::back;
        }
        return attempt;
    });
    afterwards(this, landed, [this, run](const Attempt& attempt) {
        const DuplicatesPlan::Item& item = run->plan.items[run->next];
        const std::optional<Expected<Landed, SpaceMapTrashError>>& trashed = attempt.landing;
        if (attempt.answered && !attempt.keptHolds) {
            run->keptGone.insert(item.groupID);
            run->plan.blocked.append(DuplicatesCopy::keptNotFound());
        } else if (attempt.answered && !attempt.mayMove && attempt.stillTheCopy) {
            run->keptByRules.append(DuplicatesNaming::lastComponent(item.file.path.text()));
        } else if (attempt.answered && !attempt.mayMove) {
            run->plan.changed.append(item.file.path.text());
        } else if (trashed && *trashed && attempt.keptWentDuring) {
            run->keptGone.insert(item.groupID);
            run->plan.blocked.append(DuplicatesCopy::keptNotFound());
            // One that could not come back lies in the Trash: it counts as
            // moved, so the history has it and the undo can try again.
            if (!attempt.putBack) {
                run->plan.blocked.append(DuplicatesCopy::leftInTrash(DuplicatesNaming::lastComponent(item.file.path.text())));
                run->moved.append({item, **trashed});
                m_movingDone = int(run->moved.size());
            }
        } else if (trashed && *trashed) {
            run->moved.append({item, **trashed});
            m_movingDone = int(run->moved.size());
        } else if (trashed && trashed->error().kind == SpaceMapTrashError::Kind::changedSinceScan) {
            // Another item took the copy's place after its re-check: it
            // stays, and is said like every copy that changed since the scan.
            run->plan.changed.append(item.file.path.text());
        } else {
            ++run->failed;
        }
        ++run->next;
        publish();
        trashNext(run);
    });
}

void DuplicatesStore::afterTrashMoves(const std::shared_ptr<Move>& run)
{
    m_movingTotal = 0;
    m_changedPaths = run->plan.changed;
    m_banner = run->plan.banner(int(run->moved.size()));
    if (!run->keptByRules.isEmpty()) {
        if (!m_banner.isEmpty())
            m_banner += QLatin1Char('\n');
        m_banner += DuplicatesCopy::protectedNow(run->keptByRules);
    }
    // A copy the Trash refused stays, ticked and in its group; saying so
    // keeps a partial failure from reading as a success.
    if (run->failed > 0) {
        if (!m_banner.isEmpty())
            m_banner += QLatin1Char('\n');
        m_banner += run->failed == 1
            ? QStringLiteral("1 copy couldn't be moved to the Trash and stayed where it is.")
            : QString::number(run->failed)
                + QStringLiteral(" copies couldn't be moved to the Trash and stayed where they are.");
    }
    if (run->moved.isEmpty()) {
        m_outcome.reset();
        publish();
        finishMove(run);
        return;
    }
    QList<DuplicateFile> files;
    QSet<QString> paths;
    QSet<QString> groups;
    std::int64_t bytes = 0;
    for (const auto& [item, trashed] : run->moved) {
        files << item.file;
        paths.insert(item.file.path.text());
        groups.insert(item.groupID);
        bytes += item.file.byteSize;
    }
    const std::optional<QString> clones = cloneNote(files);
    drop(paths);
    m_settled.unite(groups);
    publish();
    afterwards(this, record(run), [this, run, clones, bytes, groups = int(groups.size())] {
        m_undoItems.clear();
        for (const auto& [item, landed] : run->moved)
            m_undoItems << UndoItem{item.file, landed.trashed, landed.born};
        const int copies = int(run->moved.size());
        if (!m_banner.isEmpty() || m_stopMove)
            m_outcome.reset();
        else
            m_outcome = DuplicatesOutcome{bytes, copies, groups, clones};
        m_toast = DuplicatesCopy::toast(bytes, copies, groups);
        m_lightsCleanSuccess = false;
        m_toastBolt = false;
        armToast();
        if (m_stopMove) {
            m_banner = QStringLiteral("Stopped. ") + QString::number(copies) + QStringLiteral(" of ")
                + counted(run->plan.items.size(), "1 copy", "copies")
                + QStringLiteral(" moved before you stopped. Undo puts those back.");
            m_outcome.reset();
        }
        publish();
        finishMove(run);
    });
}

void DuplicatesStore::finishMove(const std::shared_ptr<Move>& run)
{
    if (m_move == run)
        m_move.reset();
    run->finished.finish();
}

void DuplicatesStore::drop(const QSet<QString>& paths)
{
    for (DuplicateGroup& group : m_groups)
        group.members.removeIf([&paths](const DuplicateFile& file) { return paths.contains(file.path.text()); });
    m_groups.removeIf([](const DuplicateGroup& group) { return group.members.isEmpty(); });
    for (const QString& path : paths)
        m_ticks.remove(path);
    // Ticks changed while the copies were re-checked may cover every copy a
    // group has left: those copies are the group's last, so none stays ticked.
    for (const DuplicateGroup& group : m_groups) {
        const bool everyCopyTicked = std::all_of(group.members.begin(), group.members.end(),
                                                 [this](const DuplicateFile& file) { return m_ticks.contains(file.path.text()); });
        if (everyCopyTicked)
            for (const DuplicateFile& file : group.members)
                m_ticks.remove(file.path.text());
    }
    // An alert raised before the move may name a copy that is gone or a
    // group that is smaller now.
    m_guardAlert.reset();
}

QFuture<void> DuplicatesStore::record(const std::shared_ptr<Move>& run)
{
    SystemJunkHistoryEntry entry;
    entry.startedAt = SystemJunkHistoryEntry::timestamp(QDateTime::currentDateTimeUtc());
    QSet<QString> groups;
    for (const auto& [item, trashed] : run->moved) {
        entry.bytes += double(item.file.byteSize);
        entry.deletions << SystemJunkHistoryEntry::Row{item.file.path.text(), double(item.file.byteSize),
                                                       QStringLiteral("trash"), QStringLiteral("kept: ") + item.kept};
        groups.insert(item.groupID);
    }
    entry.trashed = run->moved.size();
    entry.groups = groups.size();
    auto recorded = std::make_shared<QPromise<void>>();
    recorded->start();
    afterwards(this, m_functions.historian(entry), [this, recorded] {
        if (!onDidMove) {
            recorded->finish();
            return;
        }
        afterwards(this, onDidMove(), [recorded] { recorded->finish(); });
    });
    return recorded->future();
}

std::optional<QString> DuplicatesStore::cloneNote(const QList<DuplicateFile>& copies) const
{
    QSet<QString> shared;
    for (const DuplicateGroup& group : m_groups)
        if (group.mayFreeLess == DuplicateCloneNote::mayFreeLess)
            for (const DuplicateFile& file : group.members)
                shared.insert(file.path.text());
    const auto count = std::count_if(copies.begin(), copies.end(),
                                     [&shared](const DuplicateFile& file) { return shared.contains(file.path.text()); });
    if (count == 0)
        return std::nullopt;
    return QString::number(count) + QStringLiteral(" copy may be a clone, so emptying the Trash may free less.");
}

// ---- The toast ----------------------------------------------------------------

void DuplicatesStore::armToast()
{
    stopToast();
    m_toastRemaining = 10.0;
    m_toastCounting = true;
    if (m_functions.toastClock)
        m_functions.toastClock(true);
    else
        m_toastTimer.start();
}

void DuplicatesStore::stopToast()
{
    if (!m_toastCounting)
        return;
    m_toastCounting = false;
    if (m_functions.toastClock)
        m_functions.toastClock(false);
    else
        m_toastTimer.stop();
}

void DuplicatesStore::tickToast()
{
    if (!m_toastCounting)
        return;
    if (!m_toastPaused)
        m_toastRemaining -= 0.2;
    if (m_toastRemaining > 0)
        return;
    stopToast();
    m_toast.reset();
    m_undoItems.clear();
    publish();
}

QFuture<void> DuplicatesStore::undo()
{
    if (!m_toast || m_undoing)
        return done();
    // The countdown stops now, so the items stay until they have been tried.
    stopToast();
    m_undoing = true;
    const QList<UndoItem> items = m_undoItems;
    const QFuture<DuplicatesCopy::UndoCounts> tried = QtConcurrent::run([items, functions = m_functions] {
        DuplicatesCopy::UndoCounts counts;
        for (const UndoItem& item : items) {
            switch (putBack(item.copy, Landed{item.trashed, item.born}, functions)) {
            case PutBack::back: ++counts.back; break;
            case PutBack::placeTaken: ++counts.placeTaken; break;
            case PutBack::notInTrash: ++counts.notInTrash; break;
            case PutBack::notTheCopy: ++counts.notTheCopy; break;
            case PutBack::folderGone: ++counts.folderGone; break;
            case PutBack::failed: ++counts.failed; break;
            }
        }
        return counts;
    });
    return afterwards(this, tried, [this](const DuplicatesCopy::UndoCounts& counts) {
        m_undoing = false;
        m_toast = DuplicatesCopy::undo(counts);
        m_undoItems.clear();
        publish();
    });
}
