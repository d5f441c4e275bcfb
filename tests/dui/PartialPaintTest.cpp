// Painting part of a window: the part given is painted again, the rest of the back buffer keeps what
// it showed; a control that changes asks its host to paint its own rectangle again.

#include "dui/Container.h"
#include "dui/Control.h"
#include "dui/PaintManager.h"
#include "dui/Painter.h"
#include "dui/testing/UiTestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

// The pixels that differ between two surfaces: how many, and the first.
std::string Differences(CRenderSurface& a, CRenderSurface& b, SIZE size)
{
    int differing = 0;
    POINT first{-1, -1};
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (a.PixelAt(x, y) != b.PixelAt(x, y) && differing++ == 0)
                first = {x, y};
    return differing == 0 ? std::string()
                          : std::to_string(differing) + " pixels differ, the first at " +
                                std::to_string(first.x) + "," + std::to_string(first.y);
}

// A way of cutting the window into parts: rectangles of this size, row by row.
struct Parts
{
    const char* name;
    int width;
    int height;
};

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

    const Parts partings[] = {
        {"bands 3 px high", kSize.cx, 3}, {"tiles of 7 x 7", 7, 7}, {"columns 5 px wide", 5, kSize.cy}};
    for (const Parts& parts : partings) {
        CRenderSurface pieces(kSize.cx, kSize.cy);
        pieces.Painter().FillRect({0, 0, kSize.cx, kSize.cy}, 0xFFFF00FFu);
        for (int y = 0; y < kSize.cy; y += parts.height)
            for (int x = 0; x < kSize.cx; x += parts.width)
                pm.Paint(pieces, RECT{x, y, x + parts.width, y + parts.height});
        EXPECT_EQ(Differences(pieces, whole, kSize), "") << parts.name;
    }
}

// A window whose containers hold many children (looked up in a grid of their rectangles) and few (tested
// one by one): a keyboard of keys with their lights, a panel nested in it with children of its own, a
// scrolled list taller than its room and a strip of narrow controls.
std::string ManyChildrenLayout()
{
    std::string xml = "<VerticalLayout bkcolor='#FF101418'>"
                      " <Container name='board' height='120' bkcolor='#FF202830' borderround='12,12'>";
    for (int i = 0; i < 40; ++i) {
        const int x = 6 + (i % 10) * 22, y = 6 + (i / 10) * 22;
        const std::string n = std::to_string(i);
        xml += "<Button name='key_" + n + "' float='true' pos='" + std::to_string(x) + "," +
               std::to_string(y) + "," + std::to_string(x + 20) + "," + std::to_string(y + 20) +
               "' bkcolor='#FF22262E' borderround='4,4' bordersize='1' bordercolor='#FF2E333D' text='" +
               std::string(1, static_cast<char>('A' + i % 26)) + "' textcolor='#FFFFFFFF' align='center'/>";
        xml += "<Control name='light_" + n + "' float='true' pos='" + std::to_string(x + 4) + "," +
               std::to_string(y + 15) + "," + std::to_string(x + 16) + "," + std::to_string(y + 18) +
               "' bkcolor='#FF" + std::to_string(100000 + i * 3917).substr(0, 6) + "'/>";
    }
    xml += "  <Container name='inner' float='true' pos='8,94,228,116' bkcolor='#FF404850'>";
    for (int i = 0; i < 20; ++i)
        xml += "<Control float='true' pos='" + std::to_string(2 + i * 11) + ",3," +
               std::to_string(11 + i * 11) + ",19' bkcolor='#FF" + (i % 2 ? "C08040" : "4080C0") + "'/>";
    xml += "  </Container>"
           " </Container>"
           " <HorizontalLayout height='40'>"
           "  <VerticalLayout name='list' width='120' vscrollbar='true' bkcolor='#FF303840'>";
    for (int i = 0; i < 30; ++i)
        xml += "<Label height='14' text='row " + std::to_string(i) + "' textcolor='#FF" +
               (i % 2 ? "FFD000" : "80FF80") + "' bkcolor='#FF" + (i % 3 ? "283038" : "384048") + "'/>";
    xml += "  </VerticalLayout>"
           "  <HorizontalLayout name='strip'>";
    for (int i = 0; i < 20; ++i)
        xml += "<Control width='6' bkcolor='#FF" + std::string(i % 2 ? "E04040" : "40E040") + "'/>";
    xml += "  </HorizontalLayout>"
           " </HorizontalLayout>"
           "</VerticalLayout>";
    return xml;
}

