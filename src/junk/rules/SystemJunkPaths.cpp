#include "junk/rules/SystemJunkPaths.h"

namespace SystemJunkPaths {

QString comparable(const QString& normalizedPath)
{
    QString p = normalizedPath.normalized(QString::NormalizationForm_C).toCaseFolded();
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);

    static const QString dataVolume = QStringLiteral("/system/volumes/data");
    if (p == dataVolume) {
        p = QStringLiteral("/");
    } else if (p.startsWith(dataVolume + QLatin1Char('/'))) {
        p = p.mid(dataVolume.size());
        if (p.isEmpty())
            p = QStringLiteral("/");
    }

    for (const char* linked : {"/var", "/etc", "/tmp"}) {
        const QString link = QLatin1String(linked);
        if (p == link || p.startsWith(link + QLatin1Char('/'))) {
            p.prepend(QLatin1String("/private"));
            break;
        }
    }
    return p;
}

bool isInside(const QString& path, const QString& folder)
{
    return path == folder || isStrictlyInside(path, folder);
}

bool isStrictlyInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == QLatin1Char('/');
}

} // namespace SystemJunkPaths
