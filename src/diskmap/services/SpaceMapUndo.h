#pragma once

#include "diskmap/scanner/SpaceMapNode.h"
#include "diskmap/services/SpaceMapIdentity.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One move to the Trash that can be undone while the program runs: where the
// item was and where it went (as shown, and as the bytes every operation
// goes by), what it was when scanned and as it went, and the subtree hidden
// from the map.
struct SpaceMapUndo {
    QString originalPath;
    QString trashedPath;
    QString name;
    qint64 allocatedBytes = 0;
    bool isDirectory = false;
    quint64 fileID = 0;
    quint64 device = 0;
    std::optional<SpaceMapNode> node; // compared field by field, children included
    QByteArray originalNative;        // empty: the bytes of `originalPath`
    QByteArray trashedNative;         // empty: the bytes of `trashedPath`
    // The item as read just before it moved (the rename into the Trash keeps
    // it): only that one is put back. Without it, the scanned device and inode.
    std::optional<SpaceMapIdentity> moved;

    bool operator==(const SpaceMapUndo&) const = default;
};
