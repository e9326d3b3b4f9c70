#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// Every test process runs against a throwaway home folder and in unit-test
// mode, so nothing a test does can reach the developer's own files or Trash.
namespace TestEnvironment {

// The temporary home folder set up by the test main (also $HOME).
QString home();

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

// A wait's limit in milliseconds, stretched by LARKSPAN_TEST_TIMEOUT_SCALE (a
// positive number, default 1) for slow or loaded machines. Every wait for
// something that should happen takes its limit from here.
int scaledTimeout(int milliseconds);

// Runs the event loop until the condition holds; false once `milliseconds`
// (scaled) have passed. The default limit leaves room for a sanitized build
// on a loaded machine; a short limit with a condition that never holds is a
// pause in which queued work has its chance.
template <typename Condition>
bool waitUntil(Condition condition, int milliseconds = 30000)
{
    milliseconds = scaledTimeout(milliseconds);
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
