/*
 * Converts treemap items to the maps QML reads and back, one entry for each item and in the same
 * order. Both directions must spell the five keys alike, or a field quietly falls back to its
 * default on the way in.
 */
#include "diskmap/TreemapItem.h"

#include <QVariantMap>

namespace TreemapItems {

QVariantList toVariant(const QList<TreemapItem>& items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const TreemapItem& item : items)
        list.append(QVariantMap{{QStringLiteral("id"), item.id},
                                {QStringLiteral("name"), item.name},
                                {QStringLiteral("weight"), item.weight},
                                {QStringLiteral("color"), item.color},
                                {QStringLiteral("isCleanable"), item.isCleanable}});
    return list;
}

QList<TreemapItem> fromVariant(const QVariantList& list)
{
    QList<TreemapItem> items;
    items.reserve(list.size());
    for (const QVariant& value : list) {
        const QVariantMap map = value.toMap();
        // A missing key, or an entry that is no map at all, gives empty strings, 0 and false; the
        // entry still becomes an item.
        items.append(TreemapItem{map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("name")).toString(),
                                 map.value(QStringLiteral("weight")).toDouble(),
                                 map.value(QStringLiteral("color")).toString(),
                                 map.value(QStringLiteral("isCleanable")).toBool()});
    }
    return items;
}

} // namespace TreemapItems
