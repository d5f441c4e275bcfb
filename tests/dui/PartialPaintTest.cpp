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
