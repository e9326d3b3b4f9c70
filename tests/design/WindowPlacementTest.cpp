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

} // namespace
