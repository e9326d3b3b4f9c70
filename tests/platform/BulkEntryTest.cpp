/*
 * Tests the parser for packed directory records and the arena that stores names. The parser tests
 * describe a record in a RecordShape, let record() turn it into bytes, and pass those to
 * BulkEntry::parse with a cursor that carries the position from one call to the next. Overrides in
 * the shape produce damaged records, where both the missing result and the cursor matter. The
 * arena test works on its own, comparing returned views with the strings they were made from.
 */
#include "platform/BulkEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Builds one packed record the way the bulk directory read lays it out.
struct RecordShape {
    std::string name = "entry";
    quint32 objectType = 1;
    // These two flags decide which optional blocks follow the 80 fixed bytes, and record() sets
    // the matching mask words from them. Values of a block that is switched off are never written.
    bool directoryGroup = false;
    bool fileGroup = true;
    quint32 error = 0;
    quint32 flags = 0;
    quint32 mountStatus = 0;
    qint64 directoryAllocated = 0;
    quint32 linkCount = 1;
    qint64 fileAllocated = 4096;
    qint64 dataLength = 100;
    qint32 nameOffsetAdjust = 0; // added to the true offset
    // Zero in either override means that record() writes the true length. A name length of 0
    // therefore needs the separate zeroNameLength, which wins over nameLengthOverride.
    quint32 nameLengthOverride = 0;
    quint32 lengthOverride = 0;
    bool zeroNameLength = false;
};

// Grows the buffer when the value would not fit. Copying with memcpy allows offsets that are not
// aligned for the type, such as the 8-byte values at 52 and 60. Callers name T explicitly, because
// it fixes how many bytes are written.
template <typename T>
void put(std::vector<unsigned char>& bytes, size_t offset, T value)
{
    if (bytes.size() < offset + sizeof value)
        bytes.resize(offset + sizeof value);
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Lays out the fixed part, the optional groups and the name first, then fills in the header, since
// the length and name offset are known only at the end. The default shape has a 20-byte file
// group, so its name starts at 100.
std::vector<unsigned char> record(const RecordShape& shape)
{
    std::vector<unsigned char> bytes(80, 0);
    size_t end = 80;
    if (shape.directoryGroup) {
        put<quint32>(bytes, end, shape.mountStatus);
        put<qint64>(bytes, end + 4, shape.directoryAllocated);
        end += 12;
    }
    if (shape.fileGroup) {
        put<quint32>(bytes, end, shape.linkCount);
        put<qint64>(bytes, end + 4, shape.fileAllocated);
        put<qint64>(bytes, end + 12, shape.dataLength);
        end += 20;
    }
    const size_t nameStart = end;
    bytes.resize(nameStart + shape.name.size() + 1, 0);
    std::memcpy(bytes.data() + nameStart, shape.name.data(), shape.name.size());
    // Rounds up to a multiple of 8: "entry" with its zero ends at 106, and the record becomes 112
    // bytes.
    bytes.resize((bytes.size() + 7) & ~size_t(7), 0);
    put<quint32>(bytes, 0, shape.lengthOverride ? shape.lengthOverride : quint32(bytes.size()));
    put<quint32>(bytes, 4, 0xA204040F);
    put<quint32>(bytes, 12, shape.directoryGroup ? 0x0C : 0);
    put<quint32>(bytes, 16, shape.fileGroup ? 0x205 : 0);
    put<quint32>(bytes, 24, shape.error);
    // The name offset counts from this field's own position, byte 28, not from the start of the
    // record: a name at 100 is stored as 72.
    put<qint32>(bytes, 28, qint32(nameStart) - 28 + shape.nameOffsetAdjust);
    // The stored length includes the terminating zero, so "entry" counts as 6.
    put<quint32>(bytes, 32,
                 shape.zeroNameLength ? 0u
                 : shape.nameLengthOverride ? shape.nameLengthOverride
                                           : quint32(shape.name.size() + 1));
    put<quint32>(bytes, 36, 0x01000004);
    put<quint32>(bytes, 40, 7);
    put<quint32>(bytes, 44, 9);
    put<quint32>(bytes, 48, shape.objectType);
    // Seconds, followed by nanoseconds at 60; together they must read back as 1700000000.5.
    put<qint64>(bytes, 52, 1700000000);
    put<qint64>(bytes, 60, 500000000);
    put<quint32>(bytes, 68, shape.flags);
    put<quint64>(bytes, 72, 123456789);
    return bytes;
}

} // namespace

