// The store's scan and its ticking: by hand under the last-copy guard, by a
// keep rule, and by clearing.
#include "duplicates/DuplicatesStore.h"

#include "duplicates/rules/DuplicateRules.h"
#include "duplicates/rules/DuplicatesCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "platform/Afterwards.h"

#include <algorithm>

// Starts a scan of the included folders that aren't missing and returns at once; the answer is
// handled later in the callback. With no such folder only the notice changes, and the phase and a
// running scan are left alone.
void DuplicatesStore::scan()
{
    QList<DuplicatesFolder> scanned;
    for (const DuplicatesFolder& folder : m_folders)
        if (folder.included && !folder.missing)
            scanned << folder;
    if (scanned.isEmpty()) {
        m_notice = QStringLiteral("Choose at least one folder to scan.");
        publish();
        return;
    }
    // Kept so that a cancelled scan can go back to the phase it interrupted.
    const DuplicatesPhase before = m_phase;
    m_notice.clear();
    m_outcome.reset();
    m_banner.clear();
    m_phase = DuplicatesPhase::scanning;
    // The stop token, never QFuture::cancel, which would drop the report of
    // what the scan found before it stopped.
    if (m_scanStop)
        m_scanStop->request_stop();
    // A stop source can't be reset once asked to stop, so each scan gets a new one.
    m_scanStop = std::make_shared<std::stop_source>();
    QStringList roots;
    for (const DuplicatesFolder& folder : scanned)
        roots << folder.path;
    // Wrapped in an optional so that an empty value can stand for a scan that ended without an
    // answer.
    const QFuture<std::optional<ScanAnswer>> answer = m_functions.scanner(roots, m_minimum, m_scanStop->get_token())
        .then([](const ScanAnswer& result) { return std::optional<ScanAnswer>(result); });
    publish();
    // Runs after scan() has returned, so the folders and the earlier phase are captured by value.
    afterwards(this, answer, [this, scanned, before](const std::optional<ScanAnswer>& result) {
        if (result && result->hasValue()) {
            apply(result->value());
            return;
        }
        // A scan ended without an answer counts as cancelled.
        const auto kind = result ? result->error().kind : DuplicateScan::Failure::Kind::cancelled;
        if (kind == DuplicateScan::Failure::Kind::cancelled) {
            // With the results of an earlier scan still listed, those are
            // shown as they were; there is no way out of a scanning phase.
            m_phase = m_groups.isEmpty() || before == DuplicatesPhase::scanning ? DuplicatesPhase::ready : before;
        } else if (kind == DuplicateScan::Failure::Kind::networkVolume) {
            m_notice = QStringLiteral("Network folders can't be scanned yet.");
            m_phase = DuplicatesPhase::ready;
        } else {
            // Gives the number of folders scanned but names only the first, whichever of them
            // failed.
            m_notice = QStringLiteral("Couldn't read ") + QString::number(scanned.size())
                + QStringLiteral(" folder(s): ") + scanned.first().path
                + QStringLiteral(". macOS didn't give Larkspan access to it.");
            m_phase = DuplicatesPhase::ready;
        }
        publish();
    });
}

// Only asks. The phase stays at scanning until the scan's answer arrives and scan()'s callback
// settles it. Before the first scan there is nothing to stop.
void DuplicatesStore::cancelScan()
{
    if (m_scanStop)
        m_scanStop->request_stop();
}

