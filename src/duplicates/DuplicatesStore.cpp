#include "duplicates/DuplicatesStore.h"

#include "diskmap/services/SpaceMapIdentity.h"
#include "duplicates/rules/DuplicateRules.h"
#include "duplicates/rules/DuplicatesCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "platform/Afterwards.h"
#include "platform/RegularFile.h"
#include "system/files/JunkFile.h"
#include "system/protection/ListingProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kHistoryLimit = 200;
// The folders file is a few lines; anything far larger is not ours.
constexpr qint64 kFoldersFileLimit = 4 * 1024 * 1024;

// Under unit tests a store given no support folder keeps its history in a
// folder of this process's own: private (0700), named at random, so nobody
// else can plant a folder or a link there; removed when the process ends.
QString unusedSupportFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/larkspan-duplicates-unused-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

QString minimumText(DuplicateMinimum minimum)
{
    switch (minimum) {
    case DuplicateMinimum::tenMegabytes: return QStringLiteral("10");
    case DuplicateMinimum::hundredMegabytes: return QStringLiteral("100");
    case DuplicateMinimum::oneMegabyte: break;
    }
    return QStringLiteral("1");
}

DuplicateMinimum minimumFrom(const QString& text)
{
    if (text == QLatin1String("10"))
        return DuplicateMinimum::tenMegabytes;
    if (text == QLatin1String("100"))
        return DuplicateMinimum::hundredMegabytes;
    return DuplicateMinimum::oneMegabyte;
}

// Whether anything, a dangling link included, is at the path.
bool existsAt(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    return !native.isEmpty() && !native.contains('\0') && ::lstat(native.constData(), &st) == 0;
}

// The copy at its path, as read now, when it is still the one its re-check
// found unchanged: a regular file with the recorded size, time, device and
// inode (the contents were read by the re-check), born when the re-check
// read it was (`born`, where both readings know a birth time). The type,
// time and birth time catch an item that took over the freed inode number of
// a copy deleted meanwhile; the move itself then looks for what was read here
// once more as it renames. None when it is not.
std::optional<SpaceMapIdentity> stillTheCopy(const DuplicateFile& copy, const std::optional<FileBirth>& born)
{
    const std::optional<DuplicateScan::Listed> now = DuplicateScan::status(copy.path);
    if (!now || !now->regular)
        return std::nullopt;
    const DuplicateFile current{copy.path, now->size, now->modified, now->device, now->inode, copy.contentHash};
    if (!DuplicateRules::reverify(copy, current).isUnchanged())
        return std::nullopt;
    const std::optional<SpaceMapIdentity> read = SpaceMapIdentity::readNative(copy.path.native());
    if (!read || !read->sameItem(SpaceMapIdentity{copy.device, copy.inode, copy.modified, S_IFREG, born}))
        return std::nullopt;
    return read;
}

// The immutable attribute, which stands for the user and system immutable
// flags a copy may carry.
bool isImmutable(const QByteArray& native)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0)
        return false;
    return (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (sx.stx_attributes & STATX_ATTR_IMMUTABLE);
}

// Whether `a` comes before `b`: more space first, then name (`nameOf`).
template <typename Name>
bool groupBefore(const DuplicateGroup& a, const DuplicateGroup& b, const Name& nameOf)
{
    const std::int64_t left = ::reclaimableBytes(a);
    const std::int64_t right = ::reclaimableBytes(b);
    if (left != right)
        return left > right;
    return DuplicatesNaming::textLess(nameOf(a), nameOf(b));
}

// Unit tests that adopted no fixture home have no home of their own to scan
// or keep files in; a scenario on the demo home has one.
bool withoutAHome()
{
    return LarkspanRuntime::isRunningUnitTests() && !LarkspanRuntime::fixtureHome();
}

QString withoutTrailingSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// Runs `read` on the pool and hands its answer to `land` on the context's
// thread; both at once on the calling thread where the store reads inline.
template <typename Read, typename Land>
void readThenLand(QObject* context, bool readsInline, Read read, Land land)
{
    if (readsInline) {
        land(read());
        return;
    }
    afterwards(context, QtConcurrent::run(std::move(read)), std::move(land));
}

} // namespace

