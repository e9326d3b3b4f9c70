/*
 * Picks the program to start for an uninstall command by building, or reusing, a private copy of
 * the engine's scripts in which one loop header of brew.sh is replaced. executable() takes the
 * lock, finds the cache root and calls prepare(), which reads the launcher, finds its script
 * folder, patches the library text in memory and looks for a finished copy named after
 * fingerprint(). If that copy is absent or fails its checks, a new one is built in a staging
 * folder and renamed into place. Helpers report failure as an empty optional or false, which
 * executable() turns back into the path it was given.
 */
#include "engine/Bash32UninstallLaunch.h"

#include "engine/EngineText.h"
#include "platform/ProgramIdentity.h"
#include "platform/ChildProcess.h"
#include "platform/FolderRemoval.h"
#include "platform/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace Bash32UninstallLaunch {

namespace {

// Held through the whole of executable()'s staging, so two threads cannot build or replace the
// same copy together. The mutex is not recursive: code that already holds it must call
// cacheRootLocked(), because cacheRoot() would lock it a second time.
std::mutex& stagingLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by stagingLock().
std::optional<QString>& cacheRootOverrideStorage()
{
    static std::optional<QString> root;
    return root;
}

// Relative to the script folder and without a leading slash, because mirror() and
// mirrorIsComplete() compare it with the relative paths they build up while descending.
const QString kBrewPath = QStringLiteral("lib/uninstall/brew.sh");

// Refuses bytes that are not valid UTF-8 instead of replacing them, since a launcher read here is
// written out again and would otherwise differ from the original. The stateless decoder also
// reports a sequence cut off at the end as an error.
std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this test a partly read script
    // would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool writeAtomically(const QString& text, const QString& path, unsigned mode = 0644)
{
    return SafeFileWrite::replaceInOwnFolder(path, text.toUtf8(), mode).hasValue();
}

// The copied launcher is started directly, and prepare() reuses a copy only if its launcher is
// executable, hence 0755 instead of the default mode.
bool writeExecutable(const QString& text, const QString& path)
{
    return writeAtomically(text, path, 0755);
}

struct Entry {
    QString name;
    bool realFolder = false; // a folder, not a symbolic link to one
};

// Every entry of a folder, or nothing when any part of the listing fails: a
// folder that cannot be read completely must never pass for an empty one.
std::optional<QList<Entry>> listFolder(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    QList<Entry> entries;
    bool complete = true;
    for (;;) {
        // readdir() returns null both at the end and on failure, and only errno tells them apart.
        // It is cleared before each call so that an older error is not taken for a new one.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        // The entry itself is examined, not what it points to. A link to a folder therefore counts
        // as a plain entry and is linked rather than descended into, which also keeps a link to a
        // parent folder from causing endless recursion.
        struct stat info {};
        const QString name = QFile::decodeName(raw);
        // A name our paths cannot carry back to the same bytes could not be
        // linked faithfully.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || QFile::encodeName(name) != raw) {
            complete = false;
            break;
        }
        entries.append({name, S_ISDIR(info.st_mode)});
    }
    ::closedir(dir);
    if (!complete)
        return std::nullopt;
    return entries;
}

// Mirrors `source` into `destination`: real folders are descended into,
// everything else (files, and symbolic links to anything) becomes a symbolic
// link to the engine's own entry, except brew.sh, which is written patched.
bool mirror(const QString& source, const QString& destination, const QString& relative,
            const QString& patchedBrew)
{
    if (!QDir().mkpath(destination))
        return false;
    const std::optional<QList<Entry>> entries = listFolder(source);
    if (!entries)
        return false;
    for (const Entry& entry : *entries) {
        const QString target = destination + QLatin1Char('/') + entry.name;
        const QString path = relative.isEmpty() ? entry.name : relative + QLatin1Char('/') + entry.name;
        const QString entryPath = source + QLatin1Char('/') + entry.name;
        if (entry.realFolder) {
            if (!mirror(entryPath, target, path, patchedBrew))
                return false;
        } else if (path == kBrewPath) {
            // The path test comes before linking, so brew.sh becomes a regular file in the copy
            // even when the engine's own entry is a symbolic link. Writing through such a link
            // would change the installation.
            if (!writeAtomically(patchedBrew, target))
                return false;
        } else if (!QFile::link(entryPath, target)) {
            return false;
        }
    }
    return true;
}

