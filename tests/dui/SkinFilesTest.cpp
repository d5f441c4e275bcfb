// The shipped skin: every layout under skin/XML builds with the program's custom elements standing in as
// plain containers, carries the control names the program looks up, and names only images that exist;
// the device pages give the key panel and function switches the shape the device page binds to. The main
// window is rendered to PNG (empty, and with tiles and a keyboard page) for looking at.

#include "dui/Button.h"
#include "dui/DialogBuilder.h"
#include "dui/HorizontalLayout.h"
#include "dui/MenuWnd.h"
#include "dui/Option.h"
#include "dui/PaintManager.h"
#include "dui/RenderEngine.h"
#include "dui/TabLayout.h"
#include "dui/VerticalLayout.h"
#include "dui/testing/UiTestHarness.h"
#include "platform/DebugOutput.h"
#include "tests/dui/SkinStandIns.h"

#include <gtest/gtest.h>

#include "dui/ControlFactory.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace dui;
namespace fs = std::filesystem;

namespace {

using namespace skin_test;

class SkinFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dui::testing::EnsureApplication();
        CPaintManagerUI::SetResourcePath(kSkin.string() + "/");
        skin_test::RegisterPanelStandIns();
    }
};

// Builds a layout in a harness; the tree is owned by the harness.
CControlUI* Build(dui::testing::CUiTestHarness& h, const std::string& file, CStandInCallback& cb)
{
    // The callback records element names it does not know in cb.unknown, which the tests check.
    return h.Load(file, &cb);
}

TEST_F(SkinFilesTest, EveryLayoutBuildsWithoutUnknownElements)
{
    const auto files = ShippedLayouts();
    // A lower bound guards against finding no layouts, which would let the loop pass without
    // testing anything.
    ASSERT_GE(files.size(), 16u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        // Any debug line containing "dui:" written while the layout builds fails the case.
        platform::DebugCapture capture;
        dui::testing::CUiTestHarness h({1000, 640});
        // A fresh harness and callback per file keep unknown names from carrying over to the next
        // layout.
        CStandInCallback cb(&h.Manager());
        // Layouts are named relative to the skin folder, the resource path.
        EXPECT_NE(Build(h, fs::relative(file, kSkin).string(), cb), nullptr);
        // The message is evaluated only when the expectation fails, so begin() is dereferenced
        // only when the set is not empty.
        EXPECT_TRUE(cb.unknown.empty()) << *cb.unknown.begin();
        EXPECT_FALSE(capture.Contains("dui:")) << capture.Text();
    }
}

