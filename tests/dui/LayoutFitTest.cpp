// The layout check: every window of the skin (the device pages with their panels inside the main window,
// every page of every tab), in every language, at scale 1 and 1.5: no text wider than its control (taller,
// for a text that wraps) and no control outside its window. Each fault names the layout, the control, the
// language and the scale. Runs offscreen, without a display.

#include "dui/RenderEngine.h"
#include "dui/ResourceManager.h"
#include "dui/TabLayout.h"
#include "dui/testing/UiTestHarness.h"
#include "tests/dui/SkinStandIns.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace skin_test;

// The top-level windows and the pages the main window shows in its page switch.
const char* const kWindows[] = {"XML/main.xml",  "XML/AboutWnd.xml", "XML/MsgWnd.xml", "XML/PalletDialog.xml",
                                "XML/music.xml", "XML/setwnd.xml",   "XML/skin.xml"};
// Each page is built on its own and appended to the main window's device_switch, then selected.
const char* const kDevicePages[] = {"keyboarddevice", "mousedevice", "mousepaddevice", "hs6533device"};
// The rows the program adds to lists and tile rows, checked inside the window that holds them.
struct AddedRow
{
    const char* window;
    const char* container;
    const char* layout;
};
// The container is looked up by name in the window that has it. The row's layout path is passed to
// CDialogBuilder as written, backslashes included.
const AddedRow kAddedRows[] = {
    {"XML/main.xml", "device_select_layout", "XML\\CustomControlXML\\DeviceOption.xml"},
    {"XML/setwnd.xml", "device_update_list_info", "XML\\CustomControlXML\\device_Update_list_item.xml"},
};

// Texts the program puts into a control of a device page at run time (language keys), each checked in
// that control.
struct ShownText
{
    const char* page;
    const char* control;
    const char* key;
};
// Each key is set in turn as the control's text and the page checked again, so both states of the
// label are measured.
const ShownText kShownTexts[] = {
    {"mousedevice", "shootdate_status_label", "shoot_sent_text"},
    {"mousedevice", "shootdate_status_label", "shoot_not_sent_text"},
};

// Sorted because directory order is unspecified; this keeps the language order, and so the fault
// list, the same from run to run.
std::vector<fs::path> LanguageFiles()
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kSkin / "Language"))
        if (e.path().extension() == ".xml")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The callback always returns null, so the search never stops early and collects every control it
// visits under UIFIND_VISIBLE, in visiting order.
std::vector<CControlUI*> VisibleControls(CControlUI* root)
{
    std::vector<CControlUI*> found;
    root->FindControl(
        [](CControlUI* c, void* data) -> CControlUI* {
            static_cast<std::vector<CControlUI*>*>(data)->push_back(c);
            return nullptr;
        },
        &found, UIFIND_VISIBLE);
    return found;
}

// True when an ancestor scrolls its content (its children may lie beyond it).
bool InScrollingContainer(CControlUI* c)
{
    // Walks from the parent up to the top. Any container ancestor with either scroll bar excuses
    // the control from the window-bounds check.
    for (CControlUI* p = c->GetParent(); p; p = p->GetParent()) {
        auto* container = static_cast<CContainerUI*>(p->GetInterface("Container"));
        if (container && (container->GetVerticalScrollBar() || container->GetHorizontalScrollBar()))
            return true;
    }
    return false;
}

// Unnamed controls are told apart by class and text plus the nearest named ancestor, for example a
// label with text "OK" inside "footer" gives its class, then "OK" in quotes, then "in footer".
std::string NameOf(CControlUI* c)
{
    if (!c->GetName().empty())
        return c->GetName();
    std::string path = c->GetClass() + " \"" + c->GetText() + "\"";
    for (CControlUI* p = c->GetParent(); p; p = p->GetParent())
        if (!p->GetName().empty())
            return path + " in " + p->GetName();
    return path;
}

class LayoutFit
{
public:
    // Keeps a reference to the harness, which must outlive this object; dpi is 96 or 144.
    LayoutFit(dui::testing::CUiTestHarness& h, std::string layout, std::string language, int dpi)
        : h_(h), layout_(std::move(layout)), language_(std::move(language)), dpi_(dpi)
    {
    }