DuplicatesStore::DuplicatesStore(std::optional<QString> supportDirectory, Functions functions, QObject* parent)
    : QObject(parent), m_functions(std::move(functions))
{
    const QString base = supportDirectory.value_or(LarkspanRuntime::homeURL()
                                                   + QStringLiteral("/Library/Application Support/Larkspan"));
    if (!supportDirectory && withoutAHome()) {
        m_supportDirectory = unusedSupportFolder();
        m_persists = false;
    } else {
        m_supportDirectory = base;
        m_persists = true;
    }
    installStandardFunctions(base);
    m_toastTimer.setInterval(200);
    connect(&m_toastTimer, &QTimer::timeout, this, &DuplicatesStore::tickToast);
    if (m_persists)
        load();
    else
        m_folders = DuplicatesFolder::defaults(m_supportDirectory);
}

DuplicatesStore::~DuplicatesStore()
{
    // A scan nobody will take over ends at once rather than holding a pool
    // thread (and the program's way out) until it has read every file.
    if (m_scanStop)
        m_scanStop->request_stop();
}

void DuplicatesStore::installStandardFunctions(const QString& base)
{
    Functions& f = m_functions;
    if (!f.stateOf)
        f.stateOf = [base](const DuplicateFile& file) {
            const DuplicateScan::Gate gate = DuplicatesStore::gate(base);
            return QtConcurrent::run([file, gate] { return recheck(file, gate); });
        };
    if (!f.trasher)
        // Each copy the user ticked has just passed its group's re-check: it
        // takes the user-chosen route, which in fixture mode keeps only what no
        // move may do (personal folders are where duplicates live).
        f.trasher = [](const DuplicateFile& copy,
                       const std::optional<FileBirth>& born) -> Expected<Landed, SpaceMapTrashError> {
            const std::optional<SpaceMapIdentity> checked = stillTheCopy(copy, born);
            if (!checked)
                return unexpected(SpaceMapTrashError{SpaceMapTrashError::Kind::changedSinceScan, {}});
            auto landed = SpaceMapTrash::moveNative(copy.path.native(), *checked, TrashRoute::userChosen);
            if (!landed)
                return unexpected(landed.error());
            return Landed{*landed, checked->birth};
        };
    if (!f.protection)
        // The rules other movers ask at the move, judged within the folder
        // that holds the copy, in fixture homes too.
        f.protection = [] {
            return [mayMove = ListingProtection::mayMove(LarkspanRuntime::homeURL())](const DuplicateFile& copy) {
                return mayMove(copy.path.text());
            };
        };
    if (!f.keptHolds)
        f.keptHolds = [](const DuplicateFile& kept, const std::optional<FileBirth>& born) {
            return stillTheCopy(kept, born).has_value();
        };
    if (!f.restorer)
        f.restorer = [](const QByteArray& trashed, const QByteArray& original, const SpaceMapIdentity& moved) {
            return SpaceMapTrash::restoreNative(trashed, original, moved);
        };
    if (!f.historian) {
        const QString url = m_supportDirectory.isEmpty() ? QString() : historyFile(m_supportDirectory);
        f.historian = [url](const SystemJunkHistoryEntry& entry) -> QFuture<void> {
            if (url.isEmpty())
                return QtFuture::makeReadyFuture();
            // A failed append loses the entry; the move it records stands.
            return SystemJunkHistory::appendInBackground(entry, url, kHistoryLimit).then([](const auto&) {});
        };
    }
    if (!f.volumeName)
        f.volumeName = [](const QString& path) { return DuplicatesVolume::read(path).name; };
    if (!f.isICloud)
        f.isICloud = [](const QString&) { return false; };
    if (!f.isExternal)
        f.isExternal = [](const QString& path) { return DuplicatesVolume::isExternal(path); };
    if (!f.volumeFacts)
        f.volumeFacts = [](const QString& path) { return DuplicatesVolume::read(path); };
    if (!f.exists)
        f.exists = &existsAt;
    if (!f.scanner)
        f.scanner = [](const QStringList& roots, DuplicateMinimum minimum, std::stop_token stop) {
            DuplicateScan::Request request;
            request.roots = roots;
            request.home = LarkspanRuntime::homeURL();
            request.minimum = minimum;
            request.gate = gate(roots.isEmpty() ? request.home : roots.first());
            request.concurrency = 4;
            return QtConcurrent::run([request, stop] { return DuplicateScan::scan(request, stop); });
        };
}

// ---- Published state ---------------------------------------------------------