TEST(BulkEntryTest, ReadsEveryFieldOfFileAndFolderRecords)
{
    RecordShape file;
    file.name = "report.pdf";
    file.linkCount = 2;
    file.fileAllocated = 8192;
    file.dataLength = 5000;
    file.flags = 0x40000000;
    std::vector<unsigned char> buffer = record(file);

    RecordShape folder;
    folder.name = "Photos";
    folder.objectType = 2;
    folder.directoryGroup = true;
    folder.fileGroup = false;
    folder.mountStatus = 0x2;
    folder.directoryAllocated = 4096;
    const std::vector<unsigned char> second = record(folder);
    // Two records back to back, 112 bytes for the file and 104 for the folder. The second parse
    // succeeds only if the first left the cursor exactly at 112, and the final cursor must be 216.
    buffer.insert(buffer.end(), second.begin(), second.end());

    size_t cursor = 0;
    const std::optional<BulkEntry> first = BulkEntry::parse(buffer.data(), buffer.size(), cursor);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "report.pdf");
    EXPECT_EQ(first->kind, BulkKind::file);
    EXPECT_EQ(first->fileID, 123456789u);
    EXPECT_EQ(first->device, 0x01000004u);
    EXPECT_EQ(first->fsid, (FileSystemID{{7, 9}}));
    EXPECT_DOUBLE_EQ(first->modified, 1700000000.5);
    EXPECT_EQ(first->linkCount, 2u);
    EXPECT_TRUE(first->dataless);
    EXPECT_EQ(first->allocated, 8192);
    EXPECT_EQ(first->dataLength, 5000);
    EXPECT_FALSE(first->mountPoint);
    EXPECT_FALSE(first->errored);

    const std::optional<BulkEntry> next = BulkEntry::parse(buffer.data(), buffer.size(), cursor);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->name, "Photos");
    EXPECT_EQ(next->kind, BulkKind::directory);
    EXPECT_TRUE(next->mountPoint);
    EXPECT_EQ(next->allocated, 4096);
    // The folder record has no file group, so the shape's default link count of 1 never reaches
    // the bytes and the entry reports 0.
    EXPECT_EQ(next->linkCount, 0u);
    EXPECT_EQ(next->dataLength, 0);
    EXPECT_EQ(cursor, buffer.size());

    // The end of the buffer: nothing, cursor unchanged.
    EXPECT_FALSE(BulkEntry::parse(buffer.data(), buffer.size(), cursor));
    EXPECT_EQ(cursor, buffer.size());
}

TEST(BulkEntryTest, KindsFlagsAndSizesFollowTheRecord)
{
    struct Case {
        quint32 objectType;
        BulkKind kind;
    };
    for (const Case& c : {Case{1, BulkKind::file}, Case{2, BulkKind::directory}, Case{5, BulkKind::symlink},
                          Case{3, BulkKind::other}, Case{4, BulkKind::other}, Case{7, BulkKind::other}}) {
        RecordShape shape;
        shape.objectType = c.objectType;
        const std::vector<unsigned char> bytes = record(shape);
        size_t cursor = 0;
        const std::optional<BulkEntry> entry = BulkEntry::parse(bytes.data(), bytes.size(), cursor);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->kind, c.kind) << c.objectType;
    }
    // Both groups: the file group's allocation is kept; negatives become 0;
    // a per-entry error is reported.
    RecordShape both;
    both.directoryGroup = true;
    // A value that would show up if the directory group won: the expected 0 can only come from the
    // file group's -5 being raised to 0.
    both.directoryAllocated = 111;
    both.fileAllocated = -5;
    both.dataLength = -1;
    both.error = 13;
    const std::vector<unsigned char> bytes = record(both);
    size_t cursor = 0;
    const std::optional<BulkEntry> entry = BulkEntry::parse(bytes.data(), bytes.size(), cursor);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->allocated, 0);
    EXPECT_EQ(entry->dataLength, 0);
    EXPECT_TRUE(entry->errored);
}

