/*
 * Turns a flat list of leftovers into what can be shown: paths shortened against a home folder,
 * and rows gathered by category and put in order. Grouping fills new lists with copies, so the
 * preview's own list keeps its order. The hash takes in the same fields as the defaulted equality,
 * so equal leftovers hash alike.
 */
#include "uninstall/UninstallPreview.h"

#include "leftovers/LeftoverText.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QSet>

#include <algorithm>

QString UninstallPreview::Leftover::displayPath() const
{
    return displayPath(LarkspanRuntime::homeURL());
}

QString UninstallPreview::Leftover::displayPath(const QString& home) const
{
    // "/home/u2/x" is not inside "/home/u": only the home itself or a path
    // below it and a slash is shortened.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // With the home "/home/u", "/home/u/.cache/x" becomes "~/.cache/x": mid() starts at the slash
    // after the home and keeps it.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

void UninstallPreview::sortBySize(QList<Leftover>& leftovers)
{
    std::stable_sort(leftovers.begin(), leftovers.end(),
                     [](const Leftover& a, const Leftover& b) { return a.bytes > b.bytes; });
}

QList<UninstallPreview::Group> UninstallPreview::groups() const
{
    QList<Group> result;
    for (const Leftover& leftover : leftovers) {
        auto it = std::find_if(result.begin(), result.end(),
                               [&](const Group& group) { return group.name == leftover.category; });
        if (it == result.end()) {
            result.append(Group{leftover.category, 0, {}});
            // append() may move the list's storage, so the iterator is taken anew and points at
            // the group just added.
            it = result.end() - 1;
        }
        it->bytes += leftover.bytes;
        it->items.append(leftover);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Group& a, const Group& b) { return LeftoverText::scalarLess(a.name, b.name); });
    // The groups are in order by now; this sorts inside each, on the copies that groups() made.
    for (Group& group : result)
        sortBySize(group.items);
    return result;
}

int UninstallPreview::locationCount() const
{
    QSet<QString> categories;
    for (const Leftover& leftover : leftovers)
        categories.insert(leftover.category);
    return int(categories.size());
}

size_t qHash(const UninstallPreview::Leftover& leftover, size_t seed)
{
    // Minus zero hashes like zero, as the two compare equal.
    const double bytes = leftover.bytes == 0 ? 0.0 : leftover.bytes;
    return qHashMulti(seed, leftover.path, bytes, leftover.category, int(leftover.confidence), leftover.isPersonal,
                      leftover.isSelected, leftover.isLocked, leftover.lockReason.has_value(),
                      leftover.lockReason.value_or(QString()), leftover.isApplication, leftover.bundleID);
}
