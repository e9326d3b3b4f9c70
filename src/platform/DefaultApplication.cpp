#include "platform/DefaultApplication.h"

#include <QFileInfo>
#include <QUrl>

namespace DefaultApplication {

QStringList openerLocations()
{
    return {QStringLiteral("/usr/bin/xdg-open"), QStringLiteral("/bin/xdg-open"),
            QStringLiteral("/usr/local/bin/xdg-open")};
}

std::optional<ChildProcess::Request> openRequest(const QString& path, const QStringList& locations)
{
    const QString opener = ChildProcess::locateTool(locations);
    if (opener.isEmpty() || path.isEmpty())
        return std::nullopt;
    ChildProcess::Request request;
    request.program = opener;
    request.arguments = {QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)};
    return request;
}

bool open(const QString& path)
{
    // The opener may stay in the foreground for as long as the viewer runs,
    // so it is started detached instead of waited for.
    const std::optional<ChildProcess::Request> request = openRequest(path);
    return request && ChildProcess::startDetached(*request);
}

} // namespace DefaultApplication
