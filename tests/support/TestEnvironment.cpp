#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

namespace TestEnvironment {

namespace {
// The mount an open file lies on. Two mounts of one file system (a bind
// mount) share the device number and differ only here. Kernels before 5.8
// give the id in the descriptor's fdinfo alone.
std::optional<quint64> mountIdOf(int fd)
{
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) == 0
        && (status.stx_mask & STATX_MNT_ID))
        return status.stx_mnt_id;
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("mnt_id:")) {
            bool ok = false;
            const quint64 id = line.mid(7).trimmed().toULongLong(&ok);
            if (ok)
                return id;
        }
    }
    return std::nullopt;
}

// Empties the open folder `folder`, which lies on `mount`, by names relative
// to it, so no path grows past the system's limit however deep the tree. A
// folder on another mount (another file system, or a bind mount of this one
// showing someone's files) is never entered, and what holds it stays.
bool removeEntriesOf(int folder, quint64 mount)
{
    const int listed = ::dup(folder);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(listing);
    bool removed = true;
    for (const std::string& name : names) {
        // A file with another mounted over it is busy and stays.
        if (::unlinkat(folder, name.c_str(), 0) == 0)
            continue;
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool emptied = inner >= 0 && mountIdOf(inner) == mount && removeEntriesOf(inner, mount);
        if (inner >= 0)
            ::close(inner);
        removed = emptied && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && removed;
    }
    return removed;
}

QString& homeStorage()
{
    static QString path;
    return path;
}
} // namespace

namespace {
constexpr char kScratchVariable[] = "LARKSPAN_TEST_SCRATCH";

bool isDeathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test"))
            return true;
    }
    return false;
}

} // namespace