void DuplicatesStore::publish()
{
    Q_EMIT changed();
    const double reclaimable = reclaimableBytes();
    if (reclaimable != m_publishedReclaimable) {
        m_publishedReclaimable = reclaimable;
        Q_EMIT reclaimableBytesChanged();
    }
}

void DuplicatesStore::setSelection(const std::optional<QString>& id)
{
    m_selection = id;
    publish();
}

void DuplicatesStore::setGuardAlert(const std::optional<DuplicatesGuard>& alert)
{
    m_guardAlert = alert;
    publish();
}

void DuplicatesStore::setMinimum(DuplicateMinimum minimum)
{
    m_minimum = minimum;
    publish();
}

void DuplicatesStore::setShowsChangedPaths(bool shows)
{
    m_showsChangedPaths = shows;
    publish();
}

void DuplicatesStore::setQuery(const QString& query)
{
    m_query = query;
    publish();
}

void DuplicatesStore::setPanelOpen(bool open)
{
    m_panelOpen = open;
    publish();
}

void DuplicatesStore::setToastPaused(bool paused)
{
    m_toastPaused = paused;
    publish();
}

void DuplicatesStore::setOutcome(const std::optional<DuplicatesOutcome>& outcome)
{
    m_outcome = outcome;
    publish();
}

// ---- Derived -----------------------------------------------------------------

double DuplicatesStore::reclaimableBytes() const
{
    if (m_phase != DuplicatesPhase::results && m_phase != DuplicatesPhase::partial)
        return 0;
    std::int64_t total = 0;
    for (const DuplicateGroup& group : m_groups) {
        const std::int64_t bytes = ::reclaimableBytes(group);
        total = bytes > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                          : total + bytes;
    }
    return double(total);
}

QString DuplicatesStore::badgeSpeech() const
{
    const double bytes = reclaimableBytes();
    if (!(bytes > 0))
        return {};
    return DuplicatesCopy::spoken(bytes) + QStringLiteral(" reclaimable from duplicates");
}

bool DuplicatesStore::offersSearch() const
{
    return (m_phase == DuplicatesPhase::results || m_phase == DuplicatesPhase::partial) && !m_groups.isEmpty();
}

bool DuplicatesStore::actionDisabled() const
{
    if (m_phase == DuplicatesPhase::scanning)
        return false;
    return std::none_of(m_folders.begin(), m_folders.end(),
                        [](const DuplicatesFolder& folder) { return folder.included && !folder.missing; });
}

QList<DuplicateGroup> DuplicatesStore::visibleGroups() const
{
    const QString search = m_query.trimmed().toLower();
    QList<DuplicateGroup> visible;
    for (const DuplicateGroup& group : m_groups) {
        if (m_settled.contains(group.id) && group.members.size() < 2)
            continue;
        const bool matches = search.isEmpty() || DuplicatesNaming::name(group).toLower().contains(search)
            || std::any_of(group.members.begin(), group.members.end(), [&search](const DuplicateFile& file) {
                   return file.path.text().toLower().contains(search);
               });
        if (matches)
            visible << group;
    }
    return visible;
}

QList<DuplicateGroup> DuplicatesStore::doneGroups() const
{
    QList<DuplicateGroup> done;
    for (const DuplicateGroup& group : m_groups)
        if (m_settled.contains(group.id) && group.members.size() < 2)
            done << group;
    return done;
}

std::optional<DuplicateGroup> DuplicatesStore::selectedGroup() const
{
    if (m_selection) {
        for (const DuplicateGroup& group : m_groups)
            if (group.id == *m_selection)
                return group;
    }
    const QList<DuplicateGroup> visible = visibleGroups();
    if (visible.isEmpty())
        return std::nullopt;
    return visible.first();
}

// ---- Folders -----------------------------------------------------------------

QString DuplicatesStore::foldersFile(const QString& supportDirectory)
{
    return supportDirectory + QStringLiteral("/duplicates-folders.json");
}

QString DuplicatesStore::historyFile(const QString& supportDirectory)
{
    return supportDirectory + QStringLiteral("/duplicates-history.json");
}