    // Checks what shows now, then every other page of every tab layout in it, one after another.
    void CheckAll(CControlUI* root)
    {
        // Lays out first so every position checked is current.
        h_.Layout();
        for (CControlUI* c : VisibleControls(root))
            Check(c);
        // The list is captured once, so switching pages below does not change what is iterated.
        // Each tab below root has its hidden pages selected one by one, laid out and checked
        // through recursion, which reaches nested tabs; SelectItem failing skips a page.
        for (CControlUI* c : VisibleControls(root)) {
            auto* tab = static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout"));
            if (!tab || c == root)
                continue;
            const int shown = tab->GetCurSel();
            for (int page = 0; page < tab->GetCount(); ++page) {
                if (page == shown || !tab->SelectItem(page))
                    continue;
                h_.Layout();
                CheckAll(tab->GetItemAt(page));
            }
            // Restores the page that was shown, and lays out again, so later controls are checked
            // in the window's own state.
            tab->SelectItem(shown);
            h_.Layout();
        }
    }

    // Filled by every call of CheckAll and read by the test afterwards; it is never cleared.
    std::vector<std::string> faults;

private:
    void Check(CControlUI* c)
    {
        const RECT pos = c->GetPos();
        // Zero-size controls are not checked at all.
        if (pos.IsEmpty())
            return;
        const SIZE client = h_.Manager().GetClientSize();
        // For example "XML/main.xml: title [lan_en, scale 1.5]".
        const std::string where =
            layout_ + ": " + NameOf(c) + " [" + language_ + ", scale " + (dpi_ == 96 ? "1" : "1.5") + "]";
        // Counts as outside when any edge leaves the client rectangle, unless an ancestor scrolls
        // or the control floats.
        if (!RectWithin(pos, RECT{0, 0, client.cx, client.cy}) && !InScrollingContainer(c) && !c->IsFloat()) {
            faults.push_back(where + ": lies outside its window (" + std::to_string(pos.left) + "," +
                             std::to_string(pos.top) + "-" + std::to_string(pos.right) + "," +
                             std::to_string(pos.bottom) + " of " + std::to_string(client.cx) + "x" +
                             std::to_string(client.cy) + ")");
        }
        const std::string text = c->GetText();
        // Only non-container controls that answer to Label and have text are measured.
        if (text.empty() || c->GetInterface("IContainer") || !c->GetInterface("Label"))
            return;
        // The text gets the control's rectangle minus its padding, the padding scaled to the
        // current DPI.
        const RECT area = DeflateRect(pos, h_.Manager().ScaleRect(c->GetTextPadding()));
        const UINT style = c->GetTextStyle();
        if (style & DT_WORDBREAK) {
            const SIZE need = CRenderEngine::GetTextSize(&h_.Manager(), text, c->GetFont(),
                                                         style & ~DT_SINGLELINE, area.Width());
            // A wrapping text is measured at the area's width for its height; one pixel of slack
            // is allowed.
            if (need.cy > area.Height() + 1)
                faults.push_back(where + ": \"" + text + "\" needs " + std::to_string(need.cy) +
                                 " px of height, has " + std::to_string(area.Height()));
            return;
        }
        const SIZE need =
            CRenderEngine::GetTextSize(&h_.Manager(), text, c->GetFont(), style | DT_SINGLELINE);
        // One pixel of slack: needing 101 px in a width of 100 passes, 102 fails.
        if (need.cx > area.Width() + 1)
            faults.push_back(where + ": \"" + text + "\" needs " + std::to_string(need.cx) + " px, has " +
                             std::to_string(area.Width()));
    }

    dui::testing::CUiTestHarness& h_;
    std::string layout_;
    std::string language_;
    int dpi_;
};

class LayoutFitTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        dui::testing::EnsureApplication();
        CPaintManagerUI::SetResourcePath(kSkin.string() + "/");
        RegisterPanelStandIns();
    }
    // Clears the language texts so one test's languages do not carry into the next.
    void TearDown() override { CResourceManager::GetInstance()->ResetTextMap(); }

    // Builds the window at the scale and at its own size, with the rows the program adds.
    CControlUI* Build(dui::testing::CUiTestHarness& h, CStandInCallback& cb, const std::string& file)
    {
        // Set before loading so the window is built at this scale.
        h.Manager().SetDPI(GetParam());
        CControlUI* root = h.Load(file, &cb);
        if (!root)
            return nullptr;
        // Sizes the window to the client size its initial size gives at this DPI.
        h.Resize(h.Manager().ClientSizeFor(h.Manager().GetInitSize()));
        for (const AddedRow& row : kAddedRows) {
            if (file != row.window)
                continue;
            auto* list = h.Find(row.container)
                             ? static_cast<IContainerUI*>(h.Find(row.container)->GetInterface("IContainer"))
                             : nullptr;
            CControlUI* added = CDialogBuilder().Create(row.layout, {}, &cb, &h.Manager());
            // A missing container, a container without IContainer, or a failed build is reported
            // with the row's layout and does not stop the test.
            EXPECT_TRUE(list && added && list->Add(added)) << row.layout;
        }
        return root;
    }
};

TEST_P(LayoutFitTest, EveryTextFitsItsControlAndEveryControlItsWindow)
{
    std::vector<std::string> faults;
    const std::vector<fs::path> languages = LanguageFiles();
    // Exactly sixteen language files are expected; adding or removing one fails here.
    ASSERT_EQ(languages.size(), 16u);
    for (const fs::path& language : languages) {
        CResourceManager* rm = CResourceManager::GetInstance();
        // English is loaded first and each language added on top of it.
        ASSERT_TRUE(rm->LoadLanguage("Language/lan_en.xml"));
        ASSERT_TRUE(rm->AddLanguage("Language/" + language.filename().string()));
        const std::string name = language.stem().string();
        for (const char* window : kWindows) {
            // A fresh harness for each window, so no window's state reaches the next.
            dui::testing::CUiTestHarness h;
            CStandInCallback cb(&h.Manager());
            CControlUI* root = Build(h, cb, window);
            ASSERT_NE(root, nullptr) << window;
            LayoutFit fit(h, window, name, GetParam());
            fit.CheckAll(root);
            faults.insert(faults.end(), fit.faults.begin(), fit.faults.end());
        }
        // The main window with each device page in its page switch.
        for (const char* page : kDevicePages) {
            dui::testing::CUiTestHarness h;
            CStandInCallback cb(&h.Manager());
            CControlUI* root = Build(h, cb, "XML/main.xml");
            ASSERT_NE(root, nullptr);
            auto* pages = static_cast<CTabLayoutUI*>(h.Find("device_switch")->GetInterface("TabLayout"));
            CControlUI* built = CDialogBuilder().Create(std::string("XML\\DeviceXml\\") + page + ".xml", {},
                                                        &cb, &h.Manager());
            ASSERT_TRUE(built && pages->Add(built)) << page;
            pages->SelectItem(pages->GetCount() - 1);
            h.Find("No_device_Link")->SetVisible(false);
            LayoutFit fit(h, std::string("XML/DeviceXml/") + page + ".xml", name, GetParam());
            // Only the appended page's subtree is checked, not the rest of the main window.
            fit.CheckAll(built);
            for (const ShownText& shown : kShownTexts) {
                if (std::string(shown.page) != page)
                    continue;
                CControlUI* control = h.Find(shown.control);
                ASSERT_NE(control, nullptr) << shown.control;
                control->SetText(shown.key);
                // Checks the whole page again, every tab page included, adding to the same fault
                // list.
                fit.CheckAll(built);
            }
            faults.insert(faults.end(), fit.faults.begin(), fit.faults.end());
        }
    }
    std::string listed;
    for (const std::string& f : faults)
        listed += "\n  " + f;
    // All faults of all languages, windows and scales are listed together, one per line.
    EXPECT_TRUE(faults.empty()) << "texts or controls that do not fit:" << listed;
}

// 96 and 144 DPI give scales 1 and 1.5; the names avoid the dot, which gtest parameter names may
// not contain.
INSTANTIATE_TEST_SUITE_P(Scales, LayoutFitTest, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 96 ? std::string("Scale1") : std::string("Scale1_5");
                         });

} // namespace
