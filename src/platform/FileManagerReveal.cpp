/*
 * Asks the desktop's file manager, through a dbus-send child process, to select the given paths,
 * and opens their parent folders when that run does not succeed. reveal() drives it: an installed
 * hook takes the call on the caller's thread, otherwise a pool thread builds the requests and runs
 * them. The hook is the state shared between threads, so it is read and written under its mutex.
 */
#include "platform/FileManagerReveal.h"

#include "platform/DefaultApplication.h"
#include "platform/ProcessWaitPool.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

#include <mutex>

#include <sys/stat.h>

namespace FileManagerReveal {

QStringList itemUrls(const QStringList& paths)
{
    QStringList urls;
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        urls << QStringLiteral("file://")
                + QString::fromLatin1(QUrl::toPercentEncoding(absolute, QByteArrayLiteral("/")));
    }
    return urls;
}

QStringList parentFolders(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QStringList showItemsArguments(const QStringList& paths)
{
    // The order matters to dbus-send: options, object path, method, then the method's arguments.
    // --print-reply makes it wait for an answer, which lets reveal() judge the call by its exit
    // status.
    return {QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--reply-timeout=5000"),
            QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("--type=method_call"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
            QStringLiteral("array:string:") + itemUrls(paths).join(QLatin1Char(',')),
            QStringLiteral("string:")};
}

QStringList dbusSendLocations()
{
    return {QStringLiteral("/usr/bin/dbus-send"), QStringLiteral("/bin/dbus-send")};
}

std::optional<ChildProcess::Request> showItemsRequest(const QStringList& paths, const QStringList& locations)
{
    const QString dbusSend = ChildProcess::locateTool(locations);
    if (dbusSend.isEmpty() || paths.isEmpty())
        return std::nullopt;
    ChildProcess::Request request;
    request.program = dbusSend;
    request.arguments = showItemsArguments(paths);
    // Longer than the 5000 ms reply timeout in the arguments, so dbus-send can give up by itself
    // and report failure before this limit stops it.
    request.timeout = std::chrono::milliseconds(7000);
    return request;
}

QList<ChildProcess::Request> openFoldersRequests(const QStringList& paths, const QStringList& openerLocations)
{
    QList<ChildProcess::Request> requests;
    for (const QString& folder : parentFolders(paths)) {
        // The opener runs what it is given by its kind: only a real folder
        // goes to it, never a file or a link standing where one was expected.
        struct stat st {};
        // lstat does not follow a link in the last component, so a linked folder fails S_ISDIR and
        // is skipped, as is one that cannot be examined.
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (const auto request = DefaultApplication::openRequest(folder, openerLocations))
            requests.append(*request);
    }
    return requests;
}

namespace {

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const QStringList&)>& hookStorage()
{
    static std::function<void(const QStringList&)> hook;
    return hook;
}

} // namespace

void setRevealHook(std::function<void(const QStringList& paths)> hook)
{
    std::lock_guard lock(hookMutex());
    hookStorage() = std::move(hook);
}

void reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    {
        std::function<void(const QStringList&)> hook;
        {
            std::lock_guard lock(hookMutex());
            // Copied under the lock but called after its release: a hook that calls
            // setRevealHook() would otherwise deadlock on this non-recursive mutex.
            hook = hookStorage();
        }
        if (hook) {
            hook(paths);
            return;
        }
    }
    // dbus-send waits for the reply, so the request runs off the caller's
    // thread, among the other waits on child processes. The application is
    // ending when that pool is closed: nothing is shown any more.
    QThreadPool* const waits = ProcessWaitPool::pool();
    if (!waits)
        return;
    waits->start([paths] {
        if (const auto request = showItemsRequest(paths)) {
            const ChildProcess::Result result = ChildProcess::run(*request);
            if (result.launched && !result.timedOut && !result.crashed && result.exitStatus == 0)
                return;
            // Stopped because the application is ending: no folder windows instead.
            if (result.cancelled)
                return;
        }
        // Reached when there is no request to run, or when its run failed, crashed or timed out
        // without being cancelled.
        for (const ChildProcess::Request& request : openFoldersRequests(paths))
            ChildProcess::startDetached(request);
    });
}

} // namespace FileManagerReveal
