// The custom controls of the skin, driven through the skin library's harness: the key panel's rectangle
// selection, the key buttons' double click, the ring progress, the hand image buttons and the pannable
// picture, the level bars, the chart, the list rows and the colour palette.

#include "panels/AudioRecordUI.h"
#include "panels/ChartViewUI.h"
#include "panels/CircleProgressUI.h"
#include "panels/CloudShareListItemUI.h"
#include "panels/ComboEditContainerElementUI.h"
#include "panels/DeviceKeyButtonUI.h"
#include "panels/HandImgButtonUI.h"
#include "panels/HandImgSelectButtonUI.h"
#include "panels/RedioMacroButtonUI.h"
#include "panels/SelectPanelUI.h"

#include "dui/ColorPalette.h"
#include "dui/List.h"
#include "dui/testing/UiTestHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dui::testing::CUiTestHarness;

// Gives one plain function pointer per class, so the lookup table can be static.
template <class T>
dui::CControlUI* Make()
{
    return new T;
}

// Builds the custom controls by their element names, as the main window does.
class Factory : public dui::IDialogBuilderCallback
{
public:
    // Searches the table one entry after another and gives null for any other element name.
    dui::CControlUI* CreateControl(std::string_view name) override
    {
        static const struct
        {
            std::string_view name;
            dui::CControlUI* (*make)();
        } kClasses[] = {
            {"SelectPanel", &Make<CSelectPanelUI>},
            {"DeviceKeyButton", &Make<CDeviceKeyButtonUI>},
            {"CircleProgress", &Make<CCircleProgressUI>},
            {"HandImgButton", &Make<CHandImgButtonUI>},
            {"HandImgSelectButton", &Make<CHandImgSelectButtonUI>},
            {"RedioMacroButton", &Make<CRedioMacroButtonUI>},
            {"AudioRecord", &Make<CAudioRecordUI>},
            {"ChartView", &Make<CChartViewUI>},
            {"CloudShareListItem", &Make<CCloudShareListItemUI>},
            {"ComboEditContainerElement", &Make<CComboEditContainerElementUI>},
        };
        for (const auto& c : kClasses)
            if (name == c.name)
                return c.make();
        return nullptr;
    }
};

class CustomControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dui::testing::EnsureApplication();
        saved_ = dui::CPaintManagerUI::GetResourcePath();
        dui::CPaintManagerUI::SetResourcePath(std::string(ORVANT_SOURCE_DIR) + "/skin/");
    }
    void TearDown() override { dui::CPaintManagerUI::SetResourcePath(saved_); }

    // Wraps the body in a 400 x 300 window with a vertical layout. It returns null when the load
    // fails.
    dui::CControlUI* Load(const std::string& body)
    {
        return harness_.Load(
            "<Window size=\"400,300\"><VerticalLayout>" + body + "</VerticalLayout></Window>", &factory_);
    }
    // Looks up the control by name and asks it for the interface. It gives null when no control
    // has that name.
    template <class T>
    T* As(std::string_view name, std::string_view kind)
    {
        dui::CControlUI* control = harness_.Find(name);
        return control ? static_cast<T*>(control->GetInterface(kind)) : nullptr;
    }
    CDeviceKeyButtonUI* Key(std::string_view name) { return As<CDeviceKeyButtonUI>(name, "DeviceKeyButton"); }

    std::string saved_;
    Factory factory_;
    CUiTestHarness harness_{{400, 300}};
};

// A key panel of three key buttons, a plain button and a key button inside a nested layout.
constexpr const char* kKeyPanel = "<SelectPanel name=\"panel\" width=\"400\" height=\"200\">"
                                  "<DeviceKeyButton name=\"key_0\" float=\"true\" pos=\"20,20,60,60\" />"
                                  "<DeviceKeyButton name=\"key_1\" float=\"true\" pos=\"100,20,140,60\" />"
                                  "<DeviceKeyButton name=\"key_2\" float=\"true\" pos=\"20,100,60,140\" />"
                                  "<Button name=\"plain\" float=\"true\" pos=\"180,20,220,60\" />"
                                  "<HorizontalLayout float=\"true\" pos=\"250,20,330,60\">"
                                  "<DeviceKeyButton name=\"nested\" width=\"40\" /></HorizontalLayout>"
                                  "</SelectPanel>";

