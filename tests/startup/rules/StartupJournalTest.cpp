/*
 * Holds the journal's text form to exact bytes and to a strict reading back. encode is compared
 * with literal JSON, for one entry and for a list, and decode has to return equal entries from
 * such text. Reading is all or nothing: one bad entry gives no list at all, which is not the same
 * as an empty one. A further test covers stillIs, the comparison of a journalled MovedFile with a
 * fresh reading.
 */
#include "startup/rules/StartupJournal.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>

using StartupItems::Change;
using TestEnvironment::s;

namespace {

// Has no login fields, so their keys must be missing from the text rather than written as null.
Change trashed()
{
    Change c;
    c.at = s("2026-03-01T09:30:00Z");
    c.identity = s("com.example.agent");
    c.previous = s("Running (412)");
    c.action = s("trash");
    c.plistPath = s("/Users/u/Library/LaunchAgents/com.example.agent.plist");
    c.wasLoaded = true;
    c.trashedPath = s("/Users/u/.Trash/com.example.agent.plist");
    return c;
}

// loginHidden is set to false rather than left unset, and must therefore be written. The quotes,
// the line break and the é try the escaping.
Change loginRemoved()
{
    Change c;
    c.at = s("2026-03-01T09:31:00Z");
    c.identity = s("Notes \"daily\"\n");
    c.previous = s("login");
    c.action = s("loginRemove");
    c.loginName = s("Notes \"daily\"\n");
    c.loginPath = s("/Applications/Notés.app");
    c.loginHidden = false;
    return c;
}

} // namespace