TEST_F(SkinFilesTest, LayoutsCarryTheControlNamesTheProgramLooksUp)
{
    struct Case
    {
        const char* file;
        std::vector<const char*> names;
    };
    // Each name must be found anywhere in the built tree of its layout, not just among direct
    // children.
    const Case cases[] = {
        {"XML/main.xml",
         {"closebtn", "maxbtn", "restorebtn", "minbtn", "skinbtn", "gamemodebtn", "cloudbtn", "smarteyesbtn",
          "setbtn", "device_select_prev", "device_select_layout", "device_select_next", "device_switch",
          "device_power_switch", "No_device_Link", "nodevice_ok_btn", "control_light_status",
          "setting_progress"}},
        {"XML/CustomControlXML/DeviceOption.xml",
         {"device_select", "synchro_device_select", "device_select_name"}},
        {"XML/Menus/menu.xml", {"show", "setwnd_menu", "exit"}},
        {"XML/setwnd.xml",
         {"closebtn", "minbtn", "laterbtn", "set_in_update_wnd_btn", "update_tishi_layout",
          "Language_combox_info", "update_status_ring", "update_status_image", "Update_Status_text",
          "get_update_tab_layout", "device_update_list_info", "update_fw_and_ap", "update_OK_btn"}},
        {"XML/music.xml",
         {"audio_select_tab1", "audio_select_tab2", "audio_select_tab3", "audio_select_tab4",
          "audio_r_slider", "audio_g_slider", "audio_b_slider", "audio_edit_name1", "audio_edit_name2",
          "audio_edit_name3", "audio_edit_name4", "okbtn", "closebtn", "maxbtn", "restorebtn"}},
        {"XML/CustomControlXML/device_Update_list_item.xml",
         {"check_name_select", "updateRev", "OldRev", "update_status_text", "update_status_ing",
          "update_progress_value", "update_status_ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dui::testing::CUiTestHarness h({1000, 640});
        CStandInCallback cb(&h.Manager());
        ASSERT_NE(Build(h, c.file, cb), nullptr);
        for (const char* name : c.names)
            EXPECT_NE(h.Find(name), nullptr) << name;
    }

    dui::testing::CUiTestHarness h({1000, 640});
    CStandInCallback cb(&h.Manager());
    ASSERT_NE(Build(h, "XML/main.xml", cb), nullptr);
    EXPECT_EQ(h.Manager().GetInitSize().cx, 1000);
    EXPECT_EQ(h.Manager().GetInitSize().cy, 640);
    EXPECT_EQ(h.Manager().GetRoot()->GetName(), "root") << "the window's size notification names its root";
    EXPECT_EQ(h.Find("control_light_status")->GetText(), "控制灯光");
    EXPECT_FALSE(h.Find("setting_progress")->IsVisible());
    // Both tab layouts start with the placeholder page that stands for "no device".
    for (const char* tab : {"device_switch", "device_power_switch"}) {
        auto* layout = static_cast<CTabLayoutUI*>(h.Find(tab)->GetInterface("TabLayout"));
        ASSERT_NE(layout, nullptr) << tab;
        // Only the placeholder page is there at start; device pages are added after it, as
        // MainWindowRenders does at index 1.
        EXPECT_EQ(layout->GetCount(), 1) << tab;
    }
    // The tile row must be a container, since tiles are added to it at run time.
    EXPECT_EQ(h.Find("device_select_layout")->GetInterface("IContainer") != nullptr, true);
}

TEST_F(SkinFilesTest, NoDeviceLayerCoversTheWholePageArea)
{
    dui::testing::CUiTestHarness h({1000, 640});
    CStandInCallback cb(&h.Manager());
    ASSERT_NE(Build(h, "XML/main.xml", cb), nullptr);
    // Positions are only valid after layout, so the rectangles below are read after it.
    h.Layout();
    const RECT area = h.Find("device_page_layout")->GetPos();
    const RECT layer = h.Find("No_device_Link")->GetPos();
    EXPECT_EQ(layer.left, area.left);
    EXPECT_EQ(layer.top, area.top);
    EXPECT_EQ(layer.right, area.right);
    EXPECT_EQ(layer.bottom, area.bottom);
    const RECT tiles = h.Find("device_select_layout")->GetPos();
    EXPECT_GE(tiles.bottom - tiles.top, 72) << "a tile is 72 high";
}

// The shape the device page binds to: the key panel a direct child of the page, its key and LED buttons
// direct children of the panel numbered inside the device's key and LED counts, the function tabs, and
// enough pages in the two function switches for the pages the tabs select.
TEST_F(SkinFilesTest, DevicePagesHaveTheStructureThePageBindsTo)
{
    struct Case
    {
        const char* file;
        int keys;
        int leds;
        std::vector<const char*> tabs;
        int functionPages;
        int keyFunctionPages;
    };
    const Case cases[] = {
        {"XML\\DeviceXml\\keyboarddevice.xml",
         170,
         170,
         {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"},
         4,
         2},
        {"XML\\DeviceXml\\mousedevice.xml",
         11,
         15,
         {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "cursor_Op_tab", "system_Op_tab"},
         4,
         2},
        {"XML\\DeviceXml\\mousepaddevice.xml", 0, 15, {"deng_Op_tab"}, 1, 1},
        {"XML\\DeviceXml\\hs6533device.xml",
         0,
         13,
         {"deng_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"},
         2,
         3},
    };
    // Group 1 is the button kind and group 2 its index, checked against the device's key or LED
    // count.
    const std::regex indexed("^(key|light)_([0-9]+)$");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dui::testing::CUiTestHarness h({1000, 466});
        CStandInCallback cb(&h.Manager());
        CControlUI* page = Build(h, c.file, cb);
        ASSERT_NE(page, nullptr);
        auto* pageItems = static_cast<IContainerUI*>(page->GetInterface("IContainer"));
        ASSERT_NE(pageItems, nullptr);
        CControlUI* panelControl = nullptr;
        // Only the page's direct children are searched, with names lowered, for "device_key_light"
        // or any name ending in "_device_key_light".
        for (int i = 0; i < pageItems->GetCount() && !panelControl; ++i)
            if (const std::string name = Lower(pageItems->GetItemAt(i)->GetName());
                name == "device_key_light" || name.ends_with("_device_key_light"))
                panelControl = pageItems->GetItemAt(i);
        ASSERT_NE(panelControl, nullptr) << "key panel is not a direct child of the page";
        auto* panel = static_cast<IContainerUI*>(panelControl->GetInterface("IContainer"));
        ASSERT_NE(panel, nullptr);
        // The page fills the page area of the main window; the buttons float and must stay on the panel.
        h.Layout();
        const RECT panelRect = panelControl->GetPos();
        int buttons = 0;
        for (int i = 0; i < panel->GetCount(); ++i) {
            CControlUI* item = panel->GetItemAt(i);
            // Non-button children of the panel are skipped; every button must follow the key_N or
            // light_N pattern.
            if (!item->GetInterface("Button"))
                continue;
            std::smatch m;
            const std::string name = item->GetName();
            ASSERT_TRUE(std::regex_match(name, m, indexed)) << name;
            // With 0 keys, as on the mouse pad and headset, any key_N button fails.
            EXPECT_LT(std::stoi(m[2]), m[1] == "key" ? c.keys : c.leds) << name;
            const RECT r = item->GetPos();
            EXPECT_TRUE(r.left >= panelRect.left && r.top >= panelRect.top && r.right <= panelRect.right &&
                        r.bottom <= panelRect.bottom)
                << name << " lies outside the key panel";
            ++buttons;
        }
        EXPECT_GT(buttons, 0);
        // The page lies over the chosen background picture (the user's own too): each tab has a ground
        // of its own, as the panels do, so its text reads over any picture.
        for (const char* tab : c.tabs) {
            CControlUI* option = h.Find(tab);
            ASSERT_NE(option, nullptr) << tab;
            // The top byte of the colour is its alpha; 0xFF means fully opaque.
            EXPECT_EQ(option->GetBkColor() >> 24, 0xFFu) << tab << " has no opaque ground of its own";
        }
        auto pages = [&](const char* name) {
            CControlUI* control = h.Find(name);
            auto* tab = control ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
            // -1 when the control is missing or is no tab layout, which fails both page-count
            // checks below.
            return tab ? tab->GetCount() : -1;
        };
        EXPECT_GE(pages("device_function_switch"), c.functionPages);
        EXPECT_GE(pages("device_key_function_switch"), c.keyFunctionPages);
        EXPECT_NE(h.Find("deviceprofile_title"), nullptr) << "profile panel";
    }
}

TEST_F(SkinFilesTest, EveryNamedImageExists)
{
    // Image descriptions: a bare file name as the value, or file='...' inside a description.
    const std::regex described("file='([^'\"]+)'");
    // Captures a double-quoted attribute value ending in .png.
    const std::regex bare("=\"([^\"']+\\.png)\"");
    int seen = 0;
    // The layouts, and the code that sets pictures of its own (the battery display, the device tiles).
    std::vector<fs::path> files = ShippedLayouts();
    // Each source folder is scanned only if present, and only its .cpp files.
    for (const char* folder : {"panels", "devices", "app", "pages"})
        if (fs::is_directory(fs::path(ORVANT_SOURCE_DIR) / folder))
            for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORVANT_SOURCE_DIR) / folder))
                if (entry.path().extension() == ".cpp")
                    files.push_back(entry.path());
    for (const fs::path& file : files) {
        const std::string text = ReadText(file);
        for (const std::regex* re : {&described, &bare}) {
            for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator();
                 ++it) {
                ++seen;
                // Every captured name must be a file under the skin folder.
                EXPECT_TRUE(fs::is_regular_file(kSkin / (*it)[1].str())) << file << ": " << (*it)[1];
            }
        }
    }
    // A floor on matches guards against the patterns silently matching nothing.
    EXPECT_GT(seen, 20);
}