// parse returns nothing in every case here, so the cursor is what tells a caller how to go on. If
// the stated length is usable, the cursor moves and the walk can continue behind the bad record;
// otherwise it stays where it was.
TEST(BulkEntryTest, MalformedRecordsAreSkippedAndShortBuffersLeaveTheCursor)
{
    struct Case {
        const char* what;
        RecordShape shape;
        size_t truncateTo; // 0: the whole record
        bool advances;
    };
    std::vector<Case> cases;
    {
        RecordShape s;
        s.lengthOverride = 60; // shorter than the fixed part
        cases.push_back({"shorter than 80 bytes", s, 0, true});
    }
    {
        RecordShape s;
        // The stored offset becomes 72 - 1000 = -928, which points 900 bytes before the record.
        s.nameOffsetAdjust = -1000;
        cases.push_back({"name before the record", s, 0, true});
    }
    {
        RecordShape s;
        s.nameLengthOverride = 4000;
        cases.push_back({"name past the record", s, 0, true});
    }
    {
        RecordShape s;
        s.zeroNameLength = true;
        cases.push_back({"name length 0", s, 0, true});
    }
    {
        RecordShape s;
        // The record really has 112 bytes, so its stated end lies outside the buffer and there is
        // no next record to move to.
        s.lengthOverride = 4000;
        cases.push_back({"record past the buffer", s, 0, false});
    }
    {
        RecordShape s;
        // Three bytes cannot hold even the 4-byte length, so it must not be read.
        cases.push_back({"fewer than 4 bytes", s, 3, false});
    }
    {
        RecordShape s;
        s.lengthOverride = 2;
        cases.push_back({"length below 4", s, 0, false});
    }
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = record(c.shape);
        if (c.truncateTo)
            bytes.resize(c.truncateTo);
        size_t cursor = 0;
        EXPECT_FALSE(BulkEntry::parse(bytes.data(), bytes.size(), cursor)) << c.what;
        if (c.advances)
            EXPECT_GT(cursor, 0u) << c.what;
        else
            EXPECT_EQ(cursor, 0u) << c.what;
    }
}

TEST(BulkEntryTest, NamesKeepTheirBytesWhetherUtf8OrNotAndEndAtTheirZero)
{
    RecordShape bad;
    // The explicit count and the comparison as std::string keep this a check of raw bytes, with no
    // decoding in between.
    bad.name = std::string("bad\xff\xfe", 5);
    std::vector<unsigned char> bytes = record(bad);
    size_t cursor = 0;
    std::optional<BulkEntry> entry = BulkEntry::parse(bytes.data(), bytes.size(), cursor);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, bad.name);

    RecordShape padded;
    padded.name = "short";
    // The name starts at 100 in a 112-byte record, so 12 is the largest length that still fits.
    padded.nameLengthOverride = 12; // the zero comes early; the rest is padding
    bytes = record(padded);
    cursor = 0;
    entry = BulkEntry::parse(bytes.data(), bytes.size(), cursor);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "short");
}

// A listing's names live in its arena: every view stays the bytes it was
// given while more names follow (past many chunks, one longer than a chunk),
// after the arena is moved, and the arena reused after `clear` gives the
// same bytes again.
TEST(BulkEntryTest, NameArenaKeepsEveryNameExactlyAcrossChunksMovesAndReuse)
{
    std::vector<std::string> given;
    // Mixes ordinary names, line feeds with invalid UTF-8, 255-byte names, embedded zeros and
    // single high bytes. The explicit counts matter: without the 10, "nul\0inside" would end at
    // its zero.
    for (int i = 0; i < 5000; ++i) {
        switch (i % 5) {
        case 0: given.push_back("IMG_" + std::to_string(i) + ".jpg"); break;
        case 1: given.push_back(std::string("line\nfeed\xff\xfe", 11) + std::to_string(i)); break;
        case 2: given.push_back(std::string(255, char('a' + i % 26))); break;
        case 3: given.push_back(std::string("nul\0inside", 10)); break;
        default: given.push_back(std::string(1, char(0x80 | (i & 0x7F)))); break;
        }
    }
    given.push_back(std::string(100000, 'L')); // longer than any chunk
    given.push_back("after the long one");

    NameArena arena;
    // These are views, not copies, and they are compared only after the last name is in. An arena
    // that moved its bytes while growing would fail here.
    std::vector<std::string_view> kept;
    for (const std::string& name : given)
        kept.push_back(arena.keep(name));
    EXPECT_EQ(arena.keep(std::string_view()), std::string_view());
    ASSERT_EQ(kept.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i)
        ASSERT_EQ(kept[i], given[i]) << i;

    NameArena moved = std::move(arena);
    for (size_t i = 0; i < given.size(); ++i)
        ASSERT_EQ(kept[i], given[i]) << "after the move, " << i;

    // Reused: the largest chunk is kept and the names written again in it.
    moved.clear();
    const size_t keptBytes = moved.capacity();
    EXPECT_GE(keptBytes, 100000u);
    // The old views refer to bytes that are about to be overwritten, so they are dropped first.
    kept.clear();
    // These 200 names come to under 12,000 bytes, far less than the kept chunk, so the capacity
    // must not change.
    for (size_t i = 0; i < 200; ++i)
        kept.push_back(moved.keep(given[i]));
    EXPECT_EQ(moved.capacity(), keptBytes);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], given[i]) << "reused, " << i;
}
