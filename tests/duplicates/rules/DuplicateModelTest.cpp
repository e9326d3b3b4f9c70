/*
 * Pins down the value rules of duplicate handling: the text of a skip reason and its way back,
 * when copies and groups count as equal, how many bytes a group can free, and the minimum sizes on
 * offer.
 */
#include "DuplicatesTestSupport.h"

#include "duplicates/rules/DuplicateGroup.h"
#include "duplicates/rules/DuplicateMinimum.h"
#include "duplicates/rules/DuplicateSkip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DuplicatesTestSupport;

TEST(DuplicateSkipReason, ShownTextsAndBackOnlyFromThoseTexts)
{
    const struct {
        DuplicateSkipReason reason;
        const char* text;
    } table[] = {
        {DuplicateSkipReason::outsideFixture, "Outside the test folder"},
        {DuplicateSkipReason::systemRoot, "System location"},
        {DuplicateSkipReason::protected_, "Protected location"},
        {DuplicateSkipReason::symlink, "Symbolic link"},
        {DuplicateSkipReason::dataless, "Not downloaded"},
        {DuplicateSkipReason::package, "Package"},
        {DuplicateSkipReason::otherVolume, "Another volume"},
        {DuplicateSkipReason::hardLink, "Hard link already counted"},
        {DuplicateSkipReason::unreadable, "Unreadable"},
        {DuplicateSkipReason::changedSize, "Size changed"},
        {DuplicateSkipReason::changedModification, "Modification date changed"},
        {DuplicateSkipReason::changedInode, "File identity changed"},
        {DuplicateSkipReason::changedHash, "Contents changed"},
        {DuplicateSkipReason::networkVolume, "Network volume"},
    };
    // Both directions are checked for each row, so two reasons sharing one text would fail on the
    // way back.
    for (const auto& row : table) {
        EXPECT_EQ(toString(row.reason), QLatin1String(row.text));
        EXPECT_EQ(duplicateSkipReasonFromString(QLatin1String(row.text)), row.reason) << row.text;
    }
    // The match is exact: different case, a trailing space or newline, or an enumerator's name
    // gives no reason.
    for (const char* unknown : {"", "contents changed", "Contents changed ", "changedHash", "protected", "Package\n"})
        EXPECT_EQ(duplicateSkipReasonFromString(QLatin1String(unknown)), std::nullopt) << unknown;
}

TEST(DuplicateModelEquality, DigestTimeAndMemberOrderDecide)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DuplicateFile a = copy("/a/x", 10);
    DuplicateFile otherDigest = a;
    otherDigest.contentHash = QStringLiteral("other");
    DuplicateFile nanTime = a;
    nanTime.modified = nan;
    // As doubles, -0.0 and 0.0 are equal though their bits differ, so a bytewise comparison of
    // times would fail below.
    DuplicateFile negativeZero = copy("/a/x", -0.0);

    EXPECT_EQ(a, copy("/a/x", 10));
    EXPECT_NE(a, otherDigest);
    EXPECT_NE(nanTime, nanTime) << "a NaN time never equals anything, not even itself";
    EXPECT_EQ(negativeZero, copy("/a/x", 0.0)) << "times compare as numbers";

    const DuplicateFile b = copy("/b/x", 10);
    EXPECT_EQ(group("g", {a, b}), group("g", {a, b}));
    EXPECT_NE(group("g", {a, b}), group("g", {b, a}));
    DuplicateGroup clone = group("g", {a, b});
    clone.mayFreeLess = DuplicateCloneNote::mayFreeLess;
    EXPECT_NE(clone, group("g", {a, b}));
    // The two lists are built separately: QLists sharing one storage compare equal without a look
    // at their members, which would hide the NaN.
    EXPECT_NE(group("g", {nanTime, b}), group("g", {nanTime, b}));
}

TEST(DuplicateGroupReclaimable, SizeTimesCopiesBeyondTheFirst)
{
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // The result is bytes * (members - 1), held between 0 and the largest int64: 5 bytes in 3
    // copies free 10, while no members or a negative size free 0. As most is odd, most / 2 doubled
    // is most - 1 and fits; one byte more doubles to most + 1, which would overflow, so the answer
    // stays at most.
    const struct {
        std::int64_t bytes;
        int members;
        std::int64_t expected;
    } table[] = {
        {5, 0, 0},          {5, 1, 0},         {5, 3, 10},       {1'000'000, 3, 2'000'000},
        {0, 4, 0},          {-5, 3, 0},        {most / 2, 3, most - 1}, {most / 2 + 1, 3, most},
        {most, 2, most},
    };
    for (const auto& row : table) {
        QList<DuplicateFile> members;
        for (int i = 0; i < row.members; ++i)
            members.append(copy(QStringLiteral("/c/%1").arg(i)));
        EXPECT_EQ(reclaimableBytes(group("g", members, row.bytes)), row.expected)
            << row.bytes << " x " << row.members;
    }
}

TEST(DuplicateMinimum, BinaryMegabytesSmallestFirst)
{
    QList<std::int64_t> bytes;
    for (DuplicateMinimum minimum : kDuplicateMinimums)
        bytes.append(minimumBytes(minimum));
    // The first is 1024 * 1024 bytes, the others 10 and 100 times that; comparing whole lists also
    // fixes their order and number.
    EXPECT_EQ(bytes, (QList<std::int64_t>{1'048'576, 10'485'760, 104'857'600}));
}