// Painted in many small parts in one pass, the window shows what painting it whole shows; and so it does
// again after its children moved, hid, scrolled, left or came between two passes (a container that
// looked its children up where they were would leave pixels stale or missing).
TEST(PartialPaint, APassOfManyPartsMatchesTheWholePaintAsChildrenChange)
{
    constexpr SIZE kSize{240, 160};
    CUiTestHarness h(kSize);
    ASSERT_NE(h.Load(ManyChildrenLayout()), nullptr);
    h.Layout();
    CPaintManagerUI& pm = h.Manager();
    auto* board = static_cast<CContainerUI*>(h.Find("board")->GetInterface("Container"));
    auto* list = static_cast<CContainerUI*>(h.Find("list")->GetInterface("Container"));
    ASSERT_NE(board, nullptr);
    ASSERT_NE(list, nullptr);
    list->SetScrollPos({0, 130});

    struct Change
    {
        const char* name;
        std::function<void()> apply;
    } const changes[] = {
        {"as laid out", [] {}},
        {"a key moved by its layout", [&] { h.Find("key_3")->SetAttribute("pos", "150,30,170,50"); }},
        {"a light moved by itself",
         [&] {
             h.Find("light_12")->SetPos({60, 70, 90, 76});
         }},
        {"a light hidden", [&] { h.Find("light_21")->SetVisible(false); }},
        {"the nested panel hidden", [&] { h.Find("inner")->SetVisible(false); }},
        {"the list scrolled",
         [&] {
             list->SetScrollPos({0, 40});
         }},
        {"a key removed", [&] { board->Remove(h.Find("key_17")); }},
        {"a control added",
         [&] {
             auto* added = new CControlUI;
             added->SetFloat(true);
             added->SetAttribute("pos", "100,100,140,110");
             added->SetBkColor(0xFFFF00FFu);
             board->Add(added);
         }},
    };
    const Parts partings[] = {{"tiles of 7 x 7", 7, 7}, {"bands 3 px high", kSize.cx, 3}};
    for (const Change& change : changes) {
        change.apply();
        for (const Parts& parting : partings) {
            std::vector<RECT> parts;
            for (int y = 0; y < kSize.cy; y += parting.height)
                for (int x = 0; x < kSize.cx; x += parting.width)
                    parts.push_back({x, y, x + parting.width, y + parting.height});
            // The parts first, so that nothing painted whole has brought the containers up to date.
            CRenderSurface pieces(kSize.cx, kSize.cy);
            pieces.Painter().FillRect({0, 0, kSize.cx, kSize.cy}, 0xFFFF00FFu);
            pm.Paint(pieces, parts);
            CRenderSurface whole(kSize.cx, kSize.cy);
            pm.Paint(whole);
            EXPECT_EQ(Differences(pieces, whole, kSize), "") << change.name << ", " << parting.name;
        }
    }
}

// A control counting how often it is painted and how often its container looked at it.
class CCountingControl : public CControlUI
{
public:
    bool IsVisible() const override
    {
        ++looks;
        return CControlUI::IsVisible();
    }
    void DoPaint(HDC hDC, const RECT& rcPaint) override
    {
        ++paints;
        CControlUI::DoPaint(hDC, rcPaint);
    }
    mutable int looks = 0;
    int paints = 0;
};

// A part paints the controls it reaches and no other, whether its container holds few children or many,
// and at every level of nested containers; with many, the children far from the part are not even looked
// at, so a pass of many small parts costs about one look at each child, not one for every part.
TEST(PartialPaint, APartPaintsOnlyTheControlsItReaches)
{
    for (const int count : {4, 200}) {
        SCOPED_TRACE(std::to_string(count) + " children");
        CUiTestHarness h({640, 420});
        auto* root = new CContainerUI;
        auto* panel = new CContainerUI; // the children sit one level down
        panel->SetFloat(true);
        panel->SetFixedXY({10, 10});
        panel->SetFixedWidth(620);
        panel->SetFixedHeight(400);
        root->Add(panel);
        std::vector<CCountingControl*> children;
        for (int i = 0; i < count; ++i) {
            auto* child = new CCountingControl;
            child->SetFloat(true);
            child->SetFixedXY({(i % 20) * 30, (i / 20) * 30});
            child->SetFixedWidth(25);
            child->SetFixedHeight(25);
            child->SetBkColor(kGreen);
            panel->Add(child);
            children.push_back(child);
        }
        h.Attach(root);
        h.Layout();
        CRenderSurface surface(640, 420);
        h.Manager().Paint(surface);
        for (CCountingControl* child : children)
            child->looks = child->paints = 0;

        // A part inside each of a few children, one between two children, one outside the panel.
        std::vector<RECT> parts;
        std::vector<int> reached;
        for (int i = 1; i < count; i += 3) {
            const RECT rc = children[static_cast<size_t>(i)]->GetPos();
            parts.push_back({rc.left + 5, rc.top + 5, rc.left + 10, rc.top + 10});
            reached.push_back(i);
        }
        const RECT first = children[0]->GetPos();
        parts.push_back({first.right + 1, first.top, first.right + 4, first.bottom}); // the gap after it
        parts.push_back({0, 0, 9, 9});                                                // outside the panel
        h.Manager().Paint(surface, parts);

        int looks = 0;
        for (int i = 0; i < count; ++i) {
            const bool wanted = std::find(reached.begin(), reached.end(), i) != reached.end();
            EXPECT_EQ(children[static_cast<size_t>(i)]->paints, wanted ? 1 : 0) << "child " << i;
            looks += children[static_cast<size_t>(i)]->looks;
        }
        for (int i : reached) {
            const RECT rc = children[static_cast<size_t>(i)]->GetPos();
            EXPECT_EQ(surface.PixelAt(rc.left + 7, rc.top + 7), kGreen);
        }
        if (count >= 100) {
            EXPECT_LT(looks, count + static_cast<int>(parts.size()) * 16)
                << "each part looked at about every child";
        }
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
