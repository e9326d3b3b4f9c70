#include "engine/ZiveApp.h"

#include "design/formats/TimeFormat.h"
#include "design/formats/TextCase.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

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
    if (pieces.size() >= 2)
        return (leadingCharacters(pieces.at(0), 1) + leadingCharacters(pieces.at(1), 1)).toUpper();
    return TextCase::capitalized(leadingCharacters(name, 2));
}

size_t qHash(const ZiveApp& app, size_t seed)
{
    const qint64 lastUsed = app.lastUsedDate ? app.lastUsedDate->toMSecsSinceEpoch() : 0;
    return qHashMulti(seed, app.name, app.bundleId, app.source, app.ownedByAdministrator,
                      app.uninstallName, app.path, app.size, app.version,
                      app.lastUsedDate.has_value(), lastUsed);
}
