/*
 * Checks the decisions made about duplicate groups: which copies a keep rule keeps or ticks,
 * whether a set of ticks would empty a group, whether a file still matches its scan record, and
 * what verdict a group gets before a move. The cases sit in tables of named rows, and the row's
 * name is streamed into the failure message. Keepers and ticks are both asked about the same
 * group, so the two halves of a rule's answer are held together. Their results are sorted before
 * comparison, because order is not part of what these tests promise.
 */
#include "DuplicatesTestSupport.h"

#include "duplicates/rules/DuplicateRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DuplicatesTestSupport;
namespace R = DuplicateRules;

namespace {

// NaN compares false with everything, itself included, so a plain scan for the largest time could
// give an answer that depends on where the NaN stands. The rows below therefore put it both first
// and last.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A copy cut down to its path and time, the two values that the newest and oldest rows vary.
struct Timed {
    const char* path;
    double modified;
};

// Each group built here has the id "g", so several of them can't be told apart by id. That suits
// keepers and ticks, which are compared by path, but not a test whose result names a group.
DuplicateGroup timedGroup(std::initializer_list<Timed> copies)
{
    QList<DuplicateFile> members;
    for (const Timed& c : copies)
        members.append(copy(s(c.path), c.modified));
    return group(QStringLiteral("g"), members);
}

// Sorts here because the keeper loop compares a row's lists as they stand; a row that lists
// several paths without this helper would depend on their order.
QStringList paths(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* p : list)
        result.append(s(p));
    return sorted(result);
}

} // namespace

// The first failing group in list order is the one reported. In the first row both "two" and
// "three" are fully ticked and "two" is expected, while "one" passes because "/1/b" is left.
TEST(DuplicateRulesValidate, ReportsTheFirstGroupThatWouldLoseEveryCopy)
{
    // The group "none" has no copies, so "all its copies are ticked" is trivially true of it. The
    // rows that must pass show that such a group doesn't count as a loss.
    const QList<DuplicateGroup> groups{groupOf("one", {"/1/a", "/1/b"}), groupOf("two", {"/2/a", "/2/b"}),
                                       groupOf("three", {"/3/a"}), group("none", {})};
    const struct {
        const char* name;
        QSet<QString> ticked;
        // The id that the error must carry; without a value, the ticks must pass.
        std::optional<QString> failing;
    } table[] = {
        {"second and third fully ticked", {"/1/a", "/2/a", "/2/b", "/3/a"}, QStringLiteral("two")},
        {"only the single copy", {"/3/a"}, QStringLiteral("three")},
        {"one copy of each", {"/1/b", "/2/a"}, std::nullopt},
        {"no ticks", {}, std::nullopt},
        {"ticks of no group", {"/elsewhere", "/1"}, std::nullopt},
    };
    for (const auto& row : table) {
        const auto result = R::validate(row.ticked, groups);
        if (!row.failing) {
            EXPECT_TRUE(result.hasValue()) << row.name;
            continue;
        }
        // An assertion that ends the test, because error() is read next and has a meaning only
        // when the result holds no value.
        ASSERT_FALSE(result.hasValue()) << row.name;
        EXPECT_EQ(result.error(),
                  (DuplicateRulesError{DuplicateRulesError::Kind::wouldTickEveryCopy, *row.failing}))
            << row.name;
    }
    EXPECT_TRUE(R::validate({}, {groupOf("x", {"/x"})}).hasValue()) << "no ticks pass any group";
}