TEST_F(CustomControlsTest, TheKeyPanelSelectsTheKeysADraggedRectangleTouches)
{
    ASSERT_NE(Load(kKeyPanel), nullptr);
    // The nested key button is selected first. Only the panel's direct key buttons are affected by
    // a drag, so it stays selected through every case.
    Key("nested")->SetPanelSelected(true);
    struct Drag
    {
        const char* what;
        dui::POINT from, to;
        uint16_t keys;
        std::vector<bool> selected; // key_0, key_1, key_2
        int notifications;
    };
    // A click selects nothing and sends no notice. (10,10) to (70,70) covers key 0 at 20 to 60.
    // The upward-left drag covers key 1 at x 100 to 140 once it is normalised. Ctrl keeps key 1
    // and adds key 2. A zero-height drag clears every key but still notifies.
    const Drag drags[] = {
        {"a click selects nothing", {80, 80}, {80, 80}, 0, {false, false, false}, 0},
        {"over the first key", {10, 10}, {70, 70}, 0, {true, false, false}, 1},
        {"up and left over the second", {150, 70}, {90, 10}, 0, {false, true, false}, 1},
        {"with Ctrl the third is added", {10, 90}, {70, 150}, dui::MK_CONTROL, {false, true, true}, 1},
        {"a purely horizontal drag selects none", {5, 40}, {390, 40}, 0, {false, false, false}, 1},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        harness_.ClearNotifications();
        harness_.MouseMove(d.from);
        harness_.MouseDown(d.from, d.keys);
        // The middle point is moved to only for a real drag, so a click sends just down and up.
        if (d.to.x != d.from.x || d.to.y != d.from.y) {
            harness_.MouseMove({(d.from.x + d.to.x) / 2, (d.from.y + d.to.y) / 2}, d.keys);
            harness_.MouseMove(d.to, d.keys);
        }
        harness_.MouseUp(d.to, d.keys);
        EXPECT_EQ(harness_.Count("click_select_end", "panel"), d.notifications);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Key("key_" + std::to_string(k))->IsPanelSelected(), d.selected[static_cast<size_t>(k)])
                << k;
        EXPECT_TRUE(Key("nested")->IsPanelSelected()) << "only the panel's own key buttons take part";
    }
}

TEST_F(CustomControlsTest, KeyButtonsAnswerADoubleClickAndKeepTheirLook)
{
    ASSERT_NE(Load(kKeyPanel), nullptr);
    ASSERT_TRUE(harness_.DoubleClick("key_0"));
    EXPECT_EQ(harness_.Count("dbclick", "key_0"), 1);
    Key("key_1")->SetEnabled(false);
    // A disabled key button either fails the double click or sends no double-click notice.
    ASSERT_FALSE(harness_.DoubleClick("key_1") && harness_.Count("dbclick", "key_1") > 0);
    // The game-mode text colour is accepted, with or without "#", and changes nothing.
    for (const char* value : {"#FF00FF00", "FF00FF00"}) {
        const dui::DWORD before = Key("key_2")->GetTextColor();
        Key("key_2")->SetAttribute("gmnametextcolor", value);
        EXPECT_EQ(Key("key_2")->GetTextColor(), before);
    }
    // The light display: the background shows the colour at its brightness.
    Key("key_2")->SetLightDisplay(0x0000FF, 255, true); // red
    // The point is the centre of key 2. 0x0000FF appears as red 0xFFFF0000, so the low byte of the
    // light colour is the red component.
    EXPECT_EQ(harness_.PixelAt(40, 120), 0xFFFF0000u);
    // At brightness 0 the same colour shows black.
    Key("key_2")->SetLightDisplay(0x0000FF, 0, true);
    harness_.Find("key_2")->Invalidate();
    EXPECT_EQ(harness_.PixelAt(40, 120), 0xFF000000u);
}

