/*
 * Decides by path whether an item must be withheld from selection, and why. canSelect() resolves
 * the path and works out the home's roots, canSelectResolved() reduces the resolved path to a key,
 * and canSelectKey() compares texts without touching the file system. A returned Block is the
 * reason against selection; an empty result means no rule applies.
 */
#include "system/protection/SafetyPolicy.h"

#include "system/protection/SpaceMapProtection.h"

#include <QStringTokenizer>
#include <QStringView>

namespace SafetyPolicy {

const QStringList& criticalRelatives()
{
    // Written in lower case because they are compared with case-folded keys.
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

namespace {

// Whether the key is `root + "/" + relative` or lies below it, without
// building that text: a walk asks it of every entry.
bool atOrBelowRelative(QStringView key, const QString& root, const QString& relative)
{
    // The length test keeps at() in range. The slash test stops the root "/home/ann" from claiming
    // "/home/anna/.ssh".
    if (key.size() < root.size() + 1 + relative.size() || !key.startsWith(root) || key.at(root.size()) != u'/')
        return false;
    const QStringView rest = key.mid(root.size() + 1);
    // The relative must end at a component boundary: ".ssh/config" matches ".ssh", ".sshold" does
    // not.
    return rest == relative || (rest.startsWith(relative) && rest.size() > relative.size() && rest.at(relative.size()) == u'/');
}

} // namespace

std::optional<Block> canSelectKey(const QString& key, const QStringList& roots)
{
    // Every component is tested, so a file deep inside a bundle is blocked like the bundle itself.
    // This runs first, so a bundle below "/library" is reported as appBundle.
    for (const QStringView part : QStringView(key).tokenize(u'/', Qt::SkipEmptyParts))
        if (part.endsWith(QLatin1String(".app")))
            return Block::appBundle;
    // Matches only what lies below the folder, whereas the next rule also covers "/library"
    // itself.
    if (key.startsWith(QLatin1String("/applications/")))
        return Block::appBundle;
    if (key == QLatin1String("/library") || key.startsWith(QLatin1String("/library/")))
        return Block::systemLibrary;
    for (const QString& root : roots) {
        for (const QString& relative : criticalRelatives()) {
            if (atOrBelowRelative(key, root, relative))
                return Block::criticalLibrary;
        }
    }
    return std::nullopt;
}

} // namespace SafetyPolicy
