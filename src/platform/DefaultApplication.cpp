#include "platform/DefaultApplication.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace DefaultApplication {

bool open(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || path.isEmpty())
        return false;
    // The opener may stay in the foreground for as long as the viewer runs,
    // so it is started detached instead of waited for.
    return QProcess::startDetached(opener, {QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)});
}

} // namespace DefaultApplication