// A symbolic link's text as written, or nothing.
QByteArray linkTarget(const QString& link)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    // readlink() cuts a long target without reporting it, so a completely filled buffer counts as
    // failure. The empty result then matches no expected path in mirrorIsComplete().
    if (length < 0 || length >= target.size())
        return {};
    target.truncate(length);
    return target;
}

// Whether `destination` mirrors every entry of `source` as mirror() makes it:
// the same real folders, a link to each other entry, a file for brew.sh. A
// copy left incomplete, or an engine that gained files since, fails.
bool mirrorIsComplete(const QString& source, const QString& destination, const QString& relative)
{
    const std::optional<QList<Entry>> entries = listFolder(source);
    if (!entries)
        return false;
    for (const Entry& entry : *entries) {
        const QString target = destination + QLatin1Char('/') + entry.name;
        const QString path = relative.isEmpty() ? entry.name : relative + QLatin1Char('/') + entry.name;
        struct stat info {};
        // lstat() looks at the copy's own entry. With stat(), a link to a folder would pass for
        // the real folder that is expected here.
        if (::lstat(QFile::encodeName(target).constData(), &info) != 0)
            return false;
        if (entry.realFolder) {
            if (!S_ISDIR(info.st_mode) || !mirrorIsComplete(source + QLatin1Char('/') + entry.name, target, path))
                return false;
        } else if (path == kBrewPath) {
            // Only the file type is tested here. The text of brew.sh is checked by prepare() when
            // it considers reusing a copy.
            if (!S_ISREG(info.st_mode))
                return false;
        } else if (!S_ISLNK(info.st_mode)
                   || linkTarget(target) != QFile::encodeName(source + QLatin1Char('/') + entry.name)) {
            return false;
        }
    }
    return true;
}

// Removes a staged folder without following its links into the engine's own
// installation, and without reaching into anything mounted inside it.
void removeStaged(const QString& path)
{
    FolderRemoval::removeTree(path);
}

