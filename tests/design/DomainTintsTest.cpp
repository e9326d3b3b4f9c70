#include "design/DomainTints.h"
#include "design/SymbolTable.h"
#include "design/Tints.h"

#include <gtest/gtest.h>

namespace {

TEST(DomainTintsTest, MemoryPressureIsLoweredFirst)
{
    const std::pair<const char*, PillTone> cases[] = {
        {"warn", PillTone::warn},      {"WARNING", PillTone::warn}, {"Warn", PillTone::warn},
        {"critical", PillTone::bad},   {"Normal", PillTone::ok},    {"unknown", PillTone::neutral},
        {"", PillTone::neutral},       {" normal", PillTone::neutral},
    };
    for (const auto& [word, tone] : cases) {
        ZiveStatus status;
        status.memory.pressure = QString::fromLatin1(word);
        EXPECT_EQ(DomainTints::memoryPressureTone(status), tone) << word;
    }
}

TEST(DomainTintsTest, SessionsByExactCommand)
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
    for (const Case& c : cases) {
        ZiveHistory::Session session;
        session.command = QString::fromLatin1(c.command);
        EXPECT_EQ(DomainTints::symbol(session), QLatin1String(c.symbol)) << c.command;
        EXPECT_EQ(DomainTints::tint(session), c.tint) << c.command;
        // Every symbol a session can show has its glyph.
        EXPECT_TRUE(SymbolTable::codePoint(DomainTints::symbol(session))) << c.symbol;
    }
}

TEST(DomainTintsTest, DeletionsByUpperCasedStatus)
{
    const std::pair<const char*, PillTone> cases[] = {
        {"SKIPPED", PillTone::muted}, {"failed", PillTone::bad}, {"TrAsHeD", PillTone::info},
        {"", PillTone::ok},           {"REMOVED", PillTone::ok},
    };
    for (const auto& [status, tone] : cases) {
        ZiveHistory::Deletion deletion;
        deletion.status = QString::fromLatin1(status);
        EXPECT_EQ(DomainTints::tone(deletion), tone) << status;
    }
}

TEST(DomainTintsTest, JunkCategories)
{
    const std::pair<JunkCategory, ColorToken> cases[] = {
        {JunkCategory::userCaches, ColorToken::blue},     {JunkCategory::appCaches, ColorToken::blue},
        {JunkCategory::systemCaches, ColorToken::indigo}, {JunkCategory::userLogs, ColorToken::pink},
        {JunkCategory::systemLogs, ColorToken::pink},     {JunkCategory::trash, ColorToken::purple},
        {JunkCategory::developer, ColorToken::teal},      {JunkCategory::installers, ColorToken::orange},
        {JunkCategory::deviceBackups, ColorToken::yellow},
    };
    for (const auto& [category, token] : cases)
        EXPECT_EQ(DomainTints::tint(category), token) << toString(category).toStdString();
}

TEST(DomainTintsTest, InstallerFilesByExtension)
{
    const std::pair<const char*, ColorToken> cases[] = {
        {"Setup.pkg", ColorToken::orange},   {"SETUP.PKG", ColorToken::orange}, {"Tools.mpkg", ColorToken::orange},
        {"Xcode_15.xip", ColorToken::purple}, {"archive.zip", ColorToken::indigo}, {"debian.iso", ColorToken::pink},
        {"Firefox.dmg", ColorToken::teal},    {"README", ColorToken::teal},      {"name.", ColorToken::teal},
        {".pkg", ColorToken::teal},           {"a.zip.dmg", ColorToken::teal},   {"a.dmg.zip", ColorToken::indigo},
    };
    for (const auto& [name, token] : cases) {
        InstallerFile file;
        file.name = QString::fromLatin1(name);
        EXPECT_EQ(DomainTints::tint(file), token) << name;
    }
}

TEST(DomainTintsTest, QmlFacingNames)
{
    const Tints tints;
    EXPECT_EQ(tints.memoryPressureTone(QStringLiteral("Critical")), QStringLiteral("bad"));
    EXPECT_EQ(tints.sessionTint(QStringLiteral("duplicates")), QStringLiteral("accent"));
    EXPECT_EQ(tints.sessionSymbol(QStringLiteral("purge")), QStringLiteral("shippingbox"));
    EXPECT_EQ(tints.deletionTone(QStringLiteral("skipped")), QStringLiteral("muted"));
    EXPECT_EQ(tints.junkCategoryTint(QStringLiteral("deviceBackups")), QStringLiteral("yellow"));
    EXPECT_EQ(tints.installerTint(QStringLiteral("x.ISO")), QStringLiteral("pink"));
}

} // namespace
