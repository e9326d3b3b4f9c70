#include "system/protection/SafetyPolicy.h"

#include "system/protection/SpaceMapProtection.h"

namespace SafetyPolicy {

const QStringList& criticalRelatives()
{
    static const QStringList relatives{
        QStringLiteral("library/keychains"),        QStringLiteral("library/mail"),
        QStringLiteral("library/messages"),         QStringLiteral("library/containers"),
        QStringLiteral("library/group containers"), QStringLiteral("library/preferences"),
        QStringLiteral("library/safari"),           QStringLiteral("library/cookies"),
        QStringLiteral("library/accounts"),         QStringLiteral("library/calendars"),
        QStringLiteral("library/application support/addressbook"),
        QStringLiteral("library/identityservices"),
        // Keys and credentials: losing them locks the user out of other machines.
        QStringLiteral(".ssh"),                     QStringLiteral(".gnupg")};
    return relatives;
}

QStringList homeRoots(const QString& home)
{
    QStringList roots;
    for (const QString& form : {SpaceMapProtection::lexical(home), SpaceMapProtection::resolve(home)}) {
        const QString key = SpaceMapProtection::withoutDataPrefix(form);
        if (key != QLatin1String("/") && !roots.contains(key))
            roots << key;
    }
    return roots;
}

std::optional<Block> canSelect(const QString& path, const QString& home)
{
    return canSelectResolved(SpaceMapProtection::resolve(path), homeRoots(home));
}

std::optional<Block> canSelectResolved(const QString& resolved, const QStringList& roots)
{
    return canSelectKey(SpaceMapProtection::withoutDataPrefix(resolved), roots);
}

std::optional<Block> canSelectKey(const QString& key, const QStringList& roots)
{
    for (const QString& part : key.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part.endsWith(QLatin1String(".app")))
            return Block::appBundle;
    if (key.startsWith(QLatin1String("/applications/")))
        return Block::appBundle;
    if (key == QLatin1String("/library") || key.startsWith(QLatin1String("/library/")))
        return Block::systemLibrary;
    for (const QString& root : roots) {
        for (const QString& relative : criticalRelatives()) {
            const QString critical = root + QLatin1Char('/') + relative;
            if (key == critical || key.startsWith(critical + QLatin1Char('/')))
                return Block::criticalLibrary;
        }
    }
    return std::nullopt;
}

} // namespace SafetyPolicy