// Everything that can rule out a copy is tested first, in memory, before anything is written below
// the root. An empty result means that the caller launches the located executable.
std::optional<QString> prepare(const QString& real, const QString& root)
{
    const std::optional<QString> launcher = readUtf8(real);
    if (!launcher)
        return std::nullopt;
    const std::optional<QString> scriptDir = scriptDirectory(*launcher, real);
    if (!scriptDir)
        return std::nullopt;

    QFile brewFile(*scriptDir + QLatin1Char('/') + kBrewPath);
    if (!brewFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray brewBytes = brewFile.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString brew = decoder.decode(brewBytes);
    // Without the exact loop text there is nothing to patch, so an engine whose library words it
    // differently runs from its own folder.
    if (decoder.hasError() || !brew.contains(vulnerableLoop()))
        return std::nullopt;
    QString patched = brew;
    patched.replace(vulnerableLoop(), guardedLoop());
    if (patched == brew || patched.contains(vulnerableLoop()))
        return std::nullopt;
    // A trial whose result is dropped: it turns away a script folder that cannot be quoted before
    // any file is made. The launcher that is kept is rewritten further down with the copy's
    // folder.
    if (!rewriteLauncher(*launcher, *scriptDir))
        return std::nullopt;

    // The name depends on the unpatched library bytes, the script folder and the replacement text,
    // so a change to one of them leads to a different folder instead of an outdated copy.
    const QString staged = root + QLatin1Char('/') + fingerprint(brewBytes, *scriptDir);
    const QString stagedLauncher = staged + QStringLiteral("/mo");
    const QString stagedLibexec = staged + QStringLiteral("/libexec");

    // A copy found by name is still checked in full, because files in a cache folder can disappear
    // and the engine's folder can change while brew.sh stays the same. If a check fails, the code
    // below rebuilds the copy.
    if (ChildProcess::isExecutableFile(stagedLauncher)) {
        const std::optional<QString> stagedBrew = readUtf8(stagedLibexec + QLatin1Char('/') + kBrewPath);
        if (stagedBrew && stagedBrew->contains(guardedLoop()) && !stagedBrew->contains(vulnerableLoop())
            && mirrorIsComplete(*scriptDir, stagedLibexec, QString()))
            return stagedLauncher;
    }

    // Staging sits under the same root as the final folder because rename() cannot move between
    // file systems. The random part keeps other processes from using the same name.
    const QString staging = root + QStringLiteral("/staging-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Runs on each return from here on. After a successful rename the staging path names nothing
    // any more, so the finished copy is not touched.
    struct RemoveStaging {
        QString path;
        ~RemoveStaging() { removeStaged(path); }
    } cleanup{staging};

    // The whole copy, launcher included, is made and checked in the staging
    // folder; only a complete one is renamed into place.
    const QString stagingLibexec = staging + QStringLiteral("/libexec");
    if (!mirror(*scriptDir, stagingLibexec, QString(), patched))
        return std::nullopt;
    // The launcher must name the final folder, not the staging one, whose path is gone after the
    // rename.
    const std::optional<QString> rewritten = rewriteLauncher(*launcher, stagedLibexec);
    if (!rewritten || !writeExecutable(*rewritten, staging + QStringLiteral("/mo")))
        return std::nullopt;
    if (!mirrorIsComplete(*scriptDir, stagingLibexec, QString()))
        return std::nullopt;
    if (!QDir().mkpath(root))
        return std::nullopt;
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well. A
    // real folder is removed as a tree, while a link or file is removed by itself, leaving a
    // link's target alone.
    if (QFileInfo::exists(staged) || QFileInfo(staged).isSymLink()) {
        QFileInfo existing(staged);
        if (existing.isDir() && !existing.isSymLink()) {
            if (!FolderRemoval::removeTree(staged))
                return std::nullopt;
        } else if (!QFile::remove(staged)) {
            return std::nullopt;
        }
    }
    // The lock does not reach other processes. If one of them fills this name after the removal
    // above, rename() fails on the non-empty folder and this run uses the located executable.
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(staged).constData()) != 0)
        return std::nullopt;
    return stagedLauncher;
}

} // namespace

const QString& vulnerableLoop()
{
    static const QString text = QStringLiteral(R"(for existing in "${uniq[@]}"; do)");
    return text;
}

// The + operator reaches the inner expansion only when the array has something set. This text must
// not contain vulnerableLoop(), or prepare() would reject its own patch.
const QString& guardedLoop()
{
    static const QString text = QStringLiteral(R"(for existing in "${uniq[@]+"${uniq[@]}"}"; do)");
    return text;
}

// Waits for a staging in progress, so the root cannot change halfway through one. Copies under the
// previous root stay where they are.
void setCacheRootOverride(const std::optional<QString>& root)
{
    const std::lock_guard guard(stagingLock());
    cacheRootOverrideStorage() = root;
}

namespace {
// Requires stagingLock().
std::optional<QString> cacheRootLocked()
{
    // An override is used exactly as given, without the bundle identifier or subfolder that the
    // default path gets.
    if (cacheRootOverrideStorage())
        return cacheRootOverrideStorage();
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        return std::nullopt;
    return caches + QLatin1Char('/') + ProgramIdentity::bundleIdentifier() + QStringLiteral("/bash32-uninstall");
}
} // namespace

std::optional<QString> cacheRoot()
{
    const std::lock_guard guard(stagingLock());
    return cacheRootLocked();
}

QString executable(const QString& located, const QStringList& arguments)
{
    // Tested before locking, so other commands do not wait for a staging. The arguments
    // "uninstall", "x" go on to staging, whereas "x", "uninstall" return the located path.
    if (arguments.isEmpty() || arguments.first() != QLatin1String("uninstall"))
        return located;
    const std::lock_guard guard(stagingLock());
    const std::optional<QString> root = cacheRootLocked();
    if (!root)
        return located;
    return prepare(located, *root).value_or(located);
}

