#include "maintenance/optimize/OptimizeProtection.h"

#include "system/protection/SpaceMapProtection.h"

#include <QFile>
#include <QStringList>

#include <array>

#include <sys/stat.h>

namespace OptimizeProtection {

namespace {

bool isAtOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isLinkOrMissing(const QString& path, bool* missing)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *missing = true;
        return false;
    }
    *missing = false;
    return S_ISLNK(st.st_mode);
}

// Where a lexical path leads once its links are resolved. A path not made yet
// (a preference file about to be written) resolves through the folders that
// exist, so a linked folder on the way still counts; a link that leads
// nowhere resolves to nothing.
std::optional<QString> resolvedPath(const QString& path)
{
    QString existing = path;
    QStringList rest;
    bool missing = false;
    bool link = isLinkOrMissing(existing, &missing);
    while (missing && existing != u"/") {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest.prepend(existing.mid(slash + 1));
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
        link = isLinkOrMissing(existing, &missing);
    }
    QString resolved = SpaceMapProtection::resolve(existing);
    if (link && resolved == existing)
        return std::nullopt;
    for (const QString& name : std::as_const(rest))
        resolved = (resolved == u"/" ? QString() : resolved) + QLatin1Char('/') + name;
    return resolved;
}

} // namespace

bool isSystemLocation(const QString& path)
{
    static const std::array<QString, 3> locations{QStringLiteral("/usr"), QStringLiteral("/private"),
                                                  QStringLiteral("/opt")};
    for (const QString& location : locations) {
        if (isAtOrBelow(path, location))
            return true;
    }
    return false;
}

bool blocks(const QString& path, const QString& home)
{
    const QString standardHome = SpaceMapProtection::lexical(home);
    if (isSystemLocation(standardHome))
        return true;
    const QString standard = SpaceMapProtection::lexical(path);
    if (!isAtOrBelow(standard, standardHome) || isSystemLocation(standard))
        return true;
    const std::optional<QString> resolved = resolvedPath(standard);
    if (!resolved)
        return true;
    if (*resolved == standard)
        return false;
    const std::optional<QString> resolvedHome = resolvedPath(standardHome);
    return !resolvedHome || !isAtOrBelow(*resolved, *resolvedHome);
}

} // namespace OptimizeProtection