void DuplicatesStore::load()
{
    const QString home = withoutAHome() ? m_supportDirectory : LarkspanRuntime::homeURL();
    if (m_persists) {
        const auto bytes = RegularFile::read(foldersFile(m_supportDirectory), kFoldersFileLimit);
        if (bytes) {
            if (std::optional<Memory> memory = Memory::decode(*bytes)) {
                m_folders = memory->folders;
                m_minimum = minimumFrom(memory->minimum);
                publish();
                return;
            }
        }
    }
    m_folders = DuplicatesFolder::defaults(home);
    publish();
}

void DuplicatesStore::save()
{
    if (!m_persists)
        return;
    // A failure leaves the file as it was; the list in memory stays as changed.
    (void)JunkFile::replace(Memory{minimumText(m_minimum), m_folders}.encode(), foldersFile(m_supportDirectory));
}

void DuplicatesStore::toggleIncluded(const QString& path)
{
    if (m_phase == DuplicatesPhase::scanning)
        return;
    for (DuplicatesFolder& folder : m_folders) {
        if (folder.path == path) {
            folder.included = !folder.included;
            save();
            publish();
            return;
        }
    }
}

void DuplicatesStore::addFolder(const QString& path)
{
    // The folder picker hands over absolute paths; anything else would be
    // scanned from wherever the program runs.
    if (!path.startsWith(QLatin1Char('/')))
        return;
    const quint64 number = ++m_addNumber;
    m_adds.append({number, path, std::nullopt});
    readThenLand(
        this, m_functions.runsInline && m_functions.runsInline(),
        [path, home = LarkspanRuntime::homeURL(), facts = m_functions.volumeFacts, exists = m_functions.exists] {
            FolderRead read{facts(path), QString(), exists(path)};
            if (read.facts.external)
                read.homeVolume = facts(home).name;
            return read;
        },
        [this, number](const FolderRead& read) { landAdd(number, read); });
}

void DuplicatesStore::landAdd(quint64 number, const FolderRead& read)
{
    for (PendingAdd& pending : m_adds)
        if (pending.number == number)
            pending.read = read;
    // Each pick is judged against the list as the picks before it left it.
    while (!m_adds.isEmpty() && m_adds.first().read) {
        const PendingAdd next = m_adds.takeFirst();
        addPicked(next.path, *next.read);
    }
}

void DuplicatesStore::addPicked(const QString& path, const FolderRead& read)
{
    const DuplicatesVolume& facts = read.facts;
    if (facts.network) {
        m_notice = QStringLiteral("Network folders can't be scanned yet.");
        publish();
        return;
    }
    const QString added = withoutTrailingSlash(path);
    for (const DuplicatesFolder& folder : m_folders) {
        const QString listed = withoutTrailingSlash(folder.path);
        if (added == listed || added.startsWith(listed + QLatin1Char('/'))
            || listed.startsWith(added + QLatin1Char('/'))) {
            m_notice = QStringLiteral("Already included in ") + folder.name + QLatin1Char('.');
            publish();
            return;
        }
    }
    if (facts.external) {
        // The home folder's volume without a label of its own is said the
        // way a sentence names the startup disk.
        const QString& home = read.homeVolume;
        m_startupDisk = home.isEmpty() || home == DuplicatesVolume::startupDisk() ? QStringLiteral("the startup disk")
                                                                                   : home;
    }
    m_folders << DuplicatesFolder{path,          DuplicatesNaming::lastComponent(path), true, facts.external,
                                  facts.name,    !read.exists};
    m_notice.clear();
    save();
    publish();
}

void DuplicatesStore::removeFolder(const QString& path)
{
    m_folders.removeIf([&path](const DuplicatesFolder& folder) { return folder.path == path; });
    save();
    publish();
}

void DuplicatesStore::refreshFolders()
{
    if (!m_persists)
        return;
    const quint64 check = ++m_folderCheck;
    QStringList paths;
    for (const DuplicatesFolder& folder : std::as_const(m_folders))
        paths << folder.path;
    readThenLand(
        this, m_functions.runsInline && m_functions.runsInline(),
        [paths, exists = m_functions.exists] {
            QHash<QString, bool> missing;
            for (const QString& path : paths)
                missing.insert(path, !exists(path));
            return missing;
        },
        [this, check](const QHash<QString, bool>& missing) {
            if (check != m_folderCheck)
                return;
            // A folder added since keeps what its own read found.
            for (DuplicatesFolder& folder : m_folders) {
                const auto found = missing.constFind(folder.path);
                if (found != missing.cend())
                    folder.missing = *found;
            }
            publish();
        });
}