TEST_F(SkinFilesTest, DeviceTilePicturesForEveryKindDecodeAtTileSize)
{
    // Seven kinds times four states make 28 pictures, each of which must decode at 120 × 72.
    for (const char* prefix : {"kb_device_", "ms_device_", "soft_mp_device_", "hard_mp_device_", "hd_device_",
                               "hub_device_", "unknow_device_"}) {
        for (const char* ending :
             {"normal.png", "selected.png", "synchro_normal.png", "synchro_selected.png"}) {
            const std::string name = std::string("common/device_ico/") + prefix + ending;
            const TImageInfo* image = CRenderEngine::GetImage(name);
            ASSERT_NE(image, nullptr) << name;
            EXPECT_EQ(image->nX, 120) << name;
            EXPECT_EQ(image->nY, 72) << name;
        }
    }
}

// Renders the window as it first shows (no device) and with three tiles and a keyboard page.
TEST_F(SkinFilesTest, MainWindowRenders)
{
    dui::testing::CUiTestHarness h({1000, 640});
    CStandInCallback cb(&h.Manager());
    ASSERT_NE(Build(h, "XML/main.xml", cb), nullptr);
    const fs::path out = fs::temp_directory_path();
    ASSERT_TRUE(h.RenderPng((out / "skin-main-nodevice.png").string()));
    const RECT ok = h.Find("nodevice_ok_btn")->GetPos();
    // The pixel 4 below the OK button's top must be its own colour, so no other layer is painted
    // over the no-device layer.
    EXPECT_EQ(h.PixelAt((ok.left + ok.right) / 2, ok.top + 4), 0xFF2B7FFFu) << "no-device layer is on top";

    auto* row = static_cast<IContainerUI*>(h.Find("device_select_layout")->GetInterface("IContainer"));
    int index = 0;
    // Tile 0 is the keyboard and selected, tile 1 the mouse with synchro pictures and its synchro
    // option selected, and tile 2 a plain HD tile.
    for (const char* prefix : {"kb_device_", "ms_device_", "hd_device_"}) {
        CControlUI* tile =
            CDialogBuilder().Create("XML\\CustomControlXML\\DeviceOption.xml", {}, &cb, &h.Manager());
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(row->Add(tile));
        auto* container = static_cast<IContainerUI*>(tile->GetInterface("IContainer"));
        for (int i = 0; i < container->GetCount(); ++i) {
            CControlUI* item = container->GetItemAt(i);
            const std::string base = std::string("common/device_ico/") + prefix;
            if (item->GetName() == "device_select") {
                const bool synchro = index == 1;
                item->SetAttribute("normalimage", base + (synchro ? "synchro_normal.png" : "normal.png"));
                item->SetAttribute("selectedimage",
                                   base + (synchro ? "synchro_selected.png" : "selected.png"));
                static_cast<COptionUI*>(item->GetInterface("Option"))->Selected(index == 0, false);
            } else if (item->GetName() == "device_select_name") {
                item->SetText(index == 0 ? "keyboard" : index == 1 ? "mouse" : "HD");
            } else if (item->GetName() == "synchro_device_select") {
                static_cast<COptionUI*>(item->GetInterface("Option"))->Selected(index == 1, false);
            }
        }
        ++index;
    }
    CControlUI* power =
        CDialogBuilder().Create("XML\\CustomControlXML\\MpDevicePower.xml", {}, &cb, &h.Manager());
    CControlUI* page = CDialogBuilder().Create("XML\\DeviceXml\\keyboarddevice.xml", {}, &cb, &h.Manager());
    ASSERT_NE(power, nullptr);
    ASSERT_NE(page, nullptr);
    auto* powerTab = static_cast<CTabLayoutUI*>(h.Find("device_power_switch")->GetInterface("TabLayout"));
    auto* pageTab = static_cast<CTabLayoutUI*>(h.Find("device_switch")->GetInterface("TabLayout"));
    ASSERT_TRUE(powerTab->Add(power));
    ASSERT_TRUE(pageTab->Add(page));
    // Index 0 is the placeholder page, so 1 selects the page just added in each switch.
    pageTab->SelectItem(1);
    powerTab->SelectItem(1);
    // Hiding the no-device layer lets the page show; the progress bar is shown for the render.
    h.Find("No_device_Link")->SetVisible(false);
    h.Find("setting_progress")->SetVisible(true);
    // These pages land at indexes 2 to 4, so the shots below select i + 1.
    for (const char* other : {"mousedevice", "mousepaddevice", "hs6533device"}) {
        CControlUI* more =
            CDialogBuilder().Create(std::string("XML\\DeviceXml\\") + other + ".xml", {}, &cb, &h.Manager());
        ASSERT_NE(more, nullptr) << other;
        ASSERT_TRUE(pageTab->Add(more));
    }
    const char* const shots[] = {"keyboard", "mouse", "mousepad", "headset"};
    for (int i = 0; i < 4; ++i) {
        pageTab->SelectItem(i + 1);
        ASSERT_TRUE(h.RenderPng((out / (std::string("skin-main-") + shots[i] + ".png")).string()));
    }
    // Find yields the first tile's option, the keyboard's.
    const RECT tile = h.Find("device_select")->GetPos();
    EXPECT_EQ(tile.right - tile.left, 120);
    EXPECT_EQ(tile.bottom - tile.top, 72);
}

