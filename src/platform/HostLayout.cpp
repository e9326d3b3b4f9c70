/*
 * Builds the record of a host's folders and mounts and hands it out as a shared, unchanging
 * object. current() looks for an installed override first and otherwise returns a cached layout,
 * which outside macOS is rebuilt when the home changes. The Linux layout stores xdgPersonalFolders
 * as a function to be called later with a home; that function keeps its own cache, checked against
 * the file's stat data on each call.
 */
#include "platform/HostLayout.h"

#include "platform/LexicalPath.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <mutex>
#include <utility>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by overrideMutex().
std::shared_ptr<const HostLayout>& overrideSlot()
{
    static std::shared_ptr<const HostLayout> slot;
    return slot;
}

// The running user's login name; empty when the system does not know it.
QString runningUserName()
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The strings in entry point into buffer, so the name is decoded into a QString before
    // returning. A record that does not fit in 4096 bytes makes the call fail, and the name then
    // counts as unknown.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name)
        return {};
    return QFile::decodeName(found->pw_name);
}

// One value of the user-dirs file: "$HOME/x", "${HOME}/x" or an absolute
// path, in double quotes with backslash escapes. Empty when it names
// nothing usable.
QString userDirValue(const QString& raw, const QString& home)
{
    QString value = raw.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        const QString quoted = value.mid(1, value.size() - 2);
        value.clear();
        // Each backslash gives way to the character after it, taken as it is, so a\"b becomes a"b.
        // A backslash at the very end has nothing to escape and stays.
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted.at(i) == QLatin1Char('\\') && i + 1 < quoted.size())
                ++i;
            value += quoted.at(i);
        }
    }
    // With the home /home/ann, $HOME/Docs gives /home/ann/Docs. The slash after the prefix is
    // required, so $HOMEWORK/x matches neither form and, not starting with a slash, ends up empty.
    for (const QLatin1String prefix : {QLatin1String("$HOME"), QLatin1String("${HOME}")}) {
        if (value == prefix)
            return home;
        if (value.startsWith(prefix + QLatin1Char('/')))
            return home + value.mid(prefix.size());
    }
    return value.startsWith(QLatin1Char('/')) ? value : QString();
}

// A handful of lines in practice.
constexpr qint64 userDirsLimit = 64 * 1024;

QStringList readPersonalFolders(const QString& home, const QByteArray& fileText)
{
    QStringList folders;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates",
                             "Public", ".ssh", ".gnupg"})
        folders << home + QLatin1Char('/') + QLatin1String(name);
    static const QRegularExpression entry(QStringLiteral("^\\s*XDG_[A-Z0-9_]+_DIR\\s*=(.*)$"));
    for (const QString& line : QString::fromUtf8(fileText).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch())
            continue;
        const QString value = userDirValue(match.captured(1), home);
        if (!value.isEmpty())
            folders << value;
    }
    QStringList kept;
    for (const QString& folder : std::as_const(folders)) {
        // $HOME/ arrives as /home/ann/ and must lose its trailing slash here to compare equal to
        // the home. For that home /home is dropped too, while /home/an stays because /home/an/ is
        // no prefix of it.
        const QString clean = LexicalPath::resolved(folder);
        // "$HOME/" is how the file turns a folder off; a folder that holds
        // the home would make the whole home personal.
        const bool holdsHome = clean == QLatin1String("/") || home == clean || home.startsWith(clean + QLatin1Char('/'));
        if (!holdsHome && !kept.contains(clean))
            kept << clean;
    }
    return kept;
}

} // namespace

QStringList HostLayout::xdgPersonalFolders(const QString& rawHome)
{
    const QString home = LexicalPath::resolved(rawHome);
    const QString file = home + QStringLiteral("/.config/user-dirs.dirs");
    struct Stamp {
        bool exists = false;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        qint64 size = 0;
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp;
    struct stat st {};
    const QByteArray native = QFile::encodeName(file);
    // An embedded zero byte would cut the name short in stat. A missing file keeps the default
    // stamp, and its result is cached like any other.
    if (!native.contains('\0') && ::stat(native.constData(), &st) == 0)
        stamp = {true, qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_size), quint64(st.st_ino)};

    static std::mutex cacheMutex;
    static QHash<QString, std::pair<Stamp, QStringList>> cache; // guarded by cacheMutex
    {
        std::lock_guard lock(cacheMutex);
        const auto found = cache.constFind(home);
        if (found != cache.constEnd() && found->first == stamp)
            return found->second;
    }
    // Dotfile managers keep this file elsewhere and link to it, and what it
    // names only adds protection, so links are followed; but only a regular
    // file within the cap is read: a pipe or a file far larger than any such
    // list leaves the standard folders.
    QByteArray text;
    if (stamp.exists) {
        if (auto read = RegularFile::readFollowingLinks(file, userDirsLimit))
            text = std::move(*read);
    }
    const QStringList folders = readPersonalFolders(home, text);
    // The stamp was taken before the read, so a write in between leaves the older stamp in the
    // cache and the next call reads again. The lock is not held while reading: two threads may
    // both do the work, and the later insert wins.
    std::lock_guard lock(cacheMutex);
    cache.insert(home, {stamp, folders});
    return folders;
}

