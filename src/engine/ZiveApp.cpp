/*
 * Derives an application row's identity, labels and hash from its fields. id() takes the path,
 * then the bundle id, then the name; the prefixes keep a bundle id and a name with the same text
 * apart.
 */
#include "engine/ZiveApp.h"

#include "design/formats/TimeFormat.h"
#include "design/formats/TextCase.h"
#include "platform/Graphemes.h"

#include <QStringList>

QString ZiveApp::id() const
{
    if (!path.isEmpty())
        return path;
    if (!bundleId.isEmpty())
        return QStringLiteral("bundle:") + bundleId;
    return QStringLiteral("name:") + name;
}

QString ZiveApp::lastUsedLabel() const
{
    return TimeFormat::ago(lastUsedDate);
}

QString ZiveApp::lastUsedLabel(const QDateTime& now) const
{
    return TimeFormat::ago(lastUsedDate, now);
}

QString ZiveApp::monogram() const
{
    const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "Disk Tool Pro" gives "DT"; a single word gives its first two characters.
    if (pieces.size() >= 2)
        return (Graphemes::leading(pieces.at(0), 1) + Graphemes::leading(pieces.at(1), 1)).toUpper();
    return TextCase::capitalized(Graphemes::leading(name, 2));
}

size_t qHash(const ZiveApp& app, size_t seed)
{
    // A missing date hashes as 0, so has_value() is mixed in to tell it from the epoch.
    const qint64 lastUsed = app.lastUsedDate ? app.lastUsedDate->toMSecsSinceEpoch() : 0;
    return qHashMulti(seed, app.name, app.bundleId, app.source, app.ownedByAdministrator,
                      app.uninstallName, app.path, app.size, app.version,
                      app.lastUsedDate.has_value(), lastUsed);
}
