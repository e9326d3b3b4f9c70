/*
 * Brings normalized paths to one comparable text and answers plain-text questions about such
 * texts. The two comparable overloads fold case and Unicode where the host does, drop a trailing
 * slash, strip the data-volume prefix and then expand the root links. The containment and search
 * helpers do no folding or mapping of their own, so both of their arguments must already be in the
 * same form.
 */
#include "junk/rules/SystemJunkPaths.h"

#include "platform/HostLayout.h"

namespace SystemJunkPaths {

QString comparable(const QString& normalizedPath)
{
    return comparable(normalizedPath, hostFoldsNames());
}

QString comparable(const QString& normalizedPath, bool hostFoldsNames)
{
    QString p = hostFoldsNames ? folded(normalizedPath) : normalizedPath;
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);

    // The Mac's firmlinks and root links are written in lower case; on a host
    // that compares exactly they are matched by their folded text all the
    // same, since only the administrator can make such folders there.
    static const QString dataVolume = QStringLiteral("/system/volumes/data");
    const auto startsWithFolded = [&p](const QString& prefix) {
        return p.size() >= prefix.size() && folded(p.left(prefix.size())) == prefix;
    };
    // This runs before the link loop, which only looks at the start of the path:
    // "/System/Volumes/Data/var/log" becomes "/var/log" here and "/private/var/log" below.
    // Requiring a slash after the prefix leaves "/System/Volumes/Database" alone.
    if (p.size() == dataVolume.size() && startsWithFolded(dataVolume)) {
        p = QStringLiteral("/");
    } else if (p.size() > dataVolume.size() && p.at(dataVolume.size()) == QLatin1Char('/')
               && startsWithFolded(dataVolume)) {
        p = p.mid(dataVolume.size());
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

bool hostFoldsNames()
{
    return HostLayout::current()->foldsNames;
}

QString folded(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString listForm(const QString& comparableText, bool hostFoldsNames)
{
    return hostFoldsNames ? comparableText : folded(comparableText);
}

bool isInside(const QString& path, const QString& folder)
{
    return path == folder || isStrictlyInside(path, folder);
}

bool isStrictlyInside(const QString& path, const QString& folder)
{
    // The size test must come before at(), which may not index past the end. The slash test keeps
    // "/a/bc" from counting as inside "/a/b".
    return path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == QLatin1Char('/');
}

QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    // Text without a slash is returned whole, while "/" itself gives an empty name.
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

bool containsAny(const QString& text, const QStringList& needles)
{
    for (const QString& needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

} // namespace SystemJunkPaths
