#include "support/TestEnvironment.h"

#include "platform/FolderRemoval.h"
#include "platform/ProcessWaitPool.h"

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
    // A desktop session (tests/support/desktop-session.sh) has a display of
    // its own, with a window manager: its programs run on it as the program
    // does on a user's desktop.
    if (desktopSession()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_QUICK_BACKEND", "software");
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
        qputenv("LC_ALL", "C.UTF-8");
        return;
    }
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

bool desktopSession() { return qEnvironmentVariableIsSet("LARKSPAN_TEST_DESKTOP"); }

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

void drainPools()
{
    QThreadPool* const global = QThreadPool::globalInstance();
    QThreadPool* const waits = ProcessWaitPool::pool();
    const bool globalDone = global->waitForDone(patienceMs());
    const bool waitsDone = !waits || waits->waitForDone(patienceMs());
    if (!globalDone || !waitsDone) {
        ADD_FAILURE() << "the pools' work did not end within the patience";
        global->waitForDone();
        if (waits)
            waits->waitForDone();
    }
    QCoreApplication::sendPostedEvents();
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
    // A shared folder of fixtures goes at the end of each run, so the first
    // test of the next one to use it makes it again, whichever runs first.
    if (!pattern.isEmpty())
        QDir().mkpath(QFileInfo(pattern).absolutePath());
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
    return FolderRemoval::removeNativeTree(path);
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace TestEnvironment
