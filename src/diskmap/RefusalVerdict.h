#pragma once

#include "diskmap/RefusalFacts.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/SpaceMapRule.h"

#include <QString>

#include <optional>

// What the protection rules answer for one item: why it stays, else the
// cloud warning that goes with moving it. The rules resolve the path and
// read its mount and any bundle it lies in, so the stores have it worked out
// off the GUI thread with the facts read there, and keep it with the item
// it is of.
struct RefusalVerdict {
    QString path; // the item judged
    std::optional<SpaceMapRule> refusal;
    std::optional<QString> cloudWarning; // only when nothing refuses

    // The rules on `path` within `root`, with the facts read for them (the
    // device counts only when it is the root's). Blocks: any thread but the
    // GUI thread, save for a summary node (`syntheticName`), which is
    // judged by its name alone.
    static RefusalVerdict judge(const QString& path, const QString& root, const QString& home,
                                const RefusalFacts& facts,
                                const std::optional<QString>& syntheticName = std::nullopt)
    {
        RefusalVerdict verdict;
        verdict.path = path;
        verdict.refusal = SpaceMapProtection::refusal(path, root, home,
                                                      facts.root == root ? facts.rootDevice : std::nullopt,
                                                      facts.runningBundles, syntheticName, false);
        if (!verdict.refusal)
            verdict.cloudWarning = SpaceMapProtection::cloudContentWarning(path, home);
        return verdict;
    }
};