TEST_F(CustomControlsTest, TheRingProgressFillsFromTheBottomClockwise)
{
    ASSERT_NE(Load("<CircleProgress name=\"ring\" width=\"100\" height=\"100\" min=\"0\" max=\"100\" "
                   "bkcolor=\"#FF0000FF\" forecolor=\"#FFFF0000\" />"),
              nullptr);
    auto* ring = As<CCircleProgressUI>("ring", "CircleProgress");
    ASSERT_NE(ring, nullptr);
    // Points on the ring: lower left, lower right; and the middle.
    const dui::POINT lowerLeft{20, 80}, lowerRight{80, 80}, middle{50, 50};
    // At 0 the ring shows only its blue background, and the hollow middle stays white.
    ring->SetValue(0);
    EXPECT_EQ(ring->SweepDegrees(), 0);
    EXPECT_EQ(harness_.PixelAt(lowerLeft.x, lowerLeft.y), 0xFF0000FFu);
    EXPECT_EQ(harness_.PixelAt(middle.x, middle.y), 0xFFFFFFFFu);
    ring->SetValue(25);
    ring->Invalidate();
    // 25 of the range 0 to 100 is a quarter of 360, so the sweep is 90 degrees. Starting at the
    // bottom, that turn reaches the lower left but not the lower right.
    EXPECT_EQ(ring->SweepDegrees(), 90);
    EXPECT_EQ(harness_.PixelAt(lowerLeft.x, lowerLeft.y), 0xFFFF0000u);
    EXPECT_EQ(harness_.PixelAt(lowerRight.x, lowerRight.y), 0xFF0000FFu);
    EXPECT_EQ(harness_.PixelAt(middle.x, middle.y), 0xFFFFFFFFu);
}

TEST_F(CustomControlsTest, HandImageButtonsTellThePointerAndTheClick)
{
    ASSERT_NE(Load("<HandImgButton name=\"hand\" width=\"60\" height=\"40\" "
                   "handimage=\"common/arrow_left.png\" deletenormalimage=\"x.png\" />"
                   "<Control name=\"elsewhere\" height=\"40\" />"),
              nullptr);
    // Entering the control sends one enter notice, and hovering another control sends one leave
    // notice.
    ASSERT_TRUE(harness_.Hover("hand"));
    EXPECT_EQ(harness_.Count("msenter", "hand"), 1);
    ASSERT_TRUE(harness_.Hover("elsewhere"));
    EXPECT_EQ(harness_.Count("msleave", "hand"), 1);
    ASSERT_TRUE(harness_.Click("hand"));
    EXPECT_EQ(harness_.Count("click", "hand"), 1);
    // Pressed on it and released elsewhere: no click.
    dui::POINT centre;
    ASSERT_TRUE(harness_.CentreOf("hand", centre));
    // The release at y 70 is below the 40-pixel control, so no click is counted.
    harness_.MouseDown(centre);
    harness_.MouseMove({centre.x, 70});
    harness_.MouseUp({centre.x, 70});
    EXPECT_EQ(harness_.Count("click", "hand"), 1);
}

