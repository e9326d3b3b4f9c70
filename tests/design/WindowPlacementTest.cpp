#include "design/WindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A 1440 x 900 screen with a 25-point bar at its top, windows framed by a
// 28-point title bar and 1-point edges, as a small laptop's desktop is.
const QRect kLaptop(0, 25, 1440, 875);
const QMargins kFrame(1, 28, 1, 1);

TEST(WindowPlacement, EveryWindowWithItsFrameLiesInTheFreeArea)
{
    const struct {
        const char* name;
        QRect available;
        QSize size;
        QSize minimum;
        QMargins frame;
        std::optional<QPoint> wanted;
        QRect expected;
    } cases[] = {
        // Centred when it fits, its frame counted.
        {"settings", kLaptop, {520, 560}, {520, 560}, kFrame, std::nullopt, {460, 196, 520, 560}},
        {"about", kLaptop, {420, 300}, {}, kFrame, std::nullopt, {510, 326, 420, 300}},
        // Taller than the free area: cut to it, the title bar on screen.
        {"main", kLaptop, {1320, 872}, {1080, 680}, kFrame, std::nullopt, {60, 53, 1320, 846}},
        // Never below the smallest size the window allows: the title bar stays reachable.
        {"too small a screen", {0, 0, 1000, 600}, {1320, 872}, {1080, 680}, kFrame, std::nullopt,
         {1, 28, 1080, 680}},
        // Where it was, moved just enough to come back inside.
        {"kept", kLaptop, {520, 560}, {}, kFrame, QPoint(100, 200), {100, 200, 520, 560}},
        {"past the bottom", kLaptop, {520, 560}, {}, kFrame, QPoint(100, 700), {100, 339, 520, 560}},
        {"past the top-left", kLaptop, {520, 560}, {}, kFrame, QPoint(-300, 0), {1, 53, 520, 560}},
        // No frame (a panel, or a platform that draws none).
        {"unframed", {0, 0, 1920, 1080}, {720, 540}, {}, {}, std::nullopt, {600, 270, 720, 540}},
        {"a small second screen", {1920, 0, 640, 400}, {720, 540}, {}, {}, std::nullopt, {1920, 0, 640, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect place = WindowPlacement::inside(c.available, c.size, c.minimum, c.frame, c.wanted);
        EXPECT_EQ(place, c.expected);
        const bool roomEnough = c.minimum.grownBy(c.frame).width() <= c.available.width()
            && c.minimum.grownBy(c.frame).height() <= c.available.height();
        if (roomEnough) {
            EXPECT_TRUE(c.available.contains(place.marginsAdded(c.frame)));
        }
    }
}

// A panel drops from its tray icon: just below it, its left edge at the
// icon's, moved along only as far as the free area asks, so the icon's middle
// stays above it even in the screen's corner; above an icon at the bottom.
TEST(WindowPlacement, APanelLiesUnderItsIconInsideTheFreeArea)
{
    const QSize panel(296, 317);
    const struct {
        const char* name;
        QRect available;
        QRect icon;
        QPoint expected;
    } cases[] = {
        {"an icon in the top bar", kLaptop, {100, 0, 24, 25}, {100, 29}},
        {"an icon in the top bar's corner", kLaptop, {1416, 0, 24, 25}, {1144, 29}},
        {"an icon at the free area's left edge", kLaptop, {-10, 0, 24, 25}, {0, 29}},
        {"an icon in a bottom bar", {0, 0, 1440, 860}, {1300, 866, 24, 30}, {1144, 543}},
        {"an icon on a second screen", {1440, 0, 1920, 1080}, {3000, 0, 24, 24}, {3000, 28}},
        {"a screen too short for the panel", {0, 25, 640, 300}, {200, 0, 24, 25}, {200, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint place = WindowPlacement::below(c.available, c.icon, panel, 4);
        EXPECT_EQ(place, c.expected);
        const QRect drawn(place, panel);
        const int middle = c.icon.center().x();
        if (c.available.height() >= panel.height()) {
            EXPECT_TRUE(c.available.contains(drawn));
            EXPECT_FALSE(drawn.intersects(c.icon)) << "the panel covers its icon";
        }
        if (c.available.contains(QPoint(middle, c.available.center().y()))) {
            EXPECT_TRUE(drawn.left() <= middle && middle <= drawn.right()) << "the icon is not above the panel";
        }
    }
}

} // namespace
