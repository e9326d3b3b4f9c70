#pragma once

#include <QString>

// One weighted item of the Disk Map's charts. `color` is a colour token's
// name (the design's palette resolves it per appearance); `weight` is bytes.
struct TreemapItem {
    QString id;   // the item's path
    QString name;
    double weight = 0;
    QString color;
    bool isCleanable = false;

    bool operator==(const TreemapItem&) const = default;
};

#include <QList>
#include <QVariantList>

// The form items travel in to and from QML: maps with the fields' names.
namespace TreemapItems {
QVariantList toVariant(const QList<TreemapItem>& items);
QList<TreemapItem> fromVariant(const QVariantList& list);
} // namespace TreemapItems