// Copies that share the best value are all kept. With times 10, 20, 20 the newest rule keeps both
// 20s and ticks the 10, and the oldest rule does the reverse. When all times are equal nothing is
// ticked. Infinity is an ordinary time here, so two infinite copies tie and beat 1e300.
TEST(DuplicateRulesKeepers, EachRuleKeepsTiesTogetherAndTicksTheRest)
{
    const struct {
        const char* name;
        DuplicateKeepRule rule;
        DuplicateGroup group;
        QStringList kept;
        QStringList ticked;
    } table[] = {
        {"newest, all equal", DuplicateKeepRule::newest(), timedGroup({{"/a", 7}, {"/b", 7}, {"/c", 7}}),
         paths({"/a", "/b", "/c"}), {}},
        {"oldest, all equal", DuplicateKeepRule::oldest(), timedGroup({{"/a", 7}, {"/b", 7}}), paths({"/a", "/b"}), {}},
        {"newest, 10 20 20", DuplicateKeepRule::newest(), timedGroup({{"/a", 10}, {"/b", 20}, {"/c", 20}}),
         paths({"/b", "/c"}), paths({"/a"})},
        {"oldest, 10 20 20", DuplicateKeepRule::oldest(), timedGroup({{"/a", 10}, {"/b", 20}, {"/c", 20}}),
         paths({"/a"}), paths({"/b", "/c"})},
        // A time that is not a number takes no part, wherever it stands.
        {"newest, NaN first", DuplicateKeepRule::newest(), timedGroup({{"/n", kNaN}, {"/a", 10}, {"/b", 20}}),
         paths({"/b"}), paths({"/a", "/n"})},
        {"newest, NaN last", DuplicateKeepRule::newest(), timedGroup({{"/a", 10}, {"/b", 20}, {"/n", kNaN}}),
         paths({"/b"}), paths({"/a", "/n"})},
        {"oldest, NaN first", DuplicateKeepRule::oldest(), timedGroup({{"/n", kNaN}, {"/a", 10}, {"/b", 20}}),
         paths({"/a"}), paths({"/b", "/n"})},
        {"newest, every time NaN", DuplicateKeepRule::newest(), timedGroup({{"/a", kNaN}, {"/b", kNaN}}), {}, {}},
        {"newest, infinite", DuplicateKeepRule::newest(), timedGroup({{"/a", kInf}, {"/b", 1e300}, {"/c", kInf}}),
         paths({"/a", "/c"}), paths({"/b"})},
        {"oldest, minus infinite", DuplicateKeepRule::oldest(), timedGroup({{"/a", -kInf}, {"/b", -1e300}}),
         paths({"/a"}), paths({"/b"})},
        {"shortest path, tie", DuplicateKeepRule::shortestPath(),
         groupOf("g", {"/a/bb/x", "/a/cc/x", "/a/longer/x"}), paths({"/a/bb/x", "/a/cc/x"}), paths({"/a/longer/x"})},
        // Counted in user-perceived characters: "é" written as e and a
        // combining accent is one, a family emoji of seven code points is one.
        {"shortest path, combining mark", DuplicateKeepRule::shortestPath(),
         groupOf("g", {s("/a/e\u0301/x"), "/a/ef/x"}), paths({"/a/e\u0301/x"}), paths({"/a/ef/x"})},
        {"shortest path, emoji sequence", DuplicateKeepRule::shortestPath(),
         groupOf("g", {s("/a/\U0001F468\u200D\U0001F469\u200D\U0001F467/x"), "/a/ab/x"}),
         paths({"/a/\U0001F468\u200D\U0001F469\u200D\U0001F467/x"}), paths({"/a/ab/x"})},
        {"one copy", DuplicateKeepRule::newest(), groupOf("g", {"/only"}), paths({"/only"}), {}},
        {"no copies", DuplicateKeepRule::shortestPath(), group("g", {}), {}, {}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(sorted(R::keepers(row.rule, row.group)), row.kept) << row.name;
        // Ticks are the copies not kept, except when no copy is kept: if every time is NaN both
        // lists must be empty, since ticking the rest would then tick the whole group.
        EXPECT_EQ(sorted(R::ticks(row.rule, {row.group})), row.ticked) << row.name;
    }
}

// Folder and copies are compared with "." and ".." resolved, doubled and trailing slashes dropped,
// case ignored and Unicode composed. The match has to end at a folder boundary:
// "/Users/Ann/Docs2/report.pdf" begins with the text "/Users/Ann/Docs" but isn't in that folder.
// If the folder holds none or all of the copies, the rule can't choose, so it keeps them all.
TEST(DuplicateRulesKeepers, FolderMatchesAtOrUnderItInOneNormalForm)
{
    // The same folder name with "é" as one code point and as "e" plus a combining accent.
    // QString's own comparison finds the two different, so the rows that mix them pass only if
    // both sides are normalized.
    const QString nfc = s("/Users/Ann/Caf\u00e9");
    const QString nfd = s("/Users/Ann/Cafe\u0301");
    const struct {
        const char* name;
        QString folder;
        QStringList copies;
        // Written as the copies spell them: the normal form serves for matching only and must not
        // leak into the result.
        QStringList kept;
    } table[] = {
        {"case and '..'", "/Users/Ann/Docs/",
         {"/users/ann/docs/report.pdf", "/Users/Ann/Docs/sub/../report.pdf", "/Users/Ann/Docs2/report.pdf",
          "/Users/Ann/Doc/x"},
         {"/Users/Ann/Docs/sub/../report.pdf", "/users/ann/docs/report.pdf"}},
        {"folder spelt with doubled slashes and '..'", "//Users//Ann/Other/../Docs//.",
         {"/Users/Ann/Docs/a", "/Users/Ann/Other/a"}, {"/Users/Ann/Docs/a"}},
        {"folder in decomposed form", nfd, {nfc + "/a", "/Users/Ann/Cafe/a"}, {nfc + "/a"}},
        {"copy in decomposed form, folder upper case", s("/USERS/ANN/CAF\u00c9"), {nfd + "/a", "/b/a"},
         {nfd + "/a"}},
        {"accents are kept", "/Users/Ann/Cafe", {nfc + "/a", "/Users/Ann/Cafe/a"}, {"/Users/Ann/Cafe/a"}},
        {"a copy that is the folder", "/a/x.txt", {"/a/x.txt", "/b/x.txt"}, {"/a/x.txt"}},
        {"holds none: every copy kept", "/Volumes/Backup", {"/a/x", "/b/x"}, {"/a/x", "/b/x"}},
        {"holds all: every copy kept", "/a", {"/a/x", "/a/y/x"}, {"/a/x", "/a/y/x"}},
        {"the root holds nothing by name", "/", {"/a/x", "/b/x"}, {"/a/x", "/b/x"}},
    };
    for (const auto& row : table) {
        const DuplicateGroup g = groupOf("g", row.copies);
        const DuplicateKeepRule rule = DuplicateKeepRule::folder(row.folder);
        EXPECT_EQ(sorted(R::keepers(rule, g)), sorted(row.kept)) << row.name;
        // The expected ticks are worked out from the row: the copies that aren't kept. In the
        // first row two of four are kept, which leaves the ones in Docs2 and Doc.
        QStringList ticked;
        if (row.kept.size() != row.copies.size())
            for (const QString& path : row.copies)
                if (!row.kept.contains(path))
                    ticked.append(path);
        EXPECT_EQ(sorted(R::ticks(rule, {g})), sorted(ticked)) << row.name;
    }
}

// Each group is decided by itself and the ticks are joined. The second group ties at 5 and adds
// nothing, without holding back the others. "/3/mid" is ticked under both rules, being neither the
// newest nor the oldest of its group.
TEST(DuplicateRulesTicks, UnionOverGroupsLeavesUndecidedGroupsAlone)
{
    const QList<DuplicateGroup> groups{
        timedGroup({{"/1/old", 1}, {"/1/new", 2}}),
        timedGroup({{"/2/a", 5}, {"/2/b", 5}}),
        timedGroup({{"/3/old", 1}, {"/3/mid", 2}, {"/3/new", 3}}),
    };
    EXPECT_EQ(sorted(R::ticks(DuplicateKeepRule::newest(), groups)), paths({"/1/old", "/3/mid", "/3/old"}));
    EXPECT_EQ(sorted(R::ticks(DuplicateKeepRule::oldest(), groups)), paths({"/1/new", "/3/mid", "/3/new"}));
}

// The order is size, time, device or inode, then digest, and the path isn't compared at all. Rows
// that change two fields fix that order: with both size and time different, the size is the reason
// given.
TEST(DuplicateRulesReverify, FirstDifferenceInTheFixedOrder)
{
    // Filled by position: path, size, time, device, inode, digest.
    const DuplicateFile recorded{QStringLiteral("/a/x"), 100, 50.5, 7, 42, "aaaa"};
    // Edits a copy of the record, so each row differs from it only in the fields its lambda sets
    // and no row affects another.
    const auto changed = [&](auto edit) {
        DuplicateFile current = recorded;
        edit(current);
        return current;
    };
    const struct {
        const char* name;
        DuplicateFile current;
        std::optional<DuplicateSkipReason> reason;
    } table[] = {
        {"same", recorded, std::nullopt},
        {"other path only", changed([](DuplicateFile& f) { f.path = QStringLiteral("/b/x"); }), std::nullopt},
        {"size and time", changed([](DuplicateFile& f) { f.byteSize = 99; f.modified = 1; }),
         DuplicateSkipReason::changedSize},
        {"time and inode", changed([](DuplicateFile& f) { f.modified = 51; f.inode = 1; }),
         DuplicateSkipReason::changedModification},
        {"time NaN now", changed([](DuplicateFile& f) { f.modified = kNaN; }), DuplicateSkipReason::changedModification},
        {"device and digest", changed([](DuplicateFile& f) { f.device = 8; f.contentHash = "b"; }),
         DuplicateSkipReason::changedInode},
        {"inode", changed([](DuplicateFile& f) { f.inode = 43; }), DuplicateSkipReason::changedInode},
        {"digest", changed([](DuplicateFile& f) { f.contentHash = "bbbb"; }), DuplicateSkipReason::changedHash},
    };
    for (const auto& row : table) {
        const DuplicateReverify expected =
            row.reason ? DuplicateReverify::changed(*row.reason) : DuplicateReverify::unchanged();
        EXPECT_EQ(R::reverify(recorded, row.current), expected) << row.name;
    }
    // The same object goes in on both sides, so every field is identical, yet the result must be
    // "changed" because NaN isn't equal to itself. The table has NaN on the current side only.
    DuplicateFile nanRecorded = recorded;
    nanRecorded.modified = kNaN;
    EXPECT_EQ(R::reverify(nanRecorded, nanRecorded), DuplicateReverify::changed(DuplicateSkipReason::changedModification))
        << "a NaN time on the recorded side never matches";
}

// Verdicts are ranked by kind, not by member order: a kept copy missing, changed or without a
// state, then a kept copy ejected, then any copy locked, then a ticked copy ejected, then a ticked
// copy changed, missing or without a state. In one row "/a" is ejected and "/b", later in the
// list, is changed; the verdict is still keptMissing.
TEST(DuplicateRulesKeptCopy, VerdictIsTheFirstThatApplies)
{
    using V = DuplicateGroupMove::Verdict;
    using S = DuplicateMemberState;
    // Copies a and b are kept, t and u ticked.
    const DuplicateGroup g = groupOf("id-1", {"/a", "/t", "/b", "/u"});
    // The extra tick belongs to no member and has no state in any row. It must be ignored, or the
    // row with all copies unchanged could not be movable.
    const QSet<QString> ticked{"/t", "/u", "/not-a-member"};
    const struct {
        const char* name;
        // A copy without an entry counts as badly as a missing one: it gives keptMissing if the
        // copy is kept and tickedChanged if it is ticked.
        QHash<QString, S> states;
        V verdict;
    } table[] = {
        {"no states at all", {}, V::keptMissing},
        {"all unchanged", {{"/a", S::unchanged}, {"/b", S::unchanged}, {"/t", S::unchanged}, {"/u", S::unchanged}},
         V::movable},
        {"one kept copy without a state", {{"/a", S::unchanged}, {"/t", S::unchanged}, {"/u", S::unchanged}},
         V::keptMissing},
        {"one kept copy missing, the other fine",
         {{"/a", S::missing}, {"/b", S::unchanged}, {"/t", S::unchanged}, {"/u", S::unchanged}}, V::keptMissing},
        {"kept copy changed beats ejected",
         {{"/a", S::ejected}, {"/b", S::changed}, {"/t", S::unchanged}, {"/u", S::unchanged}}, V::keptMissing},
        {"kept ejected, ticked locked",
         {{"/a", S::ejected}, {"/b", S::unchanged}, {"/t", S::locked}, {"/u", S::unchanged}}, V::keptEjected},
        {"kept copy locked", {{"/a", S::locked}, {"/b", S::unchanged}, {"/t", S::unchanged}, {"/u", S::unchanged}},
         V::groupLocked},
        {"ticked locked beats ticked ejected",
         {{"/a", S::unchanged}, {"/b", S::unchanged}, {"/t", S::ejected}, {"/u", S::locked}}, V::groupLocked},
        {"ticked ejected beats ticked changed",
         {{"/a", S::unchanged}, {"/b", S::unchanged}, {"/t", S::changed}, {"/u", S::ejected}}, V::tickedEjected},
        {"ticked changed", {{"/a", S::unchanged}, {"/b", S::unchanged}, {"/t", S::changed}, {"/u", S::unchanged}},
         V::tickedChanged},
        {"ticked missing", {{"/a", S::unchanged}, {"/b", S::unchanged}, {"/t", S::missing}, {"/u", S::unchanged}},
         V::tickedChanged},
        {"ticked without a state", {{"/a", S::unchanged}, {"/b", S::unchanged}, {"/t", S::unchanged}},
         V::tickedChanged},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::keptCopy(g, ticked, row.states), (DuplicateGroupMove{"id-1", row.verdict})) << row.name;

    // Both copies are present and unchanged, but both are ticked. A check that only looked for
    // trouble among the kept copies would find none here and let the whole group go.
    const QHash<QString, S> allUnchanged{{"/a", S::unchanged}, {"/t", S::unchanged}};
    EXPECT_EQ(R::keptCopy(groupOf("id-2", {"/a", "/t"}), {"/a", "/t"}, allUnchanged).verdict, V::keptMissing)
        << "nothing would stay";
    EXPECT_EQ(R::keptCopy(group("id-3", {}), {}, {}).verdict, V::keptMissing) << "no copies, nothing to keep";
}
