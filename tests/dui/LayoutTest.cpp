// Layout math of the containers: line layouts (fixed, stretching, min/max, padding, child padding),
// floating children, tiles, tab pages and scrolling.

#include "dui/HorizontalLayout.h"
#include "dui/ScrollBar.h"
#include "dui/TabLayout.h"
#include "dui/TileLayout.h"
#include "dui/VerticalLayout.h"
#include "dui/testing/UiTestHarness.h"

#include <gtest/gtest.h>

using namespace dui;
using dui::testing::CUiTestHarness;

namespace {

// One row of the table below: a label printed when a check fails, the markup handed to the
// harness, and the rectangles expected for the children, in the order of their names.
struct LineCase
{
    const char* what;
    const char* layout;
    std::vector<RECT> expected; // of children "c0", "c1", ...
};

class LineLayoutTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(LineLayoutTest, PlacesChildren)
{
    // The harness window is 200 x 100, so the root layout in every case fills exactly that
    // rectangle.
    CUiTestHarness h({200, 100});
    ASSERT_NE(h.Load(GetParam().layout), nullptr);
    // Only as many children as there are expected rectangles are checked; a case may hold more
    // children than it lists.
    for (size_t i = 0; i < GetParam().expected.size(); ++i) {
        CControlUI* c = h.Find("c" + std::to_string(i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->GetPos(), GetParam().expected[i]) << GetParam().what << ", child " << i;
    }
}

// Worked numbers: three stretching children share 100 as 33 each, so the third ends at 100, not
// 99; inset 10,5,10,5 leaves 10..190 by 5..95, so c1 starts at 25 plus child padding 4, which is
// 29; padding 5,3,0,2 places c0 at 5,3 and its bottom padding 2 starts c1 at 25; maxheight caps c0
// at 20 and minheight lifts c1's height 5 to 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineLayoutTest,
    ::testing::Values(
        LineCase{"vertical fixed and stretching",
                 "<VerticalLayout><Control name='c0' height='30'/><Control name='c1'/><Control name='c2' "
                 "height='10'/></VerticalLayout>",
                 {{0, 0, 200, 30}, {0, 30, 200, 90}, {0, 90, 200, 100}}},
        LineCase{
            "vertical shares the rest evenly, last takes the remainder",
            "<VerticalLayout><Control name='c0'/><Control name='c1'/><Control name='c2'/></VerticalLayout>",
            {{0, 0, 200, 33}, {0, 33, 200, 66}, {0, 66, 200, 100}}},
        LineCase{"inset and child padding",
                 "<VerticalLayout inset='10,5,10,5' childpadding='4'><Control name='c0' "
                 "height='20'/><Control name='c1'/></VerticalLayout>",
                 {{10, 5, 190, 25}, {10, 29, 190, 95}}},
        LineCase{"child padding on the sides and fixed width",
                 "<VerticalLayout><Control name='c0' height='20' width='50' padding='5,3,0,2'/><Control "
                 "name='c1'/></VerticalLayout>",
                 {{5, 3, 55, 23}, {0, 25, 200, 100}}},
        LineCase{"stretching child bounded by max and min",
                 "<VerticalLayout><Control name='c0' maxheight='20'/><Control name='c1' minheight='70' "
                 "height='5'/></VerticalLayout>",
                 {{0, 0, 200, 20}, {0, 20, 200, 90}}},
        LineCase{"horizontal fixed and stretching",
                 "<HorizontalLayout><Control name='c0' width='50'/><Control name='c1'/><Control name='c2' "
                 "width='30' height='40'/></HorizontalLayout>",
                 {{0, 0, 50, 100}, {50, 0, 170, 100}, {170, 0, 200, 40}}},
        LineCase{"hidden children take no room",
                 "<HorizontalLayout><Control name='c0' width='50' visible='false'/><Control "
                 "name='c1'/></HorizontalLayout>",
                 {{0, 0, 0, 0}, {0, 0, 200, 100}}},
        LineCase{"floating child at its pos, others ignore it",
                 "<HorizontalLayout><Control name='c0' float='true' pos='10,20,40,30'/><Control "
                 "name='c1'/></HorizontalLayout>",
                 {{10, 20, 40, 30}, {0, 0, 200, 100}}},
        LineCase{"floating child from the right and bottom edges",
                 "<VerticalLayout><Control name='c0' float='true' pos='-30,-20,0,0' width='20' "
                 "height='10'/></VerticalLayout>",
                 {{150, 70, 170, 80}}}));

TEST(TileLayoutTest, PlacesChildrenRowByRow)
{
    CUiTestHarness h({100, 100});
    ASSERT_NE(h.Load("<TileLayout columns='3' childpadding='5'><Control name='a' height='20'/><Control "
                     "name='b' height='30'/>"
                     "<Control name='c' height='10'/><Control name='d' height='10'/></TileLayout>"),
              nullptr);
    // (100 - 2*5) / 3 = 30 per cell; the first row is as high as its highest child.
    EXPECT_EQ(h.Find("a")->GetPos(), (RECT{0, 0, 30, 20}));
    EXPECT_EQ(h.Find("b")->GetPos(), (RECT{35, 0, 65, 30}));
    EXPECT_EQ(h.Find("c")->GetPos(), (RECT{70, 0, 100, 10}));
    // The first row is 30 high because of b, and child padding 5 puts the second row at 35.
    EXPECT_EQ(h.Find("d")->GetPos(), (RECT{0, 35, 30, 45}));
}

TEST(TabLayoutTest, ShowsOnlyTheSelectedPageAndNotifies)
{
    CUiTestHarness h({100, 100});
    ASSERT_NE(h.Load("<TabLayout name='tabs'><Control name='p0'/><Control name='p1'/><Control "
                     "name='p2'/></TabLayout>"),
              nullptr);
    auto* tabs = static_cast<CTabLayoutUI*>(h.Find("tabs"));
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_TRUE(h.Find("p0")->IsVisible());
    EXPECT_FALSE(h.Find("p1")->IsVisible());

    // Selecting through the harness also records the notification that is checked below.
    ASSERT_TRUE(h.SelectItem("tabs", 2));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_FALSE(h.Find("p0")->IsVisible());
    EXPECT_TRUE(h.Find("p2")->IsVisible());
    EXPECT_EQ(h.Find("p2")->GetPos(), (RECT{0, 0, 100, 100}));
    ASSERT_EQ(h.Count("tabselect", "tabs"), 1);
    // wParam carries the new index 2, and lParam is expected to be 0, which here is also the index
    // that was shown before.
    EXPECT_EQ(h.Notifications().back().wParam, 2u);
    EXPECT_EQ(h.Notifications().back().lParam, 0);

    // There is no index 3 among three pages, so the selection is refused and stays at 2.
    EXPECT_FALSE(tabs->SelectItem(3));
    // A second, independent harness checks that the layout file's selectedid chooses the first
    // page shown.
    CUiTestHarness built({100, 100});
    ASSERT_NE(
        built.Load("<TabLayout name='t' selectedid='1'><Control name='q0'/><Control name='q1'/></TabLayout>"),
        nullptr);
    EXPECT_TRUE(built.Find("q1")->IsVisible()) << "selectedid of the layout file";
    EXPECT_FALSE(built.Find("q0")->IsVisible());
    // Neither the refused selection nor the second harness changed the first layout's selection.
    EXPECT_EQ(tabs->GetCurSel(), 2);
    // Removing the shown page shows a neighbour.
    tabs->RemoveAt(2);
    // With page 2 gone, only indexes 0 and 1 remain, and 1 is the one shown.
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_TRUE(h.Find("p1")->IsVisible());
}

TEST(ScrollTest, ScrollBarAppearsWhenChildrenNeedMoreRoomAndMovesThem)
{
    CUiTestHarness h({100, 100});
    ASSERT_NE(h.Load("<VerticalLayout name='v' vscrollbar='true'><Control name='a' height='80'/><Control "
                     "name='b' height='80'/></VerticalLayout>"),
              nullptr);
    auto* v = static_cast<CVerticalLayoutUI*>(h.Find("v"));
    ASSERT_NE(v->GetVerticalScrollBar(), nullptr);
    EXPECT_TRUE(v->GetVerticalScrollBar()->IsVisible());
    // Two 80 px children need 160 px in a 100 px view, so the range is 160 - 100 = 60.
    EXPECT_EQ(v->GetScrollRange().cy, 60);
    int barWidth = v->GetVerticalScrollBar()->GetFixedWidth();
    // The visible bar takes its fixed width from the right side of the children's room.
    EXPECT_EQ(h.Find("a")->GetPos(), (RECT{0, 0, 100 - barWidth, 80}));

    v->SetScrollPos({0, 25});
    // b is laid out at 80, and scrolling by 25 moves it up to 55.
    EXPECT_EQ(h.Find("b")->GetPos().top, 80 - 25);
    v->SetScrollPos({0, 500});
    // A position past the range is clamped to the range's end, 60.
    EXPECT_EQ(v->GetScrollPos().cy, 60);
    // A wheel turn of 120 over the list moves it back toward the top.
    h.Wheel({10, 10}, 120);
    EXPECT_LT(v->GetScrollPos().cy, 60);

    // Room enough again: the bar goes away and the offset with it.
    h.Find("b")->SetVisible(false);
    // Hiding alone does not move anything; the layout pass recomputes the need for the bar.
    h.Layout();
    EXPECT_FALSE(v->GetVerticalScrollBar()->IsVisible());
    EXPECT_EQ(h.Find("a")->GetPos(), (RECT{0, 0, 100, 80}));
}

// Scrolled to its end, a list that loses rows but still scrolls keeps its last row at its foot: the rows
// are laid out at the shortened range's offset, not the old one, which left blank room under them.
TEST(ScrollTest, RowsTakenFromTheEndKeepTheLastRowAtTheFoot)
{
    CUiTestHarness h({100, 100});
    std::string rows;
    for (int i = 0; i < 10; ++i)
        rows += "<Control name='r" + std::to_string(i) + "' height='30'/>";
    ASSERT_NE(h.Load("<VerticalLayout name='v' vscrollbar='true'>" + rows + "</VerticalLayout>"), nullptr);
    auto* v = static_cast<CVerticalLayoutUI*>(h.Find("v"));
    // Ten 30 px rows need 300 px, so the range is 200, and r9 then ends at 300 - 200 = 100.
    v->SetScrollPos({0, v->GetScrollRange().cy});
    EXPECT_EQ(h.Find("r9")->GetPos().bottom, 100);
    v->RemoveAt(9);
    v->RemoveAt(8);
    h.Layout();
    ASSERT_TRUE(v->GetVerticalScrollBar()->IsVisible());
    // Eight rows need 240 px, so the new range is 140; the old position of 200 is cut down to it.
    EXPECT_EQ(v->GetScrollPos().cy, 140);
    // r7 ends at 8 * 30 - 140 = 100, the foot of the view.
    EXPECT_EQ(h.Find("r7")->GetPos().bottom, 100) << "no blank room under the last row";
}

TEST(SeparatorTest, DraggingTheSeparatorResizesTheLayout)
{
    CUiTestHarness h({100, 200});
    ASSERT_NE(h.Load("<VerticalLayout><VerticalLayout name='top' height='100' sepheight='4'/><Control "
                     "name='rest'/></VerticalLayout>"),
              nullptr);
    // y 98 is within 4 px of top's bottom edge at 100, the width given by sepheight; the move
    // before the press lets the layout see the pointer there first.
    h.MouseMove({50, 98});
    h.MouseDown({50, 98});
    EXPECT_TRUE(static_cast<CVerticalLayoutUI*>(h.Find("top"))->IsSeparatorCaptured());
    // Dragging down by 30 px is expected to lengthen top from 100 to 130.
    h.MouseMove({50, 128});
    h.MouseUp({50, 128});
    // The new height shows in the positions only after a layout pass, which also moves rest down
    // to 130.
    h.Layout();
    EXPECT_EQ(h.Find("top")->GetPos(), (RECT{0, 0, 100, 130}));
    EXPECT_EQ(h.Find("rest")->GetPos().top, 130);
}

} // namespace
