#include "junk/SystemJunkCopy.h"

#include "engine/BrandCopy.h"
#include "platform/HostLayout.h"

#include <QDir>
#include <QRegularExpression>

namespace SystemJunkCopy {

QString displayedExecutable(const std::optional<QString>& path)
{
    return displayedExecutable(path, QDir::homePath(), HostLayout::current()->usersFolder);
}

QString displayedExecutable(const std::optional<QString>& path, const QString& home, const QString& usersFolder)
{
    if (!path || path->isEmpty())
        return QStringLiteral("not found");
    if (BrandCopy::mentionsEngine(*path))
        return QStringLiteral("Installed");
    QString shown = *path;
    // The current user's home, whole components only ("/home/ann" is not the
    // start of "/home/anne").
    const QString cleanHome = QDir::cleanPath(home);
    if (cleanHome.size() > 1 && cleanHome.startsWith(QLatin1Char('/'))
        && (shown == cleanHome || shown.startsWith(cleanHome + QLatin1Char('/'))))
        return QStringLiteral("~") + shown.mid(cleanHome.size());
    // A user's home folder, with or without the data-volume prefix, but not
    // the shared folder; a space of any script ends the name.
    static const QRegularExpression macHome(
        QStringLiteral(R"((?:/System/Volumes/Data)?/Users/(?!Shared(?:/|$))[^/\s]+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    shown.replace(macHome, QStringLiteral("~"));
    // This host's homes folder ("/home" on Linux), at the start only.
    const QString users = QDir::cleanPath(usersFolder);
    if (users.size() > 1 && users.startsWith(QLatin1Char('/')) && users.compare(u"/Users", Qt::CaseInsensitive) != 0) {
        const QRegularExpression hostHome(QStringLiteral("^") + QRegularExpression::escape(users) + QStringLiteral(R"(/[^/\s]+)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
        shown.replace(hostHome, QStringLiteral("~"));
    }
    return shown;
}

} // namespace SystemJunkCopy
