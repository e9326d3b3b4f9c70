#include "engine/ZiveApp.h"

#include "design/formats/TimeFormat.h"
#include "platform/Graphemes.h"

#include <QStringList>

namespace {

bool isWordSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
}

// Each word's first letter in upper case and its other letters in lower case;
// words are separated by spaces, tabs and line breaks.
QString capitalised(const QString& text)
{
    QString result;
    bool atWordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isWordSeparator(c)) {
            result += c;
            atWordStart = true;
            continue;
        }
        // Keep a surrogate pair together so it is cased as one character.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        result += atWordStart ? character.toUpper() : character.toLower();
        atWordStart = false;
        i += length - 1;
    }
    return result;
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
        return (Graphemes::leading(pieces.at(0), 1) + Graphemes::leading(pieces.at(1), 1)).toUpper();
    return capitalised(Graphemes::leading(name, 2));
}

size_t qHash(const ZiveApp& app, size_t seed)
{
    const qint64 lastUsed = app.lastUsedDate ? app.lastUsedDate->toMSecsSinceEpoch() : 0;
    return qHashMulti(seed, app.name, app.bundleId, app.source, app.ownedByAdministrator,
                      app.uninstallName, app.path, app.size, app.version,
                      app.lastUsedDate.has_value(), lastUsed);
}
