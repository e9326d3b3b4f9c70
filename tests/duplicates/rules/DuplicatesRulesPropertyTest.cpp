// Generated groups, ticks and re-checked states: no keep rule ticks every copy
// of a group, and no plan moves a group's last copy, whatever the times
// (NaN, infinite), the spelling of paths and folders (case, Unicode form,
// "..", doubled slashes), the ticks (copies of no group) or the states
// (missing entries).
#include "DuplicatesTestSupport.h"

#include "duplicates/rules/DuplicateRules.h"
#include "duplicates/rules/DuplicatesPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace DuplicatesTestSupport;

namespace {

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Groups of zero to five copies. A path stands in one group only, as
    // in a scan (one digest per file), but may be listed twice in it.
    QList<DuplicateGroup> groups()
    {
        QList<DuplicateGroup> result;
        const int count = pick(0, 4);
        for (int g = 0; g < count; ++g) {
            QList<DuplicateFile> members;
            const int size = pick(0, 5);
            for (int m = 0; m < size; ++m) {
                QString path;
                if (!members.isEmpty() && pick(0, 9) == 0)
                    path = members.at(pick(0, int(members.size()) - 1)).path.text(); // a path listed twice
                else
                    path = freshPath(g, m);
                members.append(DuplicateFile{path, 5, time(), 1, std::uint64_t(m), QStringLiteral("d")});
            }
            result.append(group(QStringLiteral("g%1").arg(g), members));
        }
        return result;
    }

    DuplicateKeepRule rule()
    {
        switch (pick(0, 3)) {
        case 0:
            return DuplicateKeepRule::newest();
        case 1:
            return DuplicateKeepRule::oldest();
        case 2:
            return DuplicateKeepRule::shortestPath();
        default:
            return DuplicateKeepRule::folder(oneOf(kFolders));
        }
    }

    // Any subset of the groups' paths, and paths of no group.
    QSet<QString> ticks(const QList<DuplicateGroup>& groups)
    {
        QSet<QString> result;
        for (const DuplicateGroup& g : groups)
            for (const DuplicateFile& member : g.members)
                if (pick(0, 2) != 0)
                    result.insert(member.path.text());
        if (pick(0, 3) == 0)
            result.insert(QStringLiteral("/nowhere/x"));
        return result;
    }

    // A state for most copies; some have none.
    QHash<QString, DuplicateMemberState> states(const QList<DuplicateGroup>& groups)
    {
        QHash<QString, DuplicateMemberState> result;
        for (const DuplicateGroup& g : groups)
            for (const DuplicateFile& member : g.members) {
                const int choice = pick(0, 7);
                if (choice < 5)
                    result.insert(member.path.text(), choice == 0 ? DuplicateMemberState(pick(1, 4))
                                                           : DuplicateMemberState::unchanged);
            }
        return result;
    }

private:
    inline static const QStringList kFolders{
        "/Users/Ann/Docs", "/users/ann/docs/", "//Users/Ann/Docs/../Docs//", s("/Users/Ann/Caf\u00e9"),
        s("/Users/Ann/Cafe\u0301"), "/Users/Ann", "/", "", "/Volumes/Backup"};

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    QString oneOf(const QStringList& list) { return list.at(pick(0, int(list.size()) - 1)); }

    double time()
    {
        const double choices[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 0.0, -0.0, 10, 20, 20};
        return choices[pick(0, 7)];
    }

    QString freshPath(int g, int m)
    {
        static const QStringList folders{"/Users/Ann/Docs", "/USERS/ann/Docs/sub", "/Users/Ann/Docs2", s("/Users/Ann/Caf\u00e9"),
                                         s("/Users/Ann/Cafe\u0301/x"), "/Volumes/Backup", "/a", "/a/bb"};
        static const QStringList names{"f", s("\U0001F468\u200D\U0001F469\u200D\U0001F467"), s("e\u0301"), "report.pdf"};
        return oneOf(folders) + QStringLiteral("/%1-%2-").arg(g).arg(m) + oneOf(names);
    }

    std::mt19937 m_random;
};

bool everyCopyIn(const DuplicateGroup& group, const QSet<QString>& paths)
{
    return std::all_of(group.members.cbegin(), group.members.cend(),
                       [&](const DuplicateFile& member) { return paths.contains(member.path.text()); });
}

} // namespace

TEST(DuplicatesRulesProperty, NoRuleTicksEveryCopyAndNoPlanMovesTheLastCopy)
{
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Generator generate(seed);
        const QList<DuplicateGroup> groups = generate.groups();
        const DuplicateKeepRule rule = generate.rule();

        // The rule, one group at a time (as the store applies it) and over
        // all groups.
        for (const DuplicateGroup& group : groups) {
            const QSet<QString> ticked = DuplicateRules::ticks(rule, {group});
            if (!group.members.isEmpty()) {
                ASSERT_FALSE(everyCopyIn(group, ticked)) << qPrintable(group.id);
            }
            for (const QString& path : ticked)
                ASSERT_TRUE(std::any_of(group.members.cbegin(), group.members.cend(),
                                        [&](const DuplicateFile& m) { return m.path == path; }));
        }
        ASSERT_TRUE(DuplicateRules::validate(DuplicateRules::ticks(rule, groups), groups).hasValue());

        // The plan: every moved copy was ticked and found unchanged, the copy
        // it names as kept is an unticked copy of its group that is present,
        // and every group keeps a copy that does not move.
        const QSet<QString> ticks = generate.ticks(groups);
        const QHash<QString, DuplicateMemberState> states = generate.states(groups);
        const DuplicatesPlan plan = DuplicatesPlan::make(groups, ticks, states, [](const QString&) { return "V"; });
        QSet<QString> moved;
        for (const DuplicatesPlan::Item& item : plan.items) {
            moved.insert(item.file.path.text());
            ASSERT_TRUE(ticks.contains(item.file.path.text()));
            ASSERT_EQ(states.value(item.file.path.text(), DuplicateMemberState::missing), DuplicateMemberState::unchanged);
            ASSERT_FALSE(ticks.contains(item.kept));
            const auto kept = states.constFind(item.kept);
            ASSERT_NE(kept, states.cend());
            ASSERT_TRUE(*kept == DuplicateMemberState::unchanged || *kept == DuplicateMemberState::locked);
            const auto owner = std::find_if(groups.cbegin(), groups.cend(),
                                            [&](const DuplicateGroup& g) { return g.id == item.groupID; });
            ASSERT_NE(owner, groups.cend());
            ASSERT_TRUE(std::any_of(owner->members.cbegin(), owner->members.cend(),
                                    [&](const DuplicateFile& m) { return m.path == item.kept; }));
        }
        for (const DuplicateGroup& group : groups) {
            if (!group.members.isEmpty()) {
                ASSERT_FALSE(everyCopyIn(group, moved)) << qPrintable(group.id);
            }
        }
    }
}
