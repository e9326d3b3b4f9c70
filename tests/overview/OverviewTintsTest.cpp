/*
 * Checks how raw engine words become colours, tones and symbols, using small tables of input and
 * expected result. The three lookups treat letter case differently: memory pressure and deletion
 * status ignore it, session commands don't. Each table also holds words outside the known set, to
 * pin down the fallback.
 */
#include "overview/OverviewTints.h"
#include "design/SymbolTable.h"

#include <gtest/gtest.h>

namespace {

TEST(OverviewTintsTest, MemoryPressureIsLoweredFirst)
{
    const std::pair<const char*, PillTone> cases[] = {
        {"warn", PillTone::warn},      {"WARNING", PillTone::warn}, {"Warn", PillTone::warn},
        {"critical", PillTone::bad},   {"Normal", PillTone::ok},    {"unknown", PillTone::neutral},
        {"", PillTone::neutral},       {" normal", PillTone::neutral},
    };
    // Case is folded but spaces are not trimmed, so " normal" is an unknown word and turns
    // neutral, as does an empty one.
    for (const auto& [word, tone] : cases) {
        ZiveStatus status;
        status.memory.pressure = QString::fromLatin1(word);
        EXPECT_EQ(OverviewTints::memoryPressureTone(status), tone) << word;
    }
}

TEST(OverviewTintsTest, SessionsByExactCommand)
{
    struct Case {
        const char* command;
        const char* symbol;
        ColorToken tint;
    };
    const Case cases[] = {
        {"clean", "sparkles", ColorToken::blue},
        {"uninstall", "trash", ColorToken::pink},
        {"purge", "shippingbox", ColorToken::orange},
        {"installer", "arrow.down.circle", ColorToken::teal},
        {"optimize", "wand.and.stars", ColorToken::purple},
        {"duplicates", "doc.on.doc", ColorToken::accent},
        {"Clean", "clock.arrow.circlepath", ColorToken::indigo},
        {"", "clock.arrow.circlepath", ColorToken::indigo},
        {"analyze", "clock.arrow.circlepath", ColorToken::indigo},
    };
    // "Clean" with a capital misses the exact match and gets the same clock and indigo as an empty
    // or unknown command.
    for (const Case& c : cases) {
        ZiveHistory::Session session;
        session.command = QString::fromLatin1(c.command);
        EXPECT_EQ(OverviewTints::symbol(session), QLatin1String(c.symbol)) << c.command;
        EXPECT_EQ(OverviewTints::tint(session), c.tint) << c.command;
        // Every symbol a session can show has its glyph.
        EXPECT_TRUE(SymbolTable::codePoint(OverviewTints::symbol(session))) << c.symbol;
    }
}

TEST(OverviewTintsTest, DeletionsByUpperCasedStatus)
{
    const std::pair<const char*, PillTone> cases[] = {
        {"SKIPPED", PillTone::muted}, {"failed", PillTone::bad}, {"TrAsHeD", PillTone::info},
        {"", PillTone::ok},           {"REMOVED", PillTone::ok},
    };
    // Removal is the plain outcome, so "REMOVED" and an empty status share the ok tone.
    for (const auto& [status, tone] : cases) {
        ZiveHistory::Deletion deletion;
        deletion.status = QString::fromLatin1(status);
        EXPECT_EQ(OverviewTints::tone(deletion), tone) << status;
    }
}

} // namespace