TEST(StartupJournal, WritesKeysInOrderCompactWithSlashesEscaped)
{
    // The keys are expected in this fixed order; a QJsonObject sorts its keys and would put action
    // before at.
    const QByteArray first = "{\"at\":\"2026-03-01T09:30:00Z\",\"identity\":\"com.example.agent\",\"previous\":\"Running (412)\","
                             "\"action\":\"trash\",\"plistPath\":\"\\/Users\\/u\\/Library\\/LaunchAgents\\/com.example.agent.plist\","
                             "\"wasLoaded\":true,\"trashedPath\":\"\\/Users\\/u\\/.Trash\\/com.example.agent.plist\"}";
    // The é stays as its two UTF-8 bytes, while quotes, line break and slashes are escaped.
    // wasLoaded is written even when false; the unset plistPath and trashedPath leave no key.
    const QByteArray second = "{\"at\":\"2026-03-01T09:31:00Z\",\"identity\":\"Notes \\\"daily\\\"\\n\",\"previous\":\"login\","
                              "\"action\":\"loginRemove\",\"wasLoaded\":false,\"loginName\":\"Notes \\\"daily\\\"\\n\","
                              "\"loginPath\":\"\\/Applications\\/Not\xc3\xa9s.app\",\"loginHidden\":false}";
    EXPECT_EQ(StartupJournal::encode(trashed()), first);
    EXPECT_EQ(StartupJournal::encode(loginRemoved()), second);
    EXPECT_EQ(StartupJournal::encode(QList<Change>{trashed(), loginRemoved()}), "[" + first + "," + second + "]");
    EXPECT_EQ(StartupJournal::encode(QList<Change>{}), QByteArray("[]"));

    Change identified = trashed();
    // The numbers sit at the edges: the largest unsigned 64-bit value, 2 to the power of 53 plus
    // 1, and a negative time. Read as a double, 9007199254740993 would become 9007199254740992,
    // which quoted digits avoid.
    identified.trashedFile = StartupItems::MovedFile{~std::uint64_t(0), (std::uint64_t(1) << 53) + 1, 512, -1};
    const QList<Change> all{trashed(), loginRemoved(), identified};
    EXPECT_EQ(StartupJournal::decode(StartupJournal::encode(all)), all);
    EXPECT_TRUE(StartupJournal::encode(identified)
                    .endsWith(",\"trashedFile\":{\"device\":\"18446744073709551615\",\"inode\":\"9007199254740993\","
                              "\"size\":\"512\",\"modified\":\"-1\"}}"));

    // Its type and birth time, where they were read, go with it (a birth
    // before 1970 too).
    for (const FileBirth born : {FileBirth{1'700'000'000, 123'456'789}, FileBirth{-2, 999'999'999}}) {
        // The second birth is -2 s plus 999999999 ns, or -1000000001 ns as one number. Splitting
        // it again has to round down: plain division would give -1 s and -1 ns.
        Change typed = identified;
        typed.trashedFile->type = 0100000;
        typed.trashedFile->birth = born;
        EXPECT_EQ(StartupJournal::decode(StartupJournal::encode(QList<Change>{typed})), QList<Change>{typed});
    }
    Change typed = identified;
    typed.trashedFile->type = 0100000;
    typed.trashedFile->birth = FileBirth{1'700'000'000, 5};
    // born is the seconds times 1000000000 plus the nanoseconds, so 1700000000 and 5 give
    // 1700000000000000005, zeros included. The type, octal 0100000, is written in decimal.
    EXPECT_TRUE(StartupJournal::encode(typed).endsWith(
        ",\"modified\":\"-1\",\"type\":\"32768\",\"born\":\"1700000000000000005\"}}"));
}

// A file read now is still the one journalled while it is the same item (the
// one rule: its type and birth time count where both were read) of the same
// size and time. An entry journalled before the type and birth time were kept
// compares without them.
TEST(StartupJournal, AMovedFileIsStillItselfByTheOneRule)
{
    using StartupItems::MovedFile;
    const MovedFile read{7, 8, 9, 10, 0100000, FileBirth{1'700'000'000, 5}};
    const auto with = [&](auto change) {
        MovedFile file = read;
        change(file);
        return file;
    };
    // Each failing row differs from read in one field, the birth by a single nanosecond, so none
    // of these fields may be skipped in the comparison.
    const struct {
        const char* name;
        MovedFile journalled;
        bool still;
    } cases[] = {
        {"the same reading", read, true},
        {"an older entry without type or birth", MovedFile{7, 8, 9, 10}, true},
        {"another birth time", with([](MovedFile& f) { f.birth = FileBirth{1'700'000'000, 6}; }), false},
        {"another type", with([](MovedFile& f) { f.type = 0010000; }), false},
        {"another inode", with([](MovedFile& f) { f.inode = 9; }), false},
        {"another size", with([](MovedFile& f) { f.size = 10; }), false},
        {"another time", with([](MovedFile& f) { f.modifiedNs = 11; }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.journalled.stillIs(read), c.still) << c.name;
}

TEST(StartupJournal, ReadsStrictlyAsAWhole)
{
    // Holds four of the five required keys; wasLoaded is left to the rows so that they can drop or
    // spoil it.
    const QByteArray base = "\"at\":\"2026-03-01T09:30:00Z\",\"identity\":\"a\",\"previous\":\"Loaded\",\"action\":\"disable\"";
    const auto one = [&](const QByteArray& more) -> QByteArray { return "[{" + base + more + "}]"; };
    // wasLoaded keeps its default, which has to be false for the rows that read false to match.
    Change plain;
    plain.at = s("2026-03-01T09:30:00Z");
    plain.identity = s("a");
    plain.previous = s("Loaded");
    plain.action = s("disable");
    Change moved = plain;
    moved.trashedFile = StartupItems::MovedFile{7, 8, 9, 10};
    const auto file = [&](const QByteArray& fields) { return one(",\"wasLoaded\":false,\"trashedFile\":" + fields); };

    // No value means the text was refused, while [] reads as an empty list. null stands for absent
    // in the optional fields but is refused for wasLoaded. In the spoiled file, mid(1, -1) and
    // chopped(1) strip the brackets from the good entry, so the text becomes [{good},{}] and the
    // second entry sinks both. A moved file's numbers must be quoted and exact: an unquoted 7, a
    // device of "-7" and a size of " 9" are all refused.
    const struct {
        const char* name;
        QByteArray json;
        std::optional<QList<Change>> read;
    } table[] = {
        {"the required keys", one(",\"wasLoaded\":false"), QList<Change>{plain}},
        {"null optionals read as absent",
         one(",\"wasLoaded\":false,\"plistPath\":null,\"loginHidden\":null,\"trashedPath\":null"), QList<Change>{plain}},
        {"unknown keys are ignored", one(",\"wasLoaded\":false,\"extra\":[1,{\"x\":2}]"), QList<Change>{plain}},
        {"no wasLoaded", one(""), std::nullopt},
        {"wasLoaded as text", one(",\"wasLoaded\":\"true\""), std::nullopt},
        {"wasLoaded null", one(",\"wasLoaded\":null"), std::nullopt},
        {"loginHidden as a number", one(",\"wasLoaded\":true,\"loginHidden\":1"), std::nullopt},
        {"plistPath as a number", one(",\"wasLoaded\":true,\"plistPath\":3"), std::nullopt},
        {"at as a number", "[{\"at\":5,\"identity\":\"a\",\"previous\":\"p\",\"action\":\"x\",\"wasLoaded\":true}]",
         std::nullopt},
        {"one bad entry spoils the file", "[" + one(",\"wasLoaded\":false").mid(1, -1).chopped(1) + ",{}]",
         std::nullopt},
        {"an entry that is no object", "[1]", std::nullopt},
        {"an object at the top", "{" + base + ",\"wasLoaded\":false}", std::nullopt},
        {"empty array", "[]", QList<Change>{}},
        {"empty file", "", std::nullopt},
        {"garbage", QByteArray("\xff\xfe[", 3), std::nullopt},
        {"text that is not UTF-8", "[{\"at\":\"\xc3\x28\",\"identity\":\"a\",\"previous\":\"p\",\"action\":\"x\",\"wasLoaded\":true}]",
         std::nullopt},
        {"cut short", one(",\"wasLoaded\":false").chopped(2), std::nullopt},
        {"a moved file", file("{\"device\":\"7\",\"inode\":\"8\",\"size\":\"9\",\"modified\":\"10\"}"),
         QList<Change>{moved}},
        {"a moved file null", file("null"), QList<Change>{plain}},
        {"a moved file's numbers as numbers", file("{\"device\":7,\"inode\":\"8\",\"size\":\"9\",\"modified\":\"10\"}"),
         std::nullopt},
        {"a moved file without its size", file("{\"device\":\"7\",\"inode\":\"8\",\"modified\":\"10\"}"),
         std::nullopt},
        {"a moved file's device signed", file("{\"device\":\"-7\",\"inode\":\"8\",\"size\":\"9\",\"modified\":\"1\"}"),
         std::nullopt},
        {"a moved file's size with a space", file("{\"device\":\"7\",\"inode\":\"8\",\"size\":\" 9\",\"modified\":\"1\"}"),
         std::nullopt},
        {"a moved file as text", file("\"7:8:9:10\""), std::nullopt},
        {"a moved file with its type and birth time",
         file("{\"device\":\"7\",\"inode\":\"8\",\"size\":\"9\",\"modified\":\"10\",\"type\":\"4096\","
              "\"born\":\"1000000011\"}"),
         QList<Change>{[&] {
             Change typed = moved;
             typed.trashedFile->type = 4096;
             // The text 1000000011 splits into 1 s and 11 ns.
             typed.trashedFile->birth = FileBirth{1, 11};
             return typed;
         }()}},
        {"a moved file's type and birth null",
         file("{\"device\":\"7\",\"inode\":\"8\",\"size\":\"9\",\"modified\":\"10\",\"type\":null,\"born\":null}"),
         QList<Change>{moved}},
        {"a moved file's birth as a number",
         file("{\"device\":\"7\",\"inode\":\"8\",\"size\":\"9\",\"modified\":\"10\",\"born\":5}"), std::nullopt},
    };
    for (const auto& row : table)
        EXPECT_EQ(StartupJournal::decode(row.json), row.read) << row.name;

    // An action outside the vocabulary reads back unchanged.
    const auto odd = StartupJournal::decode(
        "[{\"at\":\"t\",\"identity\":\"i\",\"previous\":\"p\",\"action\":\"frobnicate\",\"wasLoaded\":true,\"loginHidden\":true}]");
    // Stops the test on a refusal, since the lines below read through odd.
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->first().action, s("frobnicate"));
    EXPECT_EQ(odd->first().loginHidden, std::optional<bool>(true));
    // The same bytes come back: no absent key is added, and the time t survives, so at is carried
    // as text and not checked as a date.
    EXPECT_EQ(StartupJournal::encode(*odd),
              QByteArray("[{\"at\":\"t\",\"identity\":\"i\",\"previous\":\"p\",\"action\":\"frobnicate\",\"wasLoaded\":true,"
                         "\"loginHidden\":true}]"));
}
