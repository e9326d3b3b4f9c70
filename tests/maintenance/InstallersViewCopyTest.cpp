/*
 * Pins the texts of the installers screen: counts, sizes, the confirmation prompt and the parts of
 * a row. The functions get their numbers, names and clock as arguments, so no store or window is
 * needed.
 */
#include "maintenance/InstallersViewCopy.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallersViewCopyTest, CountsSizesAndTheConfirmation)
{
    EXPECT_EQ(InstallersViewCopy::selectionText(2, 5), QStringLiteral("2 of 5 installers selected"));
    EXPECT_EQ(InstallersViewCopy::selectionText(1, 1), QStringLiteral("1 of 1 installers selected"));
    EXPECT_EQ(InstallersViewCopy::fileCount(1), QStringLiteral("1 file"));
    EXPECT_EQ(InstallersViewCopy::fileCount(3), QStringLiteral("3 files"));
    EXPECT_EQ(InstallersViewCopy::moveTitle(0), QStringLiteral("Move 0\u00a0B to Trash"));
    // Sizes are decimal: 1'400'000'000 bytes are 1.4 GB.
    EXPECT_EQ(InstallersViewCopy::moveTitle(1'400'000'000), QStringLiteral("Move 1.4\u00a0GB to Trash"));
    EXPECT_EQ(InstallersViewCopy::movingMessage(1), QStringLiteral("Moving 1 installers to the Trash\u2026"));

    const ConfirmPrompt::Request one = InstallersViewCopy::trashConfirmation(1, 1'400'000'000);
    EXPECT_EQ(one.title, QStringLiteral("Move 1 installer to the Trash?"));
    EXPECT_EQ(one.message, QStringLiteral("1.4\u00a0GB will be freed once you empty the Trash."));
    EXPECT_EQ(one.proceed, QStringLiteral("Move to Trash"));
    EXPECT_EQ(one.style, ConfirmPrompt::Style::warning);
    EXPECT_EQ(one.tint, ConfirmPrompt::Tint::destructive);
    EXPECT_EQ(InstallersViewCopy::trashConfirmation(3, 0).title, QStringLiteral("Move 3 installers to the Trash?"));
}

TEST(InstallersViewCopyTest, ARowsTexts)
{
    // A fixed time in UTC, passed to each call, keeps the results free of the machine's clock.
    const QDateTime now(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
    EXPECT_EQ(InstallersViewCopy::ageText(std::nullopt, now), QStringLiteral("\u2014"));
    EXPECT_FALSE(InstallersViewCopy::isRecent(std::nullopt, now));
    EXPECT_TRUE(InstallersViewCopy::isRecent(now.addDays(-3), now));
    // 14 days are 14 * 86'400 = 1'209'600 seconds: one second less is recent, the full span is
    // not.
    EXPECT_TRUE(InstallersViewCopy::isRecent(now.addSecs(-1'209'599), now));
    EXPECT_FALSE(InstallersViewCopy::isRecent(now.addSecs(-1'209'600), now));
    EXPECT_FALSE(InstallersViewCopy::isRecent(now.addDays(-20), now));
    EXPECT_FALSE(InstallersViewCopy::ageText(now.addDays(-20), now).isEmpty());

    // The kind is the last extension in capitals, so a.b.iso gives ISO, and a name without a dot
    // gives an empty text.
    const std::pair<const char*, const char*> kinds[] = {
        {"Setup.pkg", "PKG"}, {"backup.zip", "ZIP"}, {"Tool.DMG", "DMG"}, {"a.b.iso", "ISO"}, {"noext", ""}};
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(InstallersViewCopy::kindText(QString::fromUtf8(name)), QString::fromUtf8(kind)) << name;
    // A run of line breaks becomes one space: the \r\n here leaves a single one.
    EXPECT_EQ(InstallersViewCopy::shownName(QStringLiteral("two\nlines\r\n.pkg")), QStringLiteral("two lines .pkg"));
    EXPECT_EQ(InstallersViewCopy::shownName(QStringLiteral("a\u2028b.dmg")), QStringLiteral("a b.dmg"));
}

} // namespace