TEST_F(CustomControlsTest, ThePannablePictureStaysInsideItsImage)
{
    // The mouse picture is 180 x 290; the control shows 50 x 50 of it.
    ASSERT_NE(Load("<HandImgSelectButton name=\"pan\" width=\"50\" height=\"50\" cursor=\"cross\" />"),
              nullptr);
    auto* pan = As<CHandImgSelectButtonUI>("pan", "HandImgSelectButton");
    pan->SetAttribute("handimage", "common/device_big/mouse.png");
    // The image is 180 wide, and the first view is its top-left 50 x 50.
    EXPECT_EQ(pan->GetImageSize().cx, 180);
    EXPECT_EQ(pan->GetDrawDescription(), "file='common/device_big/mouse.png' source='0,0,50,50'");
    EXPECT_EQ(pan->GetCursor(), dui::UICURSOR_CROSS);
    // An unknown cursor name keeps the cross cursor.
    pan->SetAttribute("cursor", "no-such-shape");
    EXPECT_EQ(pan->GetCursor(), dui::UICURSOR_CROSS);
    const auto drag = [&](int dx, int dy) {
        harness_.MouseMove({25, 25});
        harness_.MouseDown({25, 25});
        harness_.MouseMove({25 + dx, 25 + dy});
        harness_.MouseUp({25 + dx, 25 + dy});
    };
    drag(-3, -8); // the pointer left and up: the view moves right and down
    // The view moves against the pointer: -3 and -8 become left 3 and top 8.
    EXPECT_EQ(pan->GetView().left, 3);
    EXPECT_EQ(pan->GetView().top, 8);
    // Moving 15 would take left to -12, but the view stops at the image edge. Left 0 and right 50,
    // with top 8, give the source 0,8,50,58.
    drag(15, 0); // 3 pixels from the image's left edge: it moves 3, whatever the pointer's travel
    EXPECT_EQ(pan->GetView().left, 0);
    EXPECT_EQ(pan->GetView().right, 50);
    EXPECT_EQ(pan->GetDrawDescription(), "file='common/device_big/mouse.png' source='0,8,50,58'");
}

TEST_F(CustomControlsTest, LevelBarsRiseWithTheirSamples)
{
    ASSERT_NE(Load("<AudioRecord name=\"levels\" width=\"100\" height=\"50\" />"), nullptr);
    auto* levels = As<CAudioRecordUI>("levels", "AudioRecord");
    // Sample 255 reads 255, and index 256 reads 0.
    EXPECT_EQ(levels->GetSample(255), 255);
    EXPECT_EQ(levels->GetSample(256), 0);
    EXPECT_EQ(harness_.PixelAt(20, 10), 0xFFFFFFFFu) << "the starting ramp is too low to show";
    levels->SetSample(10, CAudioRecordUI::kFullScale);
    levels->SetSample(11, CAudioRecordUI::kFullScale / 2);
    // Sample 10 is drawn at x 20, so bar i stands at x 2i. At full scale it reaches y 10.
    EXPECT_EQ(harness_.PixelAt(20, 10), 0xFF000000u);
    EXPECT_EQ(harness_.PixelAt(21, 10), 0xFFFFFFFFu) << "bars stand every second pixel";
    EXPECT_EQ(harness_.PixelAt(22, 10), 0xFFFFFFFFu) << "a half bar does not reach the top";
    // The half bar at x 22 covers y 40 but not y 10 in the 50-pixel height.
    EXPECT_EQ(harness_.PixelAt(22, 40), 0xFF000000u);
}

TEST_F(CustomControlsTest, TheChartKeepsItsViewAndForgetsAShadowItCannotDraw)
{
    ASSERT_NE(Load("<ChartView name=\"chart\" width=\"200\" height=\"120\" view=\"histpgram\" "
                   "shadowimage=\"no/such/shadow.png\" shadowimageheight=\"6\" showtext=\"false\" />"),
              nullptr);
    auto* chart = As<CChartViewUI>("chart", "ChartView");
    // The view attribute value in the layout selects the histogram.
    EXPECT_EQ(chart->GetView(), CChartViewUI::View::Histogram);
    EXPECT_FALSE(chart->IsTextShown());
    chart->AddItem("a", 2.0);
    chart->AddItem("b", 4.0);
    // Asking for a pixel forces a paint. After it, the shadow that could not be loaded is cleared.
    harness_.PixelAt(0, 0);
    EXPECT_TRUE(chart->GetShadowImage().empty());
    // The taller bar reaches the top; the other half way.
    EXPECT_NE(harness_.PixelAt(150, 5), 0u);
    chart->SetAttribute("view", "bars");
    // "bars" is not a known view and keeps the histogram. "pie" switches.
    EXPECT_EQ(chart->GetView(), CChartViewUI::View::Histogram) << "an unknown view changes nothing";
    chart->SetAttribute("view", "pie");
    EXPECT_EQ(chart->GetView(), CChartViewUI::View::Pie);
}

