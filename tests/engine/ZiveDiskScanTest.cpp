/*
 * Checks how `ZiveDiskScan::decode` turns the engine's JSON analysis into values, and how those
 * values compare and hash. Decoding fails only for input that isn't a JSON object in the cases
 * tried here; missing or mistyped fields fall back to defaults. Equality and hashing cover all
 * fields, whereas `id()` is just the path.
 */
#include "engine/ZiveDiskScan.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using Entry = ZiveDiskScan::Entry;
using File = ZiveDiskScan::File;

// A failed decode is recorded and an empty scan returned, so the calling test goes on without
// reading a missing value.
ZiveDiskScan decodedScan(const QByteArray& json)
{
    auto scan = ZiveDiskScan::decode(json);
    EXPECT_TRUE(scan.hasValue()) << json.constData();
    return scan.hasValue() ? *scan : ZiveDiskScan();
}

TEST(ZiveDiskScanTest, DecodesAnAnalysis)
{
    // The second entry omits its flags and last access, which must become false and absent. The
    // size of 5000000000 doesn't fit in 32 bits.
    const ZiveDiskScan scan = decodedScan(R"({
      "path": "/Users/u/Projects", "overview": true, "total_size": 123456789, "total_files": 42,
      "entries": [{"name": "app", "path": "/Users/u/Projects/app", "size": 1000, "is_dir": true,
                   "insight": true, "cleanable": false, "last_access": "2024-05-01"},
                  {"name": "a.txt", "path": "/Users/u/Projects/a.txt", "size": 10}],
      "large_files": [{"name": "big.iso", "path": "/Users/u/Projects/big.iso", "size": 5000000000}]
    })");
    EXPECT_EQ(scan.path, QStringLiteral("/Users/u/Projects"));
    EXPECT_TRUE(scan.overview);
    EXPECT_EQ(scan.totalSize, 123456789);
    EXPECT_EQ(scan.totalFiles, 42);
    EXPECT_EQ(scan.entries,
              (QList<Entry>{{"app", "/Users/u/Projects/app", 1000, true, true, false, "2024-05-01"},
                            {"a.txt", "/Users/u/Projects/a.txt", 10, false, false, false, std::nullopt}}));
    EXPECT_EQ(scan.largeFiles, (QList<File>{{"big.iso", "/Users/u/Projects/big.iso", 5000000000}}));
    EXPECT_EQ(scan.entries.first().id(), QStringLiteral("/Users/u/Projects/app"));
    EXPECT_EQ(scan.largeFiles.first().id(), QStringLiteral("/Users/u/Projects/big.iso"));
}

TEST(ZiveDiskScanTest, LenientDefaults)
{
    EXPECT_EQ(decodedScan("{}"), ZiveDiskScan());
    // One element that isn't an object empties the whole list, the valid entry included.
    EXPECT_TRUE(decodedScan(R"({"entries": [{"name": "a"}, 5]})").entries.isEmpty());
    EXPECT_TRUE(decodedScan(R"({"large_files": [null]})").largeFiles.isEmpty());
    EXPECT_TRUE(decodedScan(R"({"entries": {"name": "a"}})").entries.isEmpty());

    // A mistyped field costs only its own value: the text "12" gives size 0, 1.5 gives 0 files,
    // and the number 1 is not true.
    const ZiveDiskScan odd = decodedScan(R"({"total_size": -5, "total_files": 1.5, "overview": 1,
        "entries": [{"size": "12", "last_access": 1714550400}, {"size": -3, "last_access": ""}]})");
    EXPECT_EQ(odd.totalSize, -5) << "an integer, not a count: negative sizes are kept";
    EXPECT_EQ(odd.totalFiles, 0);
    EXPECT_FALSE(odd.overview);
    ASSERT_EQ(odd.entries.size(), 2);
    EXPECT_EQ(odd.entries.at(0).size, 0);
    EXPECT_FALSE(odd.entries.at(0).lastAccess.has_value());
    // Empty text is kept as a present value, unlike the mistyped one above.
    EXPECT_EQ(odd.entries.at(1).lastAccess, QString());

    // The first two are valid JSON but not objects; the third is cut off.
    for (const char* json : {"[]", "\"x\"", "{"})
        EXPECT_FALSE(ZiveDiskScan::decode(json).hasValue()) << json;
}

TEST(ZiveDiskScanTest, EntriesCompareAndHashOverAllFields)
{
    const Entry base{"a", "/a", 1, false, false, false, std::nullopt};
    Entry emptyAccess = base;
    emptyAccess.lastAccess = QString();
    Entry otherFlag = base;
    otherFlag.cleanable = true;

    EXPECT_NE(base, emptyAccess) << "an absent last access differs from an empty one";
    EXPECT_NE(base, otherFlag);
    // Equal ids don't mean equal entries.
    EXPECT_EQ(base.id(), otherFlag.id());
    // Four are inserted, but the repeated `base` collapses, leaving three.
    const QSet<Entry> entries{base, emptyAccess, otherFlag, base};
    EXPECT_EQ(entries.size(), 3);
    EXPECT_EQ(qHash(base, 1), qHash(Entry(base), 1));

    const QSet<File> files{{"a", "/a", 1}, {"a", "/a", 2}, {"a", "/a", 1}};
    EXPECT_EQ(files.size(), 2);
}

} // namespace