HostLayout HostLayout::macOS()
{
    HostLayout layout;
    layout.usersFolder = QStringLiteral("/Users");
    layout.dataVolume = QStringLiteral("/System/Volumes/Data");
    layout.automountTriggers = {QStringLiteral("/home"), QStringLiteral("/System/Volumes/Data/home")};
    layout.mountOf = &MountTable::mountOf;
    return layout;
}

HostLayout HostLayout::linuxHost(const QString& home, const QString& userName)
{
    HostLayout layout;
    layout.usersFolder = QStringLiteral("/home");
    layout.separateHomes = {QStringLiteral("/root")};
    const MountTable::Lookup homeMount = MountTable::mountOf(home);
    layout.dataVolume = homeMount.kind == MountTable::Lookup::Kind::Mounted ? homeMount.mountPoint
                                                                            : QStringLiteral("/");
    layout.systemFolders = {QStringLiteral("/boot"),  QStringLiteral("/lib"),   QStringLiteral("/lib32"),
                            QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/proc"),
                            QStringLiteral("/run"),   QStringLiteral("/srv"),   QStringLiteral("/sys"),
                            QStringLiteral("/snap"),  QStringLiteral("/lost+found"), QStringLiteral("/usr"),
                            QStringLiteral("/etc"),   QStringLiteral("/var"),   QStringLiteral("/bin"),
                            QStringLiteral("/sbin"),  QStringLiteral("/dev"),   QStringLiteral("/opt")};
    const QString user = userName.isEmpty() ? runningUserName() : userName;
    layout.removableMountFolders = {QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    // Drives are direct children of the listed folders, so /media/ann/disk needs /media/ann in the
    // list besides /media. A name with a slash would point at some other level and is left out.
    if (!user.isEmpty() && !user.contains(QLatin1Char('/')))
        layout.removableMountFolders << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    layout.foldsNames = false;
    layout.personalFolders = &HostLayout::xdgPersonalFolders;
    layout.mountOf = &MountTable::mountOf;
    return layout;
}

std::shared_ptr<const HostLayout> HostLayout::current()
{
    {
        // Checked on every call, ahead of the cache, so an override takes effect at once. The
        // block releases this mutex before the cache's own is taken.
        std::lock_guard lock(overrideMutex());
        if (overrideSlot())
            return overrideSlot();
    }
#ifdef Q_OS_MACOS
    static const std::shared_ptr<const HostLayout> mac = std::make_shared<const HostLayout>(macOS());
    return mac;
#else
    // The home's volume is looked up once per home.
    const QString home = QDir::homePath();
    static std::mutex cacheMutex;
    static QString cachedHome;
    static std::shared_ptr<const HostLayout> cached;
    // Held while the layout is built, so threads that arrive together wait for one build.
    // Replacing the cached layout does not disturb callers still using the earlier one, since each
    // holds its own shared pointer.
    std::lock_guard lock(cacheMutex);
    if (!cached || cachedHome != home) {
        cached = std::make_shared<const HostLayout>(linuxHost(home));
        cachedHome = home;
    }
    return cached;
#endif
}

ScopedHostLayout::ScopedHostLayout(HostLayout layout)
{
    std::lock_guard lock(overrideMutex());
    // Keeping the earlier override lets scopes nest; they must end in reverse order, or a layout
    // whose scope is over comes back.
    m_previous = overrideSlot();
    overrideSlot() = std::make_shared<const HostLayout>(std::move(layout));
}

ScopedHostLayout::~ScopedHostLayout()
{
    std::lock_guard lock(overrideMutex());
    overrideSlot() = std::move(m_previous);
}