// A swatch whose colour the program sets at run time shows that colour under the pointer too: the main
// window's default button style must not paint its hover ground over it.
TEST_F(SkinFilesTest, ColourSwatchesKeepTheirColourUnderThePointer)
{
    struct Swatch
    {
        const char* layout;
        const char* name;
    };
    const Swatch swatches[] = {
        {"XML/CustomControlXML/LightControl.xml", "deng_colordp_btn"},
        {"XML/DeviceXml/mousedevice.xml", "DPI_color_option_0"},
    };
    constexpr DWORD kChosen = 0xFF12C456;
    for (const Swatch& s : swatches) {
        SCOPED_TRACE(s.name);
        dui::testing::CUiTestHarness h({1000, 640});
        CStandInCallback cb(&h.Manager());
        // Building main.xml first puts its default styles in the manager before the swatch layout
        // is created in it.
        ASSERT_NE(Build(h, "XML/main.xml", cb), nullptr); // the window's default styles
        CControlUI* layout = CDialogBuilder().Create(s.layout, {}, &cb, &h.Manager());
        ASSERT_NE(layout, nullptr);
        // Attached so the swatch layout is laid out and can be hovered.
        h.Attach(layout);
        CControlUI* swatch = h.Find(s.name);
        ASSERT_NE(swatch, nullptr);
        // Colour set after building, the way the program sets it at run time.
        swatch->SetBkColor(kChosen);
        ASSERT_TRUE(h.Hover(s.name));
        const RECT at = swatch->GetPos();
        // The centre pixel must still be the chosen colour while the pointer is over the swatch.
        EXPECT_EQ(h.PixelAt((at.left + at.right) / 2, (at.top + at.bottom) / 2), kChosen);
    }
}

} // namespace
