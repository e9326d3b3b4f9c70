#include "junk/SystemJunkCopy.h"

#include "engine/BrandCopy.h"

#include <QRegularExpression>

namespace SystemJunkCopy {

QString displayedExecutable(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return QStringLiteral("not found");
    if (BrandCopy::mentionsEngine(*path))
        return QStringLiteral("Installed");
    // A user's home folder, with or without the data-volume prefix, but not
    // the shared folder; a space of any script ends the name.
    static const QRegularExpression home(
        QStringLiteral(R"((?:/System/Volumes/Data)?/Users/(?!Shared(?:/|$))[^/\s]+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString shown = *path;
    return shown.replace(home, QStringLiteral("~"));
}

} // namespace SystemJunkCopy
