#pragma once

#include "diskmap/scanner/SpaceMapNode.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// How the scan tree is shown: folders that could not be read are labelled
// with the name of their error and gathered, per folder, into one summary
// node at the end (the unreadable group), and a node put back by an undo
// takes its place by size. Pure functions of a node: nothing here changes a
// tree or keeps state.
namespace SpaceMapTree {

// The unreadable group's path: below a device file, so no entry on disk can
// ever have it. It is the group's identity wherever one is compared.
inline constexpr char kUnreadableGroupPath[] = "/dev/null/System (not readable)";
inline constexpr char kUnreadableGroupName[] = "System (not readable)";

bool isUnreadableGroup(const QString& path);

// `path` is `folder` or lies below it ("/" holds every absolute path); by
// text or by the path's bytes.
bool atOrBelow(const QString& path, const QString& folder);
bool atOrBelow(const QByteArray& path, const QByteArray& folder);

// The short names of the read errors the map labels.
const QHash<qint32, QString>& errnoNames();

// The error's short name ("EACCES"), else "errno " and the number.
QString errnoName(qint32 number);

// The node as shown: an unreadable one is named "<name> (<error>)"; every
// other field, and the children, unchanged.
SpaceMapNode displayed(const SpaceMapNode& node);

// The folder's contents as shown: the readable children in their stored
// order, then, when any child could not be read, the unreadable group
// holding them all (labelled). Only direct children are looked at.
QList<SpaceMapNode> displayedChildren(const SpaceMapNode& folder);

// The order of a folder's children after a node is put back: larger first,
// with no second key, so that equal sizes keep their order.
bool comesBefore(const SpaceMapNode& a, const SpaceMapNode& b);

// Appends the node and sorts the children in that order, stably: a node put
// back after siblings of its size comes after them.
void insertInOrder(QList<SpaceMapNode>& children, const SpaceMapNode& node);

} // namespace SpaceMapTree
