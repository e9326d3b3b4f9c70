#include "platform/PlatformTrash.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "platform/FileNameText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformTrash {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr char kInfoSuffix[] = ".trashinfo";

// The components of an absolute path, or nothing when it has none or holds
// "." / ".." (which the kernel would read through links) or a NUL.
std::optional<QList<QByteArray>> componentsOf(const QByteArray& path)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..")
            return std::nullopt;
        parts << part;
    }
    return parts;
}

// Why a walk from "/" stopped.
struct WalkError {
    MoveError::Kind kind;
    int code;
};

// Opens the folder named by `parts` below the open folder `start` (from "/"
// when it is -1), one component at a time, never following a link.
Expected<FileDescriptor, WalkError> walk(const QList<QByteArray>& parts, int start = -1)
{
    FileDescriptor current(start < 0 ? ::open("/", kFolderFlags) : ::openat(start, ".", kFolderFlags));
    if (!current.valid())
        return unexpected(WalkError{MoveError::Kind::SystemRefused, errno});
    for (const QByteArray& part : parts) {
        FileDescriptor next(::openat(current.get(), part.constData(), kFolderFlags));
        if (!next.valid()) {
            const int error = errno;
            const std::optional<FileIdentity> what = FileIdentities::at(current.get(), part);
            if (what && what->isLink())
                return unexpected(WalkError{MoveError::Kind::ThroughLink, ELOOP});
            if (error == ENOENT || error == ENOTDIR)
                return unexpected(WalkError{MoveError::Kind::Missing, error});
            return unexpected(WalkError{MoveError::Kind::SystemRefused, error});
        }
        current = std::move(next);
    }
    return current;
}

// Opens (creating it, mode 0700, when missing) the folder `name` inside
// `parentFd`, never through a link. With `mustBeOurs`, the folder must be
// owned by this user and private, as a volume's per-user Trash must be.
Expected<FileDescriptor, int> privateFolder(int parentFd, const QByteArray& name, bool mustBeOurs)
{
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return unexpected(errno);
    FileDescriptor fd(::openat(parentFd, name.constData(), kFolderFlags));
    if (!fd.valid())
        return unexpected(errno == ENOTDIR || errno == ELOOP ? ENOTDIR : errno);
    if (mustBeOurs) {
        const std::optional<FileIdentity> identity = FileIdentities::at(fd.get(), {});
        if (!identity || identity->owner != ::geteuid() || (identity->mode & 07777) != 0700)
            return unexpected(EPERM);
    }
    return fd;
}

// Creates every missing folder of `path` with mode 0700; false on failure.
// These are the folders above the home Trash ($XDG_DATA_HOME and its
// parents), which the user may well have made links.
bool makePrivatePath(const QString& path, int* error)
{
    QString prefix;
    for (const QString& part : QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        const QByteArray p = native(prefix);
        if (::mkdir(p.constData(), 0700) == 0)
            continue;
        if (errno != EEXIST) {
            *error = errno;
            return false;
        }
        struct stat st {};
        if (::stat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *error = ENOTDIR;
            return false;
        }
    }
    return true;
}

// One Trash: its files/ and info/ folders open, where it is shown, and the
// folder that Path= records are relative to (empty: absolute records).
struct TrashPlace {
    FileDescriptor files;
    FileDescriptor info;
    QString filesPath;
    QByteArray recordBase;
};

Expected<TrashPlace, int> openTrashIn(int topFd, const QString& shownTop)
{
    TrashPlace place;
    auto files = privateFolder(topFd, "files", false);
    if (!files)
        return unexpected(files.error());
    auto info = privateFolder(topFd, "info", false);
    if (!info)
        return unexpected(info.error());
    place.files = std::move(*files);
    place.info = std::move(*info);
    place.filesPath = shownTop + QStringLiteral("/files");
    return place;
}