// Reads the folder from the first SCRIPT_DIR= line, the same line that rewriteLauncher() replaces;
// the two must agree. For a launcher at /opt/bin/mo, the value "../libexec" gives
// /opt/bin/../libexec.
std::optional<QString> scriptDirectory(const QString& launcherText, const QString& launcherPath)
{
    static const QString key = QStringLiteral("SCRIPT_DIR=");
    std::optional<QString> value;
    for (const QString& text : EngineText::nonEmptyLines(launcherText)) {
        const QString line = EngineText::trimBlanks(text);
        if (line.startsWith(key)) {
            value = line.mid(key.size());
            break;
        }
    }
    if (!value)
        return std::nullopt;

    QString folder = *value;
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    const bool singleQuoted = folder.size() >= 2 && folder.startsWith(QLatin1Char('\''))
        && folder.endsWith(QLatin1Char('\''));
    const bool doubleQuoted = !singleQuoted && folder.size() >= 2
        && folder.startsWith(QLatin1Char('"')) && folder.endsWith(QLatin1Char('"'));
    if (singleQuoted || doubleQuoted) {
        folder = folder.mid(1, folder.size() - 2);
    } else if (folder.contains(QLatin1Char(' ')) || folder.contains(QLatin1Char('\t'))
               || folder.contains(QLatin1Char('$'))) {
        // Unquoted text the shell would expand or split: not a plain path.
        return std::nullopt;
    }
    if (folder.isEmpty())
        return std::nullopt;
    if (folder.startsWith(QLatin1Char('/')))
        return folder;
    // Relative to the launcher's own folder, as named (links not resolved).
    const qsizetype slash = launcherPath.lastIndexOf(QLatin1Char('/'));
    // For a launcher directly under the root, such as /mo, the last slash is at 0 and the folder
    // is "/". No second slash is then added, so "libexec" gives /libexec.
    const QString launcherFolder = slash <= 0 ? QStringLiteral("/") : launcherPath.left(slash);
    return launcherFolder + (launcherFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
        + folder;
}

std::optional<QString> rewriteLauncher(const QString& launcherText, const QString& scriptDirectory)
{
    // The new line quotes the path in single quotes, which cannot hold one.
    if (scriptDirectory.contains(QLatin1Char('\'')) || scriptDirectory.contains(QLatin1Char('\n')))
        return std::nullopt;
    // Empty parts are kept so that blank lines and a final line feed survive the join. Only the
    // first matching line changes, and it loses its indentation.
    QStringList lines = launcherText.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (QString& line : lines) {
        if (EngineText::trimBlanks(line).startsWith(QLatin1String("SCRIPT_DIR="))) {
            line = QStringLiteral("SCRIPT_DIR='") + scriptDirectory + QLatin1Char('\'');
            return lines.join(QLatin1Char('\n'));
        }
    }
    return std::nullopt;
}

// A 64-bit FNV-1a hash in hexadecimal, a dash and the library's size in bytes: a brew.sh of 5120
// bytes gives a name ending in -5120. The hash serves to name folders, and its unsigned
// multiplication wraps by design.
QString fingerprint(const QByteArray& brew, const QString& scriptDirectory)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    auto mix = [&hash](const QByteArray& bytes) {
        for (const char byte : bytes) {
            // char may be signed. Without the cast, a byte above 0x7f would be sign-extended and
            // flip the upper bits too, making the name depend on the platform.
            hash ^= static_cast<quint8>(byte);
            hash *= 0x100000001b3ULL;
        }
    };
    mix(brew);
    mix(scriptDirectory.toUtf8());
    mix(QByteArrayLiteral("\n"));
    mix(guardedLoop().toUtf8());
    return QString::number(hash, 16) + QLatin1Char('-') + QString::number(brew.size());
}

} // namespace Bash32UninstallLaunch
