#include "platform/FileStorageTraits.h"

#include <gtest/gtest.h>

#include <limits>

// The one rule for a file's size wherever a screen shows it.
TEST(FileStorageTraitsCounting, AFileCountsWhatItsFileSystemAllocates)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const struct {
        qint64 allocated;
        qint64 length;
        bool reports;
        qint64 block;
        qint64 counted;
    } cases[] = {
        {8192, 5000, true, 4096, 8192},       // blocks, whatever the length
        {0, 209'715'200, true, 4096, 0},      // all holes where allocation is reported: none
        {4096, 209'715'200, true, 4096, 4096}, // one written block of a sparse file
        {0, 5000, false, 4096, 8192},         // not reported: whole blocks of the length
        {0, 4096, false, 4096, 4096},
        {4096, 209'715'200, false, 4096, 4096}, // a reported count is taken as it is
        {0, 0, false, 4096, 0},               // nothing to count
        {0, 5000, false, 0, 5000},            // no block size known: the length
        {0, kMax - 1, false, 4096, kMax - 1}, // whole blocks would overflow: the length
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileStorageTraits::countedBytes(c.allocated, c.length, c.reports, c.block), c.counted)
            << c.allocated << ' ' << c.length << ' ' << c.reports << ' ' << c.block;
}