// The home Trash's top folder, opened (and made when `create`) as every
// route reaches it: the folders above it may be the user's links, the top
// itself may not.
Expected<FileDescriptor, int> homeTrashTop(bool create)
{
    const QFileInfo info(QDir::cleanPath(trashRoot()));
    int error = 0;
    if (create && !makePrivatePath(info.absolutePath(), &error))
        return unexpected(error);
    const FileDescriptor parent(::open(native(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return unexpected(errno);
    if (create)
        return privateFolder(parent.get(), native(info.fileName()), false);
    FileDescriptor top(::openat(parent.get(), native(info.fileName()).constData(), kFolderFlags));
    if (!top.valid())
        return unexpected(errno);
    return top;
}

Expected<TrashPlace, int> homeTrash()
{
    auto top = homeTrashTop(true);
    if (!top)
        return unexpected(top.error());
    return openTrashIn(top->get(), QDir::cleanPath(trashRoot()));
}

// Whether a volume mounted at `mountPoint` is one whose top may not receive
// a Trash folder: the root file system and the host's system folders.
bool isSystemVolume(const QString& mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return true;
    const std::shared_ptr<const HostLayout> layout = HostLayout::current();
    for (const QString& folder : layout->systemFolders) {
        const QString clean = QDir::cleanPath(folder);
        if (mountPoint == clean || mountPoint.startsWith(clean + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool isBelow(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/")
        return path.size() > 1 && path.startsWith('/');
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == '/';
}

// Whether a file system is mounted anywhere inside the folder `path`, which
// lies in the mount `mountId`: mounted below that path, or below the same
// folder of the file system as another mount shows it (a bind mount).
bool holdsMountPoint(const QByteArray& path, quint64 mountId, const QList<MountTable::Entry>& mounts)
{
    const MountTable::Entry* own = nullptr;
    for (const MountTable::Entry& entry : mounts)
        if (entry.mountId == mountId)
            own = &entry;
    for (const MountTable::Entry& entry : mounts)
        if (isBelow(entry.nativeMountPoint, path))
            return true;
    if (!own)
        return false;
    const QByteArray inside = MountTable::placeInFileSystem(*own, path);
    for (const MountTable::Entry& entry : mounts) {
        for (const MountTable::Entry& parent : mounts) {
            if (parent.mountId != entry.parentId || parent.device != own->device || parent.mountId == entry.mountId)
                continue;
            if (!entry.nativeMountPoint.startsWith(parent.nativeMountPoint))
                continue;
            if (isBelow(MountTable::placeInFileSystem(parent, entry.nativeMountPoint), inside))
                return true;
        }
    }
    return false;
}

std::optional<MoveError::Kind> mountRefusalIn(const FileIdentity& folder, const FileIdentity& item,
                                              const QByteArray& path, const QList<MountTable::Entry>& mounts)
{
    if (folder.mountDiffers(item))
        return MoveError::Kind::MountPoint;
    if (item.isFolder() && holdsMountPoint(path, item.mountId, mounts))
        return MoveError::Kind::HoldsMountPoint;
    return std::nullopt;
}

// The name the item gets in files/ on attempt `attempt`: the name itself,
// then with a number before its extension; shortened (on a character
// boundary) so that the record's name fits the file system's limit.
QByteArray candidateName(const QByteArray& name, int attempt, qsizetype limit)
{
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || name.size() - dot > 16)
        dot = name.size();
    QByteArray stem = name.left(dot);
    const QByteArray extension = name.mid(dot);
    QByteArray suffix;
    if (attempt > 0 && attempt < 100)
        suffix = '.' + QByteArray::number(attempt + 1);
    else if (attempt >= 100)
        suffix = '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const qsizetype room = limit - suffix.size() - extension.size();
    if (stem.size() > room) {
        qsizetype cut = std::max<qsizetype>(room, 1);
        while (cut > 1 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    return stem + suffix + extension;
}

QByteArray infoRecord(const QByteArray& recordedPath)
{
    return "[Trash Info]\nPath=" + recordedPath.toPercentEncoding("/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + '\n';
}


// Renames without ever replacing: on a file system that cannot promise that,
// a file is linked (which never replaces either); folders are renamed only
// after a look shows the name free, inside a Trash folder that only we write.
int renameNoReplace(int fromFd, const QByteArray& from, int toFd, const QByteArray& to, bool isFolder)
{
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (!isFolder) {
        if (::linkat(fromFd, from.constData(), toFd, to.constData(), 0) != 0)
            return errno;
        ::unlinkat(fromFd, from.constData(), 0);
        return 0;
    }
    struct stat st {};
    if (::fstatat(toFd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from.constData(), toFd, to.constData()) == 0 ? 0 : errno;
}

int injected(const MoveHooks& hooks, MoveStep step) { return hooks.fault ? hooks.fault(step) : 0; }

// Renames for a put-back: never replaces, and never falls back to a plain
// rename. Where the file system cannot promise "no replace", a file (or a
// link) is linked under the original name, which fails on a taken name, and
// then removed from the Trash; a folder stays. 0 or the errno.
int putBackNoReplace(int fromFd, const QByteArray& from, int toFd, const QByteArray& to, bool isFolder,
                     const MoveHooks& hooks)
{
    int error = injected(hooks, MoveStep::restore);
    if (error == 0) {
        if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        error = errno;
    }
    if ((error != EINVAL && error != ENOSYS) || isFolder)
        return error;
    if (::linkat(fromFd, from.constData(), toFd, to.constData(), 0) != 0)
        return errno;
    ::unlinkat(fromFd, from.constData(), 0);
    return 0;
}

// The trashed item's folder: the home Trash's files/ as the move opens it,
// else a folder walked from the base without following a link.
Expected<FileDescriptor, WalkError> trashedFolder(const QByteArray& folderPath, const QList<QByteArray>& parts,
                                                  int base, const QByteArray& basePath)
{
    if (basePath == "/" && folderPath == native(QDir::cleanPath(trashFolder()))) {
        auto top = homeTrashTop(false);
        if (!top)
            return unexpected(WalkError{MoveError::Kind::Missing, top.error()});
        return walk({QByteArrayLiteral("files")}, top->get());
    }
    return walk(parts, base);
}

// Removes the record of an item put back out of a Trash's files/ folder:
// "<name>.trashinfo" in the info/ folder beside it, a regular file only.
void dropRecord(int filesFolder, const QByteArray& name)
{
    const FileDescriptor top(::openat(filesFolder, "..", kFolderFlags));
    if (!top.valid())
        return;
    const FileDescriptor info(::openat(top.get(), "info", kFolderFlags));
    if (!info.valid())
        return;
    const QByteArray record = name + kInfoSuffix;
    struct stat st {};
    if (::fstatat(info.get(), record.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::unlinkat(info.get(), record.constData(), 0);
}

} // namespace

QString trashRoot()
{
#ifdef Q_OS_MACOS
    return QDir::homePath() + QStringLiteral("/.Trash");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
#endif
}

QString trashFolder()
{
#ifdef Q_OS_MACOS
    return trashRoot();
#else
    return trashRoot() + QStringLiteral("/files");
#endif
}

QString MoveError::description() const
{
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case Kind::Missing:
        return QStringLiteral("“%1” couldn’t be moved to the Trash because it no longer exists.").arg(name);
    case Kind::CannotPrepare:
        return QStringLiteral("The Trash folder couldn’t be created.");
    case Kind::MountPoint:
    case Kind::HoldsMountPoint:
        return QStringLiteral("“%1” couldn’t be moved to the Trash because another volume is mounted there.")
            .arg(name);
    case Kind::NoSafeTrash:
        return QStringLiteral("“%1” couldn’t be moved to the Trash because its volume has no Trash Larkspan can use.")
            .arg(name);
    case Kind::StuckInTrash:
        return QStringLiteral("“%1” changed while it was being moved, and what was moved couldn’t be put back.")
            .arg(name);
    case Kind::UnclearPath:
    case Kind::ThroughLink:
    case Kind::ChangedDuringMove:
        return QStringLiteral("“%1” couldn’t be moved to the Trash safely, so it was left in place.").arg(name);
    case Kind::SystemRefused:
        break;
    }
    if (code != 0)
        return QStringLiteral("“%1” couldn’t be moved to the Trash (%2).")
            .arg(name, QString::fromLocal8Bit(std::strerror(code)));
    return QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(name);
}

QString MoveError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::CannotPrepare:
        return QStringLiteral("Check that your home folder can be written to.");
    case Kind::ChangedDuringMove:
        return QStringLiteral("The item changed while it was being moved. Scan again and retry.");
    case Kind::StuckInTrash:
        return QStringLiteral("It is in the Trash, where you can put it back.");
    default:
        return {};
    }
}

std::optional<MoveError::Kind> mountRefusal(const FileIdentity& folder, const FileIdentity& item, const QString& path)
{
    return mountRefusalIn(folder, item, native(path), MountTable::readNow());
}

QString PutBackError::description() const
{
    const QString name = path.section(QLatin1Char('/'), -1);
    switch (kind) {
    case Kind::MissingParent:
        return QStringLiteral("The original folder is gone.");
    case Kind::Missing:
        return QStringLiteral("“%1” is no longer in the Trash.").arg(name);
    case Kind::Taken:
        return QStringLiteral("“%1” couldn’t be put back because an item with the same name is already there.")
            .arg(name);
    case Kind::NotTheItem:
        return QStringLiteral("“%1” couldn’t be put back because the item in the Trash is no longer the one moved.")
            .arg(name);
    case Kind::StuckOutside:
        return QStringLiteral("Another item had taken the place of “%1” in the Trash and came out in its stead. "
                              "It couldn’t go back into the Trash.")
            .arg(name);
    case Kind::UnclearPath:
        return QStringLiteral("“%1” couldn’t be put back safely, so it stays in the Trash.").arg(name);
    case Kind::SystemRefused:
        break;
    }
    if (code != 0)
        return QStringLiteral("“%1” couldn’t be put back (%2).").arg(name, QString::fromLocal8Bit(std::strerror(code)));
    return QStringLiteral("“%1” couldn’t be put back.").arg(name);
}

std::optional<FileIdentity> identify(const QString& path)
{
    return identifyNative(native(path));
}

std::optional<FileIdentity> identifyNative(const QByteArray& path)
{
    const std::optional<QList<QByteArray>> parts = componentsOf(path);
    if (!parts || parts->isEmpty())
        return std::nullopt;
    auto parent = walk(parts->mid(0, parts->size() - 1));
    if (!parent)
        return std::nullopt;
    return FileIdentities::at(parent->get(), parts->last());
}

Expected<QString, MoveError> moveToTrash(const QString& path, const MoveHooks& hooks,
                                         const std::optional<FileIdentity>& expected)
{
    auto landed = moveToTrashNative(native(path), hooks, expected);
    if (!landed) {
        MoveError error = landed.error();
        error.path = path;
        return unexpected(std::move(error));
    }
    return FileNameText::shown(*landed);
}

Expected<QByteArray, MoveError> moveToTrashNative(const QByteArray& nativePath, const MoveHooks& hooks,
                                                  const std::optional<FileIdentity>& expected)
{
    const QString path = FileNameText::shown(nativePath);
    const auto fail = [&](MoveError::Kind kind, int code = 0) {
        return unexpected(MoveError{kind, path, code});
    };
    const std::optional<QList<QByteArray>> parts = componentsOf(nativePath);
    if (!parts || parts->isEmpty())
        return fail(MoveError::Kind::UnclearPath);
    const QByteArray name = parts->last();
    const QList<QByteArray> parentParts = parts->mid(0, parts->size() - 1);
    QByteArray cleanPath;
    for (const QByteArray& part : *parts)
        cleanPath += '/' + part;

    auto parent = walk(parentParts);
    if (!parent)
        return fail(parent.error().kind, parent.error().code);
    const std::optional<FileIdentity> folder = FileIdentities::at(parent->get(), {});
    const std::optional<FileIdentity> before = FileIdentities::at(parent->get(), name);
    if (!before)
        return fail(errno == ENOENT || errno == ENOTDIR ? MoveError::Kind::Missing : MoveError::Kind::SystemRefused,
                    errno);
    if (!folder)
        return fail(MoveError::Kind::SystemRefused, errno);
    if (expected && !before->sameItem(*expected))
        return fail(MoveError::Kind::ChangedDuringMove);
    const QList<MountTable::Entry> mounts = MountTable::readNow();
    if (const std::optional<MoveError::Kind> refused = mountRefusalIn(*folder, *before, cleanPath, mounts))
        return fail(*refused);

    // The home Trash when the item lies on the home Trash's mount; else the
    // per-user Trash at the top of the item's own volume.
    auto place = homeTrash();
    if (!place)
        return fail(MoveError::Kind::CannotPrepare, place.error());
    const std::optional<FileIdentity> homeFiles = FileIdentities::at(place->files.get(), {});
    if (!homeFiles)
        return fail(MoveError::Kind::CannotPrepare, errno);
    const bool sameMount = homeFiles->device == before->device
        && (!homeFiles->knowsMountId || !before->knowsMountId || homeFiles->mountId == before->mountId);
    if (!sameMount) {
        const MountTable::Entry* own = nullptr;
        for (const MountTable::Entry& entry : mounts)
            if (entry.mountId == before->mountId && (own == nullptr || entry.nativeMountPoint.size() > own->nativeMountPoint.size()))
                own = &entry;
        // A view (a bind mount of a folder) is no volume: its top is a folder
        // somewhere inside another one, perhaps a protected one, and a Trash
        // made there would be made in that folder.
        if (!own || !before->knowsMountId || own->isView() || isSystemVolume(own->mountPoint)
            || !(own->nativeMountPoint == "/" || isBelow(cleanPath, own->nativeMountPoint)))
            return fail(MoveError::Kind::NoSafeTrash);
        const std::optional<QList<QByteArray>> topParts = componentsOf(own->nativeMountPoint);
        if (!topParts)
            return fail(MoveError::Kind::NoSafeTrash);
        auto top = walk(*topParts);
        if (!top)
            return fail(MoveError::Kind::NoSafeTrash, top.error().code);
        const QByteArray trashName = ".Trash-" + QByteArray::number(::geteuid());
        auto volumeTrash = privateFolder(top->get(), trashName, true);
        if (!volumeTrash)
            return fail(MoveError::Kind::NoSafeTrash, volumeTrash.error());
        const QString shownTop = QFile::decodeName(own->nativeMountPoint) + QLatin1Char('/') + QFile::decodeName(trashName);
        auto opened = openTrashIn(volumeTrash->get(), shownTop);
        if (!opened)
            return fail(MoveError::Kind::NoSafeTrash, opened.error());
        const std::optional<FileIdentity> files = FileIdentities::at(opened->files.get(), {});
        if (!files || files->owner != ::geteuid() || files->device != before->device
            || (files->knowsMountId && files->mountId != before->mountId))
            return fail(MoveError::Kind::NoSafeTrash);
        opened->recordBase = own->nativeMountPoint;
        place = std::move(opened);
    }

    // The record's path: absolute in the home Trash, relative to the
    // volume's top in a volume's own Trash.
    QByteArray recorded = cleanPath;
    if (!place->recordBase.isEmpty())
        recorded = cleanPath.mid(place->recordBase == "/" ? 1 : place->recordBase.size() + 1);
    const QByteArray record = infoRecord(recorded);

    long nameMax = ::fpathconf(place->info.get(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = 255;
    const qsizetype limit = qsizetype(nameMax) - qsizetype(sizeof kInfoSuffix - 1);

    // The record is written under a private name first and renamed into
    // place without replacing anything: it reserves the item's name in
    // files/, and a reader never sees half a record. It is not synced, as
    // desktops do not sync theirs: a sync per item would make trashing a
    // thousand files take seconds.
    const QByteArray draft = ".larkspan-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    {
        const FileDescriptor out(::openat(place->info.get(), draft.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid())
            return fail(MoveError::Kind::CannotPrepare, errno);
        if (!writeAllTo(out.get(), record)) {
            const int error = errno;
            ::unlinkat(place->info.get(), draft.constData(), 0);
            return fail(MoveError::Kind::CannotPrepare, error);
        }
    }
    const auto dropDraft = [&] { ::unlinkat(place->info.get(), draft.constData(), 0); };

    constexpr int kAttempts = 200;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QByteArray landed = candidateName(name, attempt, limit);
        const QByteArray infoName = landed + kInfoSuffix;
        const int reserved = renameNoReplace(place->info.get(), draft, place->info.get(), infoName, false);
        if (reserved == EEXIST)
            continue;
        if (reserved != 0) {
            dropDraft();
            return fail(MoveError::Kind::CannotPrepare, reserved);
        }
        const auto dropRecord = [&] { ::unlinkat(place->info.get(), infoName.constData(), 0); };

        if (hooks.beforeMove)
            hooks.beforeMove();
        int moved = injected(hooks, MoveStep::moveItem);
        if (moved == 0)
            moved = renameNoReplace(parent->get(), name, place->files.get(), landed, before->isFolder());
        if (moved == EEXIST) {
            // Something sits in files/ under this name without a record.
            // The record becomes the draft again for the next name.
            if (::renameat(place->info.get(), infoName.constData(), place->info.get(), draft.constData()) != 0) {
                const int error = errno;
                dropRecord();
                return fail(MoveError::Kind::CannotPrepare, error);
            }
            continue;
        }
        if (moved != 0) {
            dropRecord();
            if (moved == ENOENT)
                return fail(MoveError::Kind::Missing, moved);
            if (moved == EBUSY)
                return fail(MoveError::Kind::MountPoint, moved);
            return fail(MoveError::Kind::SystemRefused, moved);
        }

        // Another item may have taken the path between the checks and the
        // move: it goes back where it was, and its record stays unless it is
        // back, so that the Trash can still restore it.
        if (const std::optional<MoveError> stranger =
                checkLanded(place->files.get(), landed, parent->get(), name, *before, path, hooks)) {
            if (stranger->kind == MoveError::Kind::ChangedDuringMove)
                dropRecord();
            return unexpected(*stranger);
        }
        return QByteArray(native(place->filesPath) + '/' + landed);
    }
    dropDraft();
    return fail(MoveError::Kind::SystemRefused, EEXIST);
}

std::optional<MoveError> checkLanded(int trashFd, const QByteArray& landed, int folderFd, const QByteArray& name,
                                     const FileIdentity& before, const QString& path, const MoveHooks& hooks)
{
    const std::optional<FileIdentity> after = FileIdentities::at(trashFd, landed);
    if (after && after->sameItem(before))
        return std::nullopt;
    int back = injected(hooks, MoveStep::putBack);
    if (back == 0)
        back = renameNoReplace(trashFd, landed, folderFd, name, after ? after->isFolder() : false);
    if (back != 0)
        return MoveError{MoveError::Kind::StuckInTrash, path, back};
    return MoveError{MoveError::Kind::ChangedDuringMove, path, 0};
}

Expected<Done, PutBackError> putBack(const QByteArray& trashed, const QByteArray& original,
                                     const std::optional<FileIdentity>& expected, const MoveHooks& hooks,
                                     const QByteArray& base)
{
    const QString shownOriginal = FileNameText::shown(original);
    const auto fail = [&](PutBackError::Kind kind, int code = 0) {
        return unexpected(PutBackError{kind, shownOriginal, code});
    };
    const std::optional<QList<QByteArray>> baseParts = componentsOf(base);
    const std::optional<QList<QByteArray>> from = componentsOf(trashed);
    const std::optional<QList<QByteArray>> to = componentsOf(original);
    if (!baseParts || !from || !to)
        return fail(PutBackError::Kind::UnclearPath);
    const qsizetype depth = baseParts->size();
    // Both items lie strictly below the base; everything below it is walked.
    if (from->size() <= depth || to->size() <= depth || from->mid(0, depth) != *baseParts
        || to->mid(0, depth) != *baseParts)
        return fail(PutBackError::Kind::UnclearPath);

    // The base itself may lie below a link (a test home under a linked
    // temporary folder); nothing below it is followed.
    const FileDescriptor baseFd(::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!baseFd.valid())
        return fail(PutBackError::Kind::MissingParent, errno);

    const QList<QByteArray> toFolder = to->mid(depth, to->size() - depth - 1);
    auto parent = walk(toFolder, baseFd.get());
    if (!parent) {
        const MoveError::Kind kind = parent.error().kind;
        if (kind == MoveError::Kind::Missing || kind == MoveError::Kind::ThroughLink)
            return fail(PutBackError::Kind::MissingParent, parent.error().code);
        return fail(PutBackError::Kind::SystemRefused, parent.error().code);
    }

    QByteArray trashedFolderPath;
    for (qsizetype i = 0; i + 1 < from->size(); ++i)
        trashedFolderPath += '/' + from->at(i);
    auto holder = trashedFolder(trashedFolderPath, from->mid(depth, from->size() - depth - 1), baseFd.get(), base);
    if (!holder)
        return fail(PutBackError::Kind::Missing, holder.error().code);
    const QByteArray& fromName = from->last();
    const std::optional<FileIdentity> item = FileIdentities::at(holder->get(), fromName);
    if (!item)
        return fail(PutBackError::Kind::Missing, errno);
    if (expected && !item->sameItem(*expected))
        return fail(PutBackError::Kind::NotTheItem);

    if (hooks.beforeMove)
        hooks.beforeMove();
    const int moved = putBackNoReplace(holder->get(), fromName, parent->get(), to->last(), item->isFolder(), hooks);
    if (moved == EEXIST || moved == ENOTEMPTY)
        return fail(PutBackError::Kind::Taken, moved);
    if (moved == ENOENT) {
        // The original folder went away after it was opened, or the item did.
        if (FileIdentities::at(holder->get(), fromName))
            return fail(PutBackError::Kind::MissingParent, moved);
        return fail(PutBackError::Kind::Missing, moved);
    }
    if (moved != 0)
        return fail(PutBackError::Kind::SystemRefused, moved);
    const std::optional<FileIdentity> after = FileIdentities::at(parent->get(), to->last());
    if (!after) {
        // What came out went again before it could be looked at: nothing
        // checked stands at the original place, so it is not called back.
        return fail(PutBackError::Kind::Missing, errno);
    }
    if (!after->sameItem(*item)) {
        // Another item took the name in the Trash between the look and the
        // rename: it goes back under that name, where its record still is.
        const int back = renameNoReplace(parent->get(), to->last(), holder->get(), fromName, after->isFolder());
        return fail(back == 0 ? PutBackError::Kind::NotTheItem : PutBackError::Kind::StuckOutside, back);
    }
    if (from->size() >= 2 && from->at(from->size() - 2) == "files")
        dropRecord(holder->get(), fromName);
    return Done{};
}

} // namespace PlatformTrash
