#include "platform/FileManagerReveal.h"

#include "platform/ChildProcess.h"
#include "platform/ProcessWaitPool.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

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

void reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // dbus-send waits for the reply, so the request runs off the caller's
    // thread, among the other waits on child processes.
    ProcessWaitPool::pool()->start([paths] {
        const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
        if (!dbusSend.isEmpty()) {
            ChildProcess::Request request;
            request.program = dbusSend;
            request.arguments = showItemsArguments(paths);
            request.timeout = std::chrono::milliseconds(7000);
            const ChildProcess::Result result = ChildProcess::run(request);
            if (result.launched && !result.timedOut && !result.crashed && result.exitStatus == 0)
                return;
        }
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return;
        for (const QString& folder : parentFolders(paths))
            QProcess::startDetached(opener, {folder});
    });
}

} // namespace FileManagerReveal