// ---- Scanning ------------------------------------------------------------------

void DuplicatesStore::apply(const DuplicateScan::Report& report)
{
    // The order of sortGroups, each group's name found once rather than at
    // every comparison: a large scan's groups hold hundreds of thousands of
    // copies, and this runs on the GUI thread.
    std::vector<qsizetype> order(std::size_t(report.groups.size()));
    std::vector<QString> names(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = qsizetype(i);
        names[i] = DuplicatesNaming::name(report.groups.at(qsizetype(i)));
    }
    const auto nameOf = [&](const DuplicateGroup& group) { return names[std::size_t(&group - report.groups.constData())]; };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return groupBefore(report.groups.at(a), report.groups.at(b), nameOf);
    });
    m_groups.clear();
    m_groups.reserve(report.groups.size());
    for (const qsizetype i : order)
        m_groups.append(report.groups.at(i));
    m_skips = report.skips;
    m_listed = report.listed;
    m_scannedAt = QDateTime::currentDateTimeUtc();
    m_ticks.clear();
    m_settled.clear();
    m_query.clear();
    // The last-copy alert belongs to the groups it was raised in.
    m_guardAlert.reset();
    m_selection = m_groups.isEmpty() ? std::nullopt : std::optional<QString>(m_groups.first().id);
    m_panelOpen = !m_groups.isEmpty();
    m_phase = m_groups.isEmpty() ? DuplicatesPhase::empty
                                 : (report.partial ? DuplicatesPhase::partial : DuplicatesPhase::results);
    m_banner = unreadableLine(m_skips);
    publish();
}

// ---- Rules -----------------------------------------------------------------------

QString DuplicatesStore::counted(qsizetype count, const char* one, const char* many)
{
    return count == 1 ? QString::fromLatin1(one)
                      : QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(many);
}

bool DuplicatesStore::sortGroups(const DuplicateGroup& a, const DuplicateGroup& b)
{
    return groupBefore(a, b, [](const DuplicateGroup& group) { return DuplicatesNaming::name(group); });
}

QString DuplicatesStore::unreadableLine(const QList<DuplicateSkip>& skips)
{
    QStringList paths;
    for (const DuplicateSkip& skip : skips)
        if (skip.reason == DuplicateSkipReason::unreadable)
            paths << skip.path;
    if (paths.isEmpty())
        return {};
    return QStringLiteral("Couldn't read ") + QString::number(paths.size()) + QStringLiteral(" folder(s): ")
        + paths.first() + QStringLiteral(". macOS didn't give Larkspan access to it.");
}

DuplicateScan::Gate DuplicatesStore::gate(const QString& containing)
{
    if (const std::optional<QString> fixture = LarkspanRuntime::fixtureHome())
        return DuplicateScan::Gate::test(*fixture);
    if (LarkspanRuntime::isRunningUnitTests())
        return DuplicateScan::Gate::test(containing);
    return DuplicateScan::Gate::production();
}

DuplicatesStore::Recheck DuplicatesStore::recheck(const DuplicateFile& file, const DuplicateScan::Gate& gate)
{
    if (!DuplicateScan::enforce(gate, {file.path.text()}))
        return {DuplicateMemberState::missing};
    if (!DuplicateScan::status(file.path)) {
        return {DuplicateScan::volumePresence(file) == DuplicateScan::VolumePresence::otherDevice
                    ? DuplicateMemberState::ejected
                    : DuplicateMemberState::missing};
    }
    if (isImmutable(file.path.native()))
        return {DuplicateMemberState::locked};
    // Read before the contents: a newcomer on the copy's inode number in
    // between reads as the copy below, and its later birth keeps it in place.
    const std::optional<SpaceMapIdentity> read = SpaceMapIdentity::readNative(file.path.native());
    const auto reverified = DuplicateScan::reverify(file, gate);
    if (!reverified)
        return {DuplicateMemberState::missing};
    if (reverified->isUnchanged()) {
        if (!read || read->device != file.device || read->fileID != file.inode)
            return {DuplicateMemberState::changed};
        return {DuplicateMemberState::unchanged, read->birth};
    }
    return {reverified->reason() == DuplicateSkipReason::unreadable ? DuplicateMemberState::missing
                                                                    : DuplicateMemberState::changed};
}
