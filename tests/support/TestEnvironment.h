#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// Every test process runs against a throwaway home folder and in unit-test
// mode, so nothing a test does can reach the developer's own files or Trash.
namespace TestEnvironment {

// The temporary home folder set up by the test main (also $HOME).
QString home();

// Whether the process runs in a desktop session of its own (an X display
// with a window manager and a tray, tests/support/desktop-session.sh) on the
// xcb platform, rather than on the offscreen platform.
bool desktopSession();

// The source tree and the build tree. Only this library knows their absolute
// paths, so every other test object compiles the same in any checkout and a
// shared compiler cache serves them all.
QString sourceDir();
QString binaryDir();

// A test literal as a string (test sources spell their non-ASCII texts in UTF-8).
inline QString s(const char* text) { return QString::fromUtf8(text); }

// Writes a file of `bytes` bytes, making its folders first; false (and a
// test failure) when it cannot.
bool writeFile(const QString& path, qint64 bytes);

// The bytes a file occupies on disk (blocks times 512), as du counts them.
qint64 allocatedOf(const QString& path);

// Creates a file holding `content` when nothing is at the path yet, making
// its folders first; an existing file is left as it is.
void touch(const QString& path, const QByteArray& content = "x");

// Which file a path names (device and inode, the link itself for a link);
// nothing when nothing is there. Tests compare it before and after a move.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const QString& path);

// Removes a folder and everything in it by their bytes: names that are not
// UTF-8 and paths longer than the system's limit, which QTemporaryDir leaves
// behind with a warning. Never follows a link, and stays on the folder's own
// mount: a folder that is another mount's top (another file system, or a
// bind mount of this one showing someone's files) is neither entered nor
// removed, nor is the folder itself when something is mounted over it. False
// when something stayed.
bool removeTree(const QByteArray& path);

// A folder of the test's own, made in the temporary folder (or from
// `pattern`, whose name ends in XXXXXX, its folder made first) and removed by removeTree when the
// object goes, by the process that made it only (a forked child that leaves
// normally never removes its parent's). For trees that may hold names that
// are not UTF-8 or paths past the system's limit.
class ThrowawayFolder {
public:
    explicit ThrowawayFolder(const QString& pattern = {});
    ~ThrowawayFolder();
    ThrowawayFolder(const ThrowawayFolder&) = delete;
    ThrowawayFolder& operator=(const ThrowawayFolder&) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    qint64 m_maker = 0;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ScopedEnv(const char* name, std::nullptr_t); // unsets
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Sets the process's local time zone (TZ, then tzset) for the life of the
// object, then restores it. POSIX rule strings ("CET-1CEST,M3.5.0,M10.5.0/3")
// need no time-zone database, so a test that uses them holds on any machine.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnv> m_zone;
};

// Zones whose clocks change, as POSIX rules, each with a time in UTC whose
// digits name a local time that the zone's clock skips (the hour lost in
// spring): a UTC text read through local time fails or moves there.
struct ClockChange {
    const char* zone;
    QDateTime skipped;
};
QList<ClockChange> clockChanges();

// The one limit of every wait in a test for something to happen (an answer
// landing, a child ending, a file appearing, a window showing): 30 seconds,
// room for a sanitized build on a loaded machine, times
// LARKSPAN_TEST_TIMEOUT_SCALE when that is a positive number (a slow machine
// sets 3; the variable is read once). A wait that ends in time costs nothing,
// so no test waits for an outcome with a shorter limit of its own.
std::chrono::milliseconds patience();
inline int patienceMs() { return int(patience().count()); }

// Runs the event loop until the condition holds; false once `milliseconds`
// have passed (by default the shared patience()). A short limit with a
// condition that never holds is a pause in which queued work has its chance.
template <typename Condition>
bool waitUntil(Condition condition, int milliseconds = patienceMs())
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits for the work on the global pool and on the process-wait pool to end,
// then delivers on this thread the answers it posted back, so they have
// landed. A test failure when the pools are not done within patience(); the
// wait then goes on, so no work outlives what it uses.
void drainPools();

// Holds every thread of the global pool for the life of the object, as long
// computations can: work that waits on a child process must still run then,
// on the process-wait pool. Throws nothing; `held()` says whether every
// thread was taken within patience().
class GlobalPoolHeld {
public:
    GlobalPoolHeld();
    ~GlobalPoolHeld();
    GlobalPoolHeld(const GlobalPoolHeld&) = delete;
    GlobalPoolHeld& operator=(const GlobalPoolHeld&) = delete;
    bool held() const { return m_held; }

private:
    struct Gate;
    std::unique_ptr<Gate> m_gate;
    bool m_held = false;
};

// Checks the condition every few milliseconds without running the event loop
// (on threads without one, or where queued work must wait); false once
// patience() has passed.
template <typename Condition>
bool pollUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + patience();
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs `work` on a thread of its own and returns what it returns. Tests run
// on the GUI thread, where calls that wait on a child process are refused.
template <typename Work>
auto offGuiThread(Work&& work)
{
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
        std::thread thread(std::forward<Work>(work));
        thread.join();
    } else {
        std::optional<Result> result;
        std::thread thread([&] { result.emplace(work()); });
        thread.join();
        return std::move(*result);
    }
}

} // namespace TestEnvironment
