// Painting part of a window: the part given is painted again, the rest of the back buffer keeps what
// it showed; a control that changes asks its host to paint its own rectangle again.

#include "dui/Control.h"
#include "dui/PaintManager.h"
#include "dui/Painter.h"
#include "dui/testing/UiTestHarness.h"

#include <gtest/gtest.h>

using namespace dui;
using dui::testing::CUiTestHarness;

namespace {

constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kGreen = 0xFF00FF00u;
constexpr DWORD kBlue = 0xFF0000FFu;

// A host that records what it was asked to paint again.
class RecordingHost : public IPaintHost
{
public:
    void HostInvalidate() override { whole = true; }
    void HostInvalidateRect(const RECT& rc) override { parts.push_back(rc); }
    SIZE HostClientSize() const override { return {200, 100}; }
    void HostResize(SIZE) override {}
    void HostScheduleTimers(uint32_t) override {}
    void HostSetCapture(bool) override {}
    void HostShowToolTip(const std::string&, POINT) override {}
    void HostSetCursor(int) override {}

    bool whole = false;
    std::vector<RECT> parts;
};

TEST(PartialPaint, OnlyThePartGivenIsPaintedAgain)
{
    CUiTestHarness h({200, 100});
    ASSERT_NE(h.Load("<HorizontalLayout bkcolor='#FF000000'><Control name='a' bkcolor='#FFFF0000'/>"
                     "<Control name='b' bkcolor='#FF0000FF'/></HorizontalLayout>"),
              nullptr);
    h.Layout();
    CPaintManagerUI& pm = h.Manager();
    CRenderSurface surface(200, 100);
    pm.Paint(surface);
    EXPECT_EQ(surface.PixelAt(50, 50), kRed);
    EXPECT_EQ(surface.PixelAt(150, 50), kBlue);

    h.Find("a")->SetBkColor(kGreen);
    h.Find("b")->SetBkColor(kGreen);
    pm.Paint(surface, h.Find("a")->GetPos());
    EXPECT_EQ(surface.PixelAt(50, 50), kGreen);
    EXPECT_EQ(surface.PixelAt(150, 50), kBlue) << "outside the part: as it was";

    // A surface of another size is painted whole.
    CRenderSurface small(10, 10);
    pm.Paint(small, RECT{0, 0, 1, 1});
    EXPECT_EQ(small.PixelAt(150, 50), kGreen);
}

// Painting a window in many small parts gives exactly what painting it whole gives: rounded corners,
// borders, text lines and containers' clips are left out of a part only where they change none of its
// pixels.
TEST(PartialPaint, SmallPartsAddUpToTheWholePaint)
{
    constexpr SIZE kSize{240, 160};
    CUiTestHarness h(kSize);
    ASSERT_NE(h.Load("<VerticalLayout bkcolor='#FF101418' inset='20,6,20,6'>"
                     " <HorizontalLayout height='60' bkcolor='#FF202830' borderround='12,12' inset='4,4,4,4'>"
                     "  <Button text='Esc' width='40' bkcolor='#FF22262E' borderround='8,8' bordersize='1'"
                     "   bordercolor='#FFE0E0E0' textcolor='#FFFFFFFF' align='center' valign='top'"
                     "   textpadding='0,4,0,0'/>"
                     "  <Label text='A label that does not fit' width='70' endellipsis='true'"
                     "   textcolor='#FFFFD000' valign='bottom'/>"
                     "  <Label text='Two lines of words that wrap' multiline='true' textcolor='#FF80FF80'/>"
                     " </HorizontalLayout>"
                     " <Container name='panel' bkcolor='#FF303840' borderround='20,20' bordersize='3'"
                     "  bordercolor='#FFFF4040'>"
                     "  <Label text='centred' align='center' textcolor='#FF40C0FF'/>"
                     "  <Control float='true' pos='150,10,190,40' bkcolor='#FF8040FF' borderround='6,6'/>"
                     "  <Control float='true' pos='185,50,215,70' bkcolor='#FF8040FF' bordersize='2'"
                     "   bordercolor='#FF00FF00'/>"
                     " </Container>"
                     "</VerticalLayout>"),
              nullptr);
    h.Layout();
    CPaintManagerUI& pm = h.Manager();
    CRenderSurface whole(kSize.cx, kSize.cy);
    pm.Paint(whole);
    // The whole paint itself: the panel's rounded corner shows the window behind, its border is drawn,
    // and its child reaching past its right edge is cut there.
    const RECT panel = h.Find("panel")->GetPos();
    const DWORD behind = 0xFF101418u;
    EXPECT_EQ(whole.PixelAt(panel.left, panel.top), behind);
    EXPECT_EQ(whole.PixelAt(panel.left + 1, (panel.top + panel.bottom) / 2), 0xFFFF4040u);
    EXPECT_EQ(whole.PixelAt(panel.right - 3, panel.top + 55), 0xFF8040FFu);
    EXPECT_EQ(whole.PixelAt(panel.right + 13, panel.top + 55), behind) << "the child's right border";

    struct Parts
    {
        const char* name;
        int width;
        int height;
    } const partings[] = {
        {"bands 3 px high", kSize.cx, 3}, {"tiles of 7 x 7", 7, 7}, {"columns 5 px wide", 5, kSize.cy}};
    for (const Parts& parts : partings) {
        CRenderSurface pieces(kSize.cx, kSize.cy);
        pieces.Painter().FillRect({0, 0, kSize.cx, kSize.cy}, 0xFFFF00FFu);
        for (int y = 0; y < kSize.cy; y += parts.height)
            for (int x = 0; x < kSize.cx; x += parts.width)
                pm.Paint(pieces, RECT{x, y, x + parts.width, y + parts.height});
        int differing = 0;
        POINT first{-1, -1};
        for (int y = 0; y < kSize.cy; ++y)
            for (int x = 0; x < kSize.cx; ++x)
                if (pieces.PixelAt(x, y) != whole.PixelAt(x, y) && differing++ == 0)
                    first = {x, y};
        EXPECT_EQ(differing, 0) << parts.name << ": first at " << first.x << "," << first.y;
    }
}

TEST(PartialPaint, AChangedControlAsksForItsOwnRectangle)
{
    CUiTestHarness h({200, 100});
    ASSERT_NE(h.Load("<HorizontalLayout><Control name='a'/><Control name='b'/></HorizontalLayout>"), nullptr);
    h.Layout();
    RecordingHost host;
    h.Manager().SetHost(&host);
    host.whole = false; // a new host paints everything once
    h.Find("b")->SetBkColor(kGreen);
    h.Manager().SetHost(nullptr);
    ASSERT_EQ(host.parts.size(), 1u);
    EXPECT_EQ(host.parts[0], h.Find("b")->GetPos());
    EXPECT_FALSE(host.whole);
}

} // namespace