TEST_F(CustomControlsTest, ListRowsSendTheirNotifications)
{
    ASSERT_NE(Load("<List name=\"list\" height=\"120\">"
                   "<CloudShareListItem name=\"share\" height=\"30\" menu=\"true\" />"
                   "<ComboEditContainerElement name=\"edit_row\" height=\"30\" />"
                   "</List>"),
              nullptr);
    auto* share = As<CCloudShareListItemUI>("share", "CloudShareListItemUI");
    ASSERT_NE(share, nullptr);
    // Activation succeeds and sends one item-activate notice.
    EXPECT_TRUE(share->Activate());
    EXPECT_EQ(harness_.Count("itemactivate", "share"), 1);
    dui::POINT at;
    ASSERT_TRUE(harness_.CentreOf("share", at));
    harness_.MouseMove(at);
    EXPECT_TRUE(share->IsHot());
    dui::LRESULT result = 0;
    // With the menu attribute true, a right press and release over the row send one menu notice.
    harness_.Manager().MessageHandler(dui::WM_RBUTTONDOWN, 0, dui::MAKELPARAM(at.x, at.y), result);
    harness_.Manager().MessageHandler(dui::WM_RBUTTONUP, 0, dui::MAKELPARAM(at.x, at.y), result);
    EXPECT_EQ(harness_.Count("menu", "share"), 1);

    // The editable row is built from its own layout.
    auto* row = As<CComboEditContainerElementUI>("edit_row", "ComboEditContainerElement");
    ASSERT_NE(row, nullptr);
    // The delayed edit and the first text come from the row's own layout, built on load.
    ASSERT_NE(row->GetDelayEdit(), nullptr);
    EXPECT_NE(row->GetFirstText(), nullptr);
    ASSERT_TRUE(harness_.Click("edit_row"));
    EXPECT_EQ(harness_.Count("itemclick", "edit_row"), 1);
    auto* list = static_cast<dui::IListOwnerUI*>(harness_.Find("list")->GetInterface("IListOwner"));
    // Clicking the second row makes it the list's selection, index 1.
    EXPECT_EQ(list->GetCurSel(), 1);
}

TEST_F(CustomControlsTest, ThePaletteTellsTheColourChosenWhenReleased)
{
    ASSERT_NE(Load("<ColorPalette name=\"palette\" width=\"360\" height=\"120\" barheight=\"14\" />"),
              nullptr);
    auto* palette = As<dui::CColorPaletteUI>("palette", "ColorPalette");
    // Each colour, white and black among them, reads back exactly as set.
    for (const dui::DWORD colour : {0xFF00FF00u, 0xFF123456u, 0xFFFFFFFFu, 0xFF000000u}) {
        palette->SetSelectColor(colour);
        EXPECT_EQ(palette->GetSelectColor(), colour);
    }
    palette->SetSelectColor(0xFFFF0000);
    // Top of the field at a third of the way: full green; then the right end of the strip: black.
    harness_.MouseMove({120, 0});
    harness_.MouseDown({120, 0});
    harness_.MouseMove({125, 0});
    EXPECT_EQ(harness_.Count("colorchanged", "palette"), 0) << "nothing is told while dragging";
    harness_.MouseUp({120, 0});
    EXPECT_EQ(harness_.Count("colorchanged", "palette"), 1);
    EXPECT_EQ(palette->GetSelectColor(), 0xFF00FF00u);
    // (359,112) falls in the 14-pixel strip at the bottom, at its right end, which gives black and
    // a second notice.
    harness_.MouseDown({359, 112});
    harness_.MouseUp({359, 112});
    EXPECT_EQ(palette->GetSelectColor(), 0xFF000000u);
    EXPECT_EQ(harness_.Count("colorchanged", "palette"), 2);
}

} // namespace
