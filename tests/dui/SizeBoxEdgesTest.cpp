/*
 * Checks SizeBoxEdges, which maps a point in a client area to the edges a press there resizes,
 * given band widths as left, top, right, bottom.
 */
#include "dui/SizeBoxEdges.h"

#include <gtest/gtest.h>

namespace {

using namespace dui;

TEST(SizeBoxEdges, PressesInTheBandsResizeTheirEdges)
{
    // On 100 × 80 the left band is x 0..3 and the right band starts at 100 - 6 = 94; points
    // outside the client give none.
    const RECT box{4, 4, 6, 6};
    const SIZE client{100, 80};
    const struct
    {
        POINT pt;
        unsigned edges;
    } cases[] = {
        {{50, 40}, kEdgeNone},
        {{0, 40}, kEdgeLeft},
        {{3, 40}, kEdgeLeft},
        {{4, 40}, kEdgeNone},
        {{94, 40}, kEdgeRight},
        {{93, 40}, kEdgeNone},
        {{50, 0}, kEdgeTop},
        {{50, 79}, kEdgeBottom},
        {{0, 0}, kEdgeLeft | kEdgeTop},
        {{99, 79}, kEdgeRight | kEdgeBottom},
        {{99, 0}, kEdgeRight | kEdgeTop},
        {{0, 79}, kEdgeLeft | kEdgeBottom},
        {{-1, 40}, kEdgeNone},
        {{100, 40}, kEdgeNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeBoxEdges(box, client, c.pt), c.edges) << c.pt.x << "," << c.pt.y;
    }
}

TEST(SizeBoxEdges, WithoutSizeBoxNothingResizes)
{
    for (POINT pt : {POINT{0, 0}, POINT{99, 79}, POINT{50, 40}}) {
        EXPECT_EQ(SizeBoxEdges({}, {100, 80}, pt), kEdgeNone);
    }
}

} // namespace