void setUpProcess(int argc, char** argv); // called by the test main
void setUpProcess(int argc, char** argv)
{
    // A death test's child dies on purpose, so nothing it made in the
    // temporary folder would ever be removed: it makes everything inside a
    // folder of its parent's, which the parent removes as it ends.
    const QByteArray parentScratch = qgetenv(kScratchVariable);
    if (isDeathTestChild(argc, argv) && !parentScratch.isEmpty())
        qputenv("TMPDIR", parentScratch);
    // Both are removed by their bytes as the process ends: what the tests
    // leave in them may be named or nested past what QTemporaryDir removes.
    static ThrowawayFolder scratchDir(QDir::tempPath() + QStringLiteral("/larkspan-test-scratch-XXXXXX"));
    qputenv(kScratchVariable, QFile::encodeName(scratchDir.path()));
    static ThrowawayFolder homeDir(QDir::tempPath() + QStringLiteral("/larkspan-test-home-XXXXXX"));
    homeStorage() = QDir(homeDir.path()).canonicalPath();
    qputenv("HOME", homeStorage().toUtf8());
    qputenv("XDG_DATA_HOME", (homeStorage() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (homeStorage() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (homeStorage() + QStringLiteral("/.cache")).toUtf8());
    // Without a runtime folder Qt makes one of its own in the temporary
    // folder and leaves it there: the process's scratch folder serves.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QFile::encodeName(scratchDir.filePath(QStringLiteral("runtime")));
        if (::mkdir(runtime.constData(), 0700) == 0)
            qputenv("XDG_RUNTIME_DIR", runtime);
    }
    qputenv("LARKSPAN_UNIT_TESTS", "1");
    qunsetenv("LARKSPAN_FIXTURE_HOME");
    qunsetenv("VESK_FIXTURE_HOME");
    // One screen of a small laptop's size (the platform's own is 800 x 800,
    // smaller than the main window allows): windows are placed inside it as
    // on a desktop.
    const QString screens = scratchDir.filePath(QStringLiteral("offscreen-screens.json"));
    QFile screensFile(screens);
    if (screensFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        screensFile.write(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1440, "height": 900,
                             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screensFile.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    qputenv("QT_QUICK_BACKEND", "software");
    // The same controls look on every machine, for the screens under test.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("LC_ALL", "C.UTF-8");
}

QString home() { return homeStorage(); }

QString sourceDir() { return QStringLiteral(LARKSPAN_SOURCE_DIR); }

QString binaryDir() { return QStringLiteral(LARKSPAN_BINARY_DIR); }

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : m_name(name)
{
    m_hadPrevious = qEnvironmentVariableIsSet(name);
    m_previous = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::ScopedEnv(const char* name, std::nullptr_t) : m_name(name)
{
    m_hadPrevious = qEnvironmentVariableIsSet(name);
    m_previous = qgetenv(name);
    qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadPrevious)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

std::chrono::milliseconds patience()
{
    static const std::chrono::milliseconds limit = [] {
        constexpr double kBaseMs = 30'000;
        bool ok = false;
        const double scale = qEnvironmentVariable("LARKSPAN_TEST_TIMEOUT_SCALE").toDouble(&ok);
        // At most a day, so the limit always fits the int of Qt's waits.
        const double factor = ok && std::isfinite(scale) && scale > 0 ? std::min(scale, 2880.0) : 1.0;
        return std::chrono::milliseconds(static_cast<qint64>(kBaseMs * factor));
    }();
    return limit;
}

struct GlobalPoolHeld::Gate {
    QSemaphore started;
    QSemaphore release;
    int threads = 0;
};

GlobalPoolHeld::GlobalPoolHeld() : m_gate(std::make_unique<Gate>())
{
    QThreadPool* global = QThreadPool::globalInstance();
    m_gate->threads = global->maxThreadCount();
    for (int i = 0; i < m_gate->threads; ++i) {
        global->start([gate = m_gate.get()] {
            gate->started.release();
            gate->release.acquire();
        });
    }
    m_held = m_gate->started.tryAcquire(m_gate->threads, patienceMs());
}

GlobalPoolHeld::~GlobalPoolHeld()
{
    m_gate->release.release(m_gate->threads);
    QThreadPool::globalInstance()->waitForDone();
}

ScopedTimeZone::ScopedTimeZone(const QByteArray& zone)
{
    m_zone.emplace("TZ", zone);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    m_zone.reset();
    ::tzset();
}

QList<ClockChange> clockChanges()
{
    const auto utc = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    };
    return {
        {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2025, 3, 30, 2, 30)},             // central Europe
        {"EST5EDT,M3.2.0,M11.1.0", utc(2025, 3, 9, 2, 30)},                  // eastern North America
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", utc(2025, 10, 5, 2, 15)},   // a half-hour change
    };
}

bool writeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'x')) == bytes;
    EXPECT_TRUE(written) << path.toStdString();
    return written;
}

qint64 allocatedOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return qint64(st.st_blocks) * 512;
}

void touch(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!QFileInfo::exists(path) && file.open(QIODevice::WriteOnly))
        file.write(content);
}

ThrowawayFolder::ThrowawayFolder(const QString& pattern) : m_maker(::getpid())
{
    QByteArray name = QFile::encodeName(pattern.isEmpty() ? QDir::tempPath() + QStringLiteral("/larkspan-test-XXXXXX")
                                                           : pattern);
    if (::mkdtemp(name.data()))
        m_path = QFile::decodeName(name);
    else
        ADD_FAILURE() << "cannot make a folder from " << name.constData() << ": " << std::strerror(errno);
}

ThrowawayFolder::~ThrowawayFolder()
{
    if (isValid() && ::getpid() == m_maker)
        removeTree(QFile::encodeName(m_path));
}

bool removeTree(const QByteArray& path)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    const QByteArray parentPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : trimmed.left(slash);
    const QByteArray name = trimmed.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int parent = ::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT;
    bool removed = false;
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        removed = errno == ENOENT || ::unlinkat(parent, name.constData(), 0) == 0;
    } else {
        // A folder that is itself another mount's top (something bound over
        // the test's folder) is left whole, as is any mount below it.
        const std::optional<quint64> mount = mountIdOf(folder);
        removed = mount && mount == mountIdOf(parent) && removeEntriesOf(folder, *mount)
            && ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
        ::close(folder);
    }
    ::close(parent);
    return removed;
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace TestEnvironment
