#include "design/CheckMarkItem.h"

#include <gtest/gtest.h>

namespace {

// The stroke with its round ends stays inside the box at every size the
// marks are drawn at; an empty box draws nothing.
TEST(CheckMark, StrokeStaysInsideItsBox)
{
    for (const auto& [box, line] : {std::pair{QRectF(0, 0, 7, 7), 1.6}, std::pair{QRectF(0, 0, 9, 8), 1.9},
                                    std::pair{QRectF(3, 5, 40, 30), 4.0}}) {
        const QPainterPath mark = CheckMarkItem::path(box, line);
        ASSERT_EQ(mark.elementCount(), 3);
        const QRectF reach = mark.boundingRect().adjusted(-line / 2, -line / 2, line / 2, line / 2);
        EXPECT_TRUE(box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(reach)) << box.width();
        // The elbow is the lowest point, left of the middle.
        const QPointF elbow = mark.elementAt(1);
        EXPECT_GT(elbow.y(), mark.elementAt(0).y);
        EXPECT_GT(elbow.y(), mark.elementAt(2).y);
        EXPECT_LT(elbow.x(), box.center().x());
    }
    EXPECT_TRUE(CheckMarkItem::path(QRectF(0, 0, 1, 1), 4).isEmpty());
}

} // namespace
