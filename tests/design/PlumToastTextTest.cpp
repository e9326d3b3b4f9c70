#include "design/PlumToastText.h"

#include <gtest/gtest.h>

namespace {

std::optional<QString> figure(const QString& text)
{
    const auto range = PlumToastText::reclaimedFigure(text);
    if (!range)
        return std::nullopt;
    return text.mid(range->start, range->length);
}

TEST(PlumToastTextTest, FindsTheFigureBeforeReclaimed)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"Moved 214 items to the Trash · 3.4 GB reclaimed", QStringLiteral("3.4 GB")},
        {"512 B reclaimed", QStringLiteral("512 B")},
        {"1,024.5MB Reclaimed from caches", QStringLiteral("1,024.5MB")},
        {"Done: 12KB RECLAIMED", QStringLiteral("12KB")},
        // The first figure before the word wins.
        {"2 GB and 3 GB reclaimed", QStringLiteral("2 GB")},
        // No word, a figure only after the word, a unit without a figure.
        {"Moved 3.4 GB to the Trash", std::nullopt},
        {"Reclaimed 3.4 GB", std::nullopt},
        {"GB reclaimed", std::nullopt},
        {"", std::nullopt},
        // A count without a unit is not a size.
        {"Moved 214 items, reclaimed nothing", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(figure(QString::fromUtf8(text)), expected) << text;
}

TEST(PlumToastTextTest, StyledLineColoursOnlyWithBoltAndEscapesMarkup)
{
    const QColor sun(0xFF, 0xC9, 0x3C);
    EXPECT_EQ(PlumToastText::styled(QStringLiteral("3.4 GB reclaimed"), true, sun),
              QStringLiteral("<font color=\"#ffc93c\">3.4 GB</font> reclaimed"));
    EXPECT_EQ(PlumToastText::styled(QStringLiteral("3.4 GB reclaimed"), false, sun), QStringLiteral("3.4 GB reclaimed"));
    // File names in toasts are text, never markup.
    EXPECT_EQ(PlumToastText::styled(QStringLiteral("<b>a&b</b> 1 KB reclaimed"), true, sun),
              QStringLiteral("&lt;b&gt;a&amp;b&lt;/b&gt; <font color=\"#ffc93c\">1 KB</font> reclaimed"));
}

} // namespace
