#pragma once

#include "duplicates/rules/DuplicateGroup.h"
#include "duplicates/rules/DuplicateMemberState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Just before ticked copies go to the Trash: the copies that may move now,
// each with the copy that stays in its group, and what stays with the reason.
// A group whose kept copy is gone, changed or on a disconnected drive moves
// nothing; a locked, changed or disconnected ticked copy stays while the rest
// of its group moves. A kept copy is never ticked, so no group loses its last
// copy. Pure; any thread.
struct DuplicatesPlan {
    struct Item {
        DuplicateFile file; // the ticked copy
        QString kept;       // the path of the copy that stays in its group
        QString groupID;
        bool operator==(const Item&) const = default;
    };

    QList<Item> items;      // group order, then member order
    QStringList blocked;    // one line per group that moves nothing, in group order
    QStringList changed;    // paths of ticked copies changed, missing or not re-checked
    QStringList locked;     // file names of locked ticked copies
    QMap<QString, int> ejected; // per volume name, ticked copies on a drive not connected

    // `volumeName` names the volume of a path.
    static DuplicatesPlan make(const QList<DuplicateGroup>& groups, const QSet<QString>& ticked,
                               const QHash<QString, DuplicateMemberState>& states,
                               const std::function<QString(const QString&)>& volumeName);

    // The banner after `moved` copies moved: the blocked lines, the locked
    // line, one line per disconnected volume in text order, the changed line;
    // joined by line feeds, empty when nothing stayed.
    QString banner(int moved) const;

    bool operator==(const DuplicatesPlan&) const = default;
};