// Replaces the ticks of the selected group, or of all groups, with those the rule gives. Without
// toAll, a selection that matches no group changes nothing, not even the rule's name.
void DuplicatesStore::apply(const DuplicateKeepRule& rule, bool toAll)
{
    QList<DuplicateGroup> chosen = m_groups;
    if (!toAll) {
        const auto selected = std::find_if(m_groups.cbegin(), m_groups.cend(), [this](const DuplicateGroup& group) {
            return m_selection && group.id == *m_selection;
        });
        if (selected == m_groups.cend())
            return;
        chosen = {*selected};
    }
    qsizetype ticked = 0;
    qsizetype changedGroups = 0;
    qsizetype undecided = 0;
    for (const DuplicateGroup& group : chosen) {
        // Groups are ruled one at a time, so an empty answer shows which group the rule couldn't
        // decide. That group keeps the ticks it had.
        const QSet<QString> ruled = DuplicateRules::ticks(rule, {group});
        if (ruled.isEmpty()) {
            ++undecided;
            continue;
        }
        // Old ticks go before the new ones come. With A ticked by hand and a rule that ticks B and
        // C of a group of three, merging alone would tick all three and leave no copy.
        for (const DuplicateFile& member : group.members)
            m_ticks.remove(member.path.text());
        m_ticks.unite(ruled);
        ticked += ruled.size();
        ++changedGroups;
    }
    m_ruleName = DuplicatesCopy::ruleName(rule);
    m_ruleResult = QStringLiteral("Ticked ") + counted(ticked, "1 copy", "copies") + QStringLiteral(" in ")
        + counted(changedGroups, "1 group", "groups") + QStringLiteral(". ") + counted(undecided, "1 group", "groups")
        + QStringLiteral(" left as they were because the rule couldn't choose one copy.");
    m_guardAlert.reset();
    publish();
}

// Without all, only the selected group's ticks go. The rule's name and result are dropped either
// way, as they no longer describe the ticks.
void DuplicatesStore::clearTicks(bool all)
{
    if (all) {
        m_ticks.clear();
    } else if (const std::optional<DuplicateGroup> group = selectedGroup()) {
        for (const DuplicateFile& member : group->members)
            m_ticks.remove(member.path.text());
    }
    m_ruleName.clear();
    m_ruleResult.clear();
    m_guardAlert.reset();
    publish();
}

// Unticking is free; ticking needs another unticked copy in the same group, else the guard alert
// is raised and the ticks stay as they are. A path in no group is ignored.
void DuplicatesStore::toggle(const QString& path)
{
    const auto holds = [&path](const DuplicateGroup& group) {
        return std::any_of(group.members.begin(), group.members.end(),
                           [&path](const DuplicateFile& file) { return file.path == path; });
    };
    const auto group = std::find_if(m_groups.cbegin(), m_groups.cend(), holds);
    if (group == m_groups.cend())
        return;
    // remove() tells whether the path was ticked, so this one call both tests and unticks.
    if (m_ticks.remove(path)) {
        m_guardAlert.reset();
        publish();
        return;
    }
    // In a group of A, B and C with A and B ticked, ticking C finds no other unticked copy and
    // raises the alert; with only A ticked, B stays and C may be ticked.
    const bool anotherStays = std::any_of(group->members.begin(), group->members.end(), [&](const DuplicateFile& file) {
        return file.path != path && !m_ticks.contains(file.path.text());
    });
    if (anotherStays) {
        m_ticks.insert(path);
        m_guardAlert.reset();
    } else {
        // The third field marks a group of exactly two. otherPath is filled with the first other
        // member in any size of group, but keepTheOtherCopy() uses it only for a pair.
        DuplicatesGuard alert{DuplicatesNaming::lastComponent(path), path, group->members.size() == 2, std::nullopt};
        for (const DuplicateFile& file : group->members) {
            if (file.path != path) {
                alert.otherPath = file.path.text();
                break;
            }
        }
        m_guardAlert = alert;
    }
    publish();
}

// Swaps the ticks of a pair: after A was ticked and B refused, A is unticked and B ticked, so one
// copy still stays.
void DuplicatesStore::keepTheOtherCopy()
{
    if (!m_guardAlert || !m_guardAlert->twoCopy || !m_guardAlert->otherPath)
        return;
    // The swap is sound only while both copies still make up one group of
    // two; otherwise the alert is stale and would tick a group's only copy.
    const QString& wanted = m_guardAlert->path;
    // These refer into the alert, so they must not be used once it is reset.
    const QString& other = *m_guardAlert->otherPath;
    const bool stillAPair = std::any_of(m_groups.cbegin(), m_groups.cend(), [&](const DuplicateGroup& group) {
        return group.members.size() == 2
            && ((group.members[0].path == wanted && group.members[1].path == other)
                || (group.members[0].path == other && group.members[1].path == wanted));
    });
    if (!stillAPair) {
        m_guardAlert.reset();
        publish();
        return;
    }
    // The alert is reset last because both paths are read from it.
    m_ticks.remove(*m_guardAlert->otherPath);
    m_ticks.insert(m_guardAlert->path);
    m_guardAlert.reset();
    publish();
}
