/*
 * Derives a group's title and its list of folders from the paths of its members. Both cut paths
 * with the same slash helpers and compare text by textKey(), so composed and decomposed spellings
 * of a name count as one.
 */
#include "duplicates/rules/DuplicatesNaming.h"

#include <QStringList>

namespace DuplicatesNaming {

namespace {

QString withoutTrailingSlashes(const QString& path)
{
    qsizetype end = path.size();
    // Stops at one character so that the root survives: "/a/b//" gives "/a/b" and "//" gives "/".
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.left(end);
}

// The folder that holds the path: "/" for an item at the root, empty for a
// bare name.
QString parentOf(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // The root is caught here, or it would come out as its own parent below.
    if (slash < 0 || trimmed == QLatin1String("/"))
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed.left(slash);
}

QByteArray textKey(const QString& text)
{
    // UTF-8 bytes sort in code point order, independent of locale; case still counts.
    return text.normalized(QString::NormalizationForm_C).toUtf8();
}

} // namespace

bool textLess(const QString& a, const QString& b)
{
    return textKey(a) < textKey(b);
}

QString lastComponent(const QString& path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // Without a slash the index is -1, so the whole text is returned.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString name(const DuplicateGroup& group)
{
    if (group.members.isEmpty())
        return {};
    const DuplicateFile* smallest = &group.members.first();
    QByteArray smallestKey = textKey(smallest->path.text());
    for (const DuplicateFile& member : group.members) {
        const QByteArray key = textKey(member.path.text());
        // The smallest path decides, not the smallest file name: "/b/a.txt" and "/a/z.txt" give
        // "z.txt", whatever the order of the members.
        if (key < smallestKey) {
            smallest = &member;
            smallestKey = key;
        }
    }
    return lastComponent(smallest->path.text());
}

QString folders(const DuplicateGroup& group)
{
    QStringList names;
    QSet<QByteArray> listed;
    for (const DuplicateFile& member : group.members) {
        const QString folder = lastComponent(parentOf(member.path.text()));
        // A bare file name has no parent folder to list.
        if (folder.isEmpty())
            continue;
        const QByteArray key = textKey(folder);
        // Only the last part is compared, so "/x/Docs/a" and "/y/Docs/b" list "Docs" once, at its
        // first place in member order.
        if (listed.contains(key))
            continue;
        listed.insert(key);
        names.append(folder);
    }
    return names.join(QStringLiteral(" \u00B7 "));
}

} // namespace DuplicatesNaming
