// Pop-ups: menus built from a menu layout tell their owner which item was clicked (UM_MENU_ITEM_CLICK
// with the item's record) and close; the combo's drop list selects in the combo and closes.

#include "dui/Combo.h"
#include "dui/ComboWnd.h"
#include "dui/ListElement.h"
#include "dui/MenuWnd.h"
#include "dui/PopupPlacement.h"
#include "dui/ResourceManager.h"
#include "dui/ScrollBar.h"
#include "dui/WindowImplBase.h"
#include "dui/WindowMessages.h"
#include "dui/testing/UiTestHarness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace dui;
using dui::testing::ClickInWindow;
using dui::testing::PumpEventsUntil;

namespace {

// The fixture skin folder, with its trailing slash, is the resource path every test in this file
// loads from.
const std::string kSkin = std::string(ORVANT_TEST_SOURCE_DIR) + "/fixtures/skin/";

// The owner: keeps the menu records it receives and the notifications of its controls.
class COwnerWnd : public WindowImplBase
{
public:
    // Inline window layout used unless a subclass puts a file name here before the window is
    // created, as ComboPopupTest does before calling the base SetUp.
    std::string skin = "<Window size='300,200'><VerticalLayout name='root'/></Window>";
    // One copy per UM_MENU_ITEM_CLICK received; tests clear it between cases so each click is
    // checked alone.
    std::vector<MenuCmd> commands;
    // Each entry is "type:sender:wParam", for example "itemselect:profile_combo:2" when the
    // combo's third item is chosen.
    std::vector<std::string> notes;

    std::string GetWindowClassName() const override { return "OwnerWnd"; }
    std::string GetSkinFile() override { return skin; }
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM, bool& handled) override
    {
        if (msg == UM_MENU_ITEM_CLICK) {
            // wParam carries a heap MenuCmd; the unique_ptr takes ownership and frees it once the
            // record is copied into commands.
            std::unique_ptr<MenuCmd> cmd(reinterpret_cast<MenuCmd*>(wParam));
            commands.push_back(*cmd);
            // Only the menu message is marked handled; every other message is left to the base
            // class, and 0 is returned either way.
            handled = true;
        }
        return 0;
    }
    void Notify(TNotifyUI& msg) override
    {
        notes.push_back(msg.sType + ":" + msg.pSender->GetName() + ":" + std::to_string(msg.wParam));
        // Passing the notification on keeps the base class's own handling after it is recorded.
        WindowImplBase::Notify(msg);
    }
};

class PopupTest : public ::testing::Test
{
protected:
    // Order matters: the application must exist and the resource path be set before res.xml and
    // the language file load, and the owner window is created last so its skin can use them. A
    // failed ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        dui::testing::EnsureApplication();
        CPaintManagerUI::SetResourcePath(kSkin);
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource("res.xml"));
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage("lan_en.xml"));
        ASSERT_NE(owner.Create(nullptr, "owner", UI_WNDSTYLE_FRAME, 0), nullptr);
    }
    void TearDown() override
    {
        // The owner goes first, then both maps are emptied so the next test's loads start from
        // nothing.
        owner.DestroyWindow();
        CResourceManager::GetInstance()->ResetTextMap();
        CResourceManager::GetInstance()->ResetResourceMap();
    }
    COwnerWnd owner;
};

TEST_F(PopupTest, MenuItemClickReachesOwnerWithItsRecord)
{
    // Each case names the item clicked and the name, user data, text and checked state its record
    // must carry; only "open_main" gets translated text, the others keep their raw keys.
    const struct
    {
        const char* item;
        const char* userData;
        const char* text;
        bool checked;
    } kCases[] = {
        {"open_main", "u-open", "Open", false}, // text translated
        {"mute", "", "menu_mute", false},       // a checkable item flips before it reports
        {"exit", "", "menu_exit", false},
    };
    for (const auto& c : kCases) {
        // CreateMenu takes a named layout here; the tests below give it a file name and inline
        // XML.
        CMenuWnd* menu = CMenuWnd::CreateMenu("XML_MENU", {400, 300}, &owner.GetPaintManagerUI());
        ASSERT_NE(menu, nullptr);
        // Only the handle is used to see whether the menu has closed, so the menu pointer is never
        // touched after its window goes.
        HWND h = menu->GetHWND();
        ASSERT_TRUE(ClickInWindow(h, c.item)) << c.item;
        // Both conditions are awaited: the record must have reached the owner and the menu window
        // must be gone.
        ASSERT_TRUE(PumpEventsUntil([&] { return !owner.commands.empty() && !IsWindow(h); })) << c.item;
        ASSERT_EQ(owner.commands.size(), 1u);
        const MenuCmd& cmd = owner.commands.front();
        EXPECT_EQ(cmd.szName, c.item);
        EXPECT_EQ(cmd.szUserData, c.userData);
        EXPECT_EQ(cmd.szText, c.text);
        EXPECT_EQ(cmd.bChecked, c.checked);
        // Cleared so the next case's size check sees only its own record.
        owner.commands.clear();
    }
}

TEST_F(PopupTest, MenuSizeFollowsItsItemsAndAlignment)
{
    // With Left|Top the menu's top-left corner sits at the point; with Right|Bottom its
    // bottom-right corner does, so a 160 × 88 menu at (400, 300) starts at (240, 212).
    const struct
    {
        DWORD alignment;
        POINT topLeft;
    } kCases[] = {
        {CMenuWnd::eMenuAlignment_Left | CMenuWnd::eMenuAlignment_Top, {400, 300}},
        {CMenuWnd::eMenuAlignment_Right | CMenuWnd::eMenuAlignment_Bottom, {400 - 160, 300 - 88}},
    };
    for (const auto& c : kCases) {
        CMenuWnd* menu =
            CMenuWnd::CreateMenu("menu.xml", {400, 300}, &owner.GetPaintManagerUI(), c.alignment);
        ASSERT_NE(menu, nullptr);
        HWND h = menu->GetHWND();
        // 28 + 28 + 32: the hidden item takes no room.
        EXPECT_EQ(menu->GetClientSize().cx, 160);
        EXPECT_EQ(menu->GetClientSize().cy, 88);
        RECT r = menu->GetWindowRect();
        EXPECT_EQ(r.left, c.topLeft.x);
        EXPECT_EQ(r.top, c.topLeft.y);
        // Escape closes the menu without a command.
        menu->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        // Escape is sent synchronously, but the window may go only once pending events run, hence
        // the pump.
        EXPECT_TRUE(PumpEventsUntil([&] { return !IsWindow(h); }));
        EXPECT_TRUE(owner.commands.empty());
    }
}

// Moves the pointer onto a control of a real window through its message path.
bool HoverInWindow(HWND h, const char* name)
{
    // Each lookup may yield null, and the next step is skipped, so a missing window, manager or
    // control all return false without sending anything.
    CWindowWnd* window = WindowFromHandle(h);
    CPaintManagerUI* pm = window ? window->GetPaintManager() : nullptr;
    CControlUI* control = pm ? pm->FindControl(name) : nullptr;
    if (!control)
        return false;
    // Layout must be up to date for GetPos to give the control's real rectangle.
    pm->UpdateLayout();
    RECT rc = control->GetPos();
    // The move lands at the control's centre in client coordinates; MAKELPARAM packs x in the low
    // word and y in the high word.
    window->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    return true;
}

TEST_F(PopupTest, SubMenusOpenOnHoverAndTheirClickReachesTheOwner)
{
    // "more" holds a sub-menu, and its "deeper" item holds a third level with the single item
    // "leaf".
    const char* xml = "<Window><Menu width='120'>"
                      "<MenuElement name='top' text='Top'/>"
                      "<MenuElement name='more' text='More'>"
                      "<MenuElement name='sub_a' userdata='a'/>"
                      "<MenuElement name='deeper'><MenuElement name='leaf' userdata='l'/></MenuElement>"
                      "</MenuElement></Menu></Window>";
    CMenuWnd* menu = CMenuWnd::CreateMenu(xml, {100, 100}, &owner.GetPaintManagerUI());
    ASSERT_NE(menu, nullptr);
    HWND h = menu->GetHWND();
    // Only "top" and "more" count towards the height; the nested items are not laid out in the
    // top-level menu.
    EXPECT_EQ(menu->GetClientSize(), (SIZE{120, 56})) << "sub-items take no room in their parent";
    EXPECT_EQ(menu->GetSubMenuWindow(), nullptr);

    // Yields null both when the handle is not a CMenuWnd and when that menu has no open sub-menu.
    auto child = [](HWND parent) {
        auto* m = dynamic_cast<CMenuWnd*>(WindowFromHandle(parent));
        return m ? m->GetSubMenuWindow() : nullptr;
    };
    ASSERT_TRUE(HoverInWindow(h, "more"));
    HWND sub = child(h);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(WindowFromHandle(sub)->GetClientSize(), (SIZE{120, 56}));
    RECT r = WindowFromHandle(sub)->GetWindowRect();
    // 220 is the menu's left 100 plus its width 120.
    EXPECT_EQ(r.left, 220) << "at the item's right edge";
    // 128 is the menu's top 100 plus 28, the height of "top" above the "more" row.
    EXPECT_EQ(r.top, 128) << "level with the item";

    // Another item closes it; coming back opens it again with the sub-items given back.
    ASSERT_TRUE(HoverInWindow(h, "top"));
    EXPECT_FALSE(IsWindow(sub));
    ASSERT_TRUE(HoverInWindow(h, "more"));
    // Reopening makes a new window, so the handle is fetched again rather than reused.
    sub = child(h);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(HoverInWindow(sub, "sub_a"));

    ASSERT_TRUE(HoverInWindow(sub, "deeper"));
    HWND leafMenu = child(sub);
    ASSERT_NE(leafMenu, nullptr);
    ASSERT_TRUE(ClickInWindow(leafMenu, "leaf"));
    // Clicking the third-level item must close the whole chain up to the top-level menu h, and
    // send one record to the owner.
    ASSERT_TRUE(PumpEventsUntil([&] { return !owner.commands.empty() && !IsWindow(h); }));
    EXPECT_FALSE(IsWindow(sub));
    EXPECT_FALSE(IsWindow(leafMenu));
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0].szName, "leaf");
    EXPECT_EQ(owner.commands[0].szUserData, "l");
}

TEST_F(PopupTest, MenuWithoutLayoutIsNotShown)
{
    // An id with no layout and unclosed XML both must yield null rather than an empty menu.
    EXPECT_EQ(CMenuWnd::CreateMenu("XML_NONE", {0, 0}, &owner.GetPaintManagerUI()), nullptr);
    EXPECT_EQ(CMenuWnd::CreateMenu("<Window><Menu>", {0, 0}, &owner.GetPaintManagerUI()), nullptr);
}

class ComboPopupTest : public PopupTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, because that is where the owner window is created from this
        // layout.
        owner.skin = "combo.xml";
        PopupTest::SetUp();
        // The static_cast relies on the layout giving this name to a combo.
        combo = static_cast<CComboUI*>(owner.GetPaintManagerUI().FindControl("profile_combo"));
        ASSERT_NE(combo, nullptr);
    }
    CComboUI* combo = nullptr;
};

TEST_F(ComboPopupTest, DropListSelectsTheClickedItem)
{
    ASSERT_TRUE(ClickInWindow(owner.GetHWND(), "profile_combo"));
    // The drop list is reachable through the combo only while it is open.
    CComboWnd* list = combo->GetDropList();
    ASSERT_NE(list, nullptr);
    HWND h = list->GetHWND();
    EXPECT_EQ(list->GetClientSize().cx, 120) << "as wide as the combo";
    EXPECT_EQ(list->GetClientSize().cy, 24 + 24 + 40 + 2);
    // The drop list has a paint manager of its own, so its items are looked up there, not in the
    // owner's.
    EXPECT_EQ(list->GetPaintManagerUI().FindControl("combo_item_1")->GetText(), "Open");
    // Cleared so that only the notifications caused by the click below are compared.
    owner.notes.clear();
    ASSERT_TRUE(ClickInWindow(h, "combo_item_2"));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), "third");
    EXPECT_EQ(owner.notes, std::vector<std::string>{"itemselect:profile_combo:2"});
    // The combo lets go of its list at once, while the list's window itself closes during the
    // following pump.
    EXPECT_EQ(combo->GetDropList(), nullptr);
    EXPECT_TRUE(PumpEventsUntil([&] { return !IsWindow(h); }));
}

TEST_F(ComboPopupTest, DropListClosesWithoutChangeOrWithItsCombo)
{
    ASSERT_TRUE(ClickInWindow(owner.GetHWND(), "profile_combo"));
    HWND h = combo->GetDropList()->GetHWND();
    WindowFromHandle(h)->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(PumpEventsUntil([&] { return !IsWindow(h); }));
    EXPECT_EQ(combo->GetDropList(), nullptr);
    // -1 is the combo's value for no selection; Escape must leave it so.
    EXPECT_EQ(combo->GetCurSel(), -1) << "unchanged";

    // The combo goes away while its list is open: the list closes and touches nothing.
    ASSERT_TRUE(ClickInWindow(owner.GetHWND(), "profile_combo"));
    h = combo->GetDropList()->GetHWND();
    auto* root = static_cast<CContainerUI*>(owner.GetPaintManagerUI().FindControl("root"));
    // The combo is deleted by the test right after removal, so the open list must close without
    // touching it.
    ASSERT_TRUE(root->Remove(combo, true));
    delete combo;
    EXPECT_TRUE(PumpEventsUntil([&] { return !IsWindow(h); }));
}

TEST_F(ComboPopupTest, DropListByKeyboardAlone)
{
    // Space on the focused combo opens its list on the chosen item; Down moves, Enter chooses.
    combo->SetFocus();
    // The key goes to the owner window, which passes it to the focused combo.
    owner.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    CComboWnd* list = combo->GetDropList();
    ASSERT_NE(list, nullptr);
    HWND h = list->GetHWND();
    CPaintManagerUI& items = list->GetPaintManagerUI();
    ASSERT_NE(items.GetFocus(), nullptr);
    EXPECT_EQ(items.GetFocus()->GetName(), "combo_item_0");
    // Two Downs move focus from item 0 to item 2, and the Up brings it back to item 1.
    list->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    list->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(items.GetFocus()->GetName(), "combo_item_2");
    list->SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(items.GetFocus()->GetName(), "combo_item_1");
    owner.notes.clear();
    // Return chooses the focused item, sending one itemselect with its index 1.
    list->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(owner.notes, std::vector<std::string>{"itemselect:profile_combo:1"});
    EXPECT_TRUE(PumpEventsUntil([&] { return !IsWindow(h); }));
}

// Where a pop-up goes on a 1000 × 800 work area starting at (0, 40): below its anchor when it fits, above
// it when there is more room there, cut to the room it gets, never past an edge.
TEST(PopupPlacementTest, PopupsStayOnTheScreen)
{
    const RECT area{0, 40, 1000, 800};
    // Worked examples on the 760-high area: 100 + 200 = 300 fits below; 700 + 200 = 900 passes
    // 800, so it goes above 670 to 470; 1263 high at 300 has 500 below and 230 above, so it is cut
    // to 300..800; at 760 it has 40 below and 690 above, so 40..730; x 990 + 160 passes 1000, so
    // it moves to 840; x -30 moves to 0; width 1200 is cut to 0..1000.
    const struct
    {
        const char* what;
        SIZE size;
        POINT at;
        int anchorTop;
        RECT placed;
    } kCases[] = {
        {"fits below", {100, 200}, {50, 100}, 70, {50, 100, 150, 300}},
        {"flips above its anchor", {100, 200}, {50, 700}, 670, {50, 470, 150, 670}},
        {"taller than the room on either side: cut, on the larger side",
         {100, 1263},
         {50, 300},
         270,
         {50, 300, 150, 800}},
        {"taller than the screen, anchor low: above, cut", {100, 1263}, {50, 760}, 730, {50, 40, 150, 730}},
        {"past the right edge: moved left", {160, 88}, {990, 100}, 100, {840, 100, 1000, 188}},
        {"at the pointer in the bottom-right corner", {160, 88}, {995, 795}, 795, {840, 707, 1000, 795}},
        {"left of the screen: moved right", {100, 50}, {-30, 100}, 100, {0, 100, 100, 150}},
        {"wider than the screen: cut", {1200, 50}, {10, 100}, 100, {0, 100, 1000, 150}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(PlacePopup(c.size, c.at, c.anchorTop, area), c.placed) << c.what;
}

// A menu opened at the screen's bottom-right corner (the tray) and a drop list far longer than the
// screen both lie wholly on the screen; the list scrolls to its last item.
TEST_F(ComboPopupTest, PopupsOpenedNearTheEdgeFitTheScreen)
{
    RECT screen;
    ASSERT_TRUE(CWindowWnd::GetWorkAreaAt({0, 0}, screen));
    // The test asks that each pop-up rectangle lie within this work area.
    const auto onScreen = [&](const RECT& r) { return RectWithin(r, screen); };

    // Opened 5 pixels inside the bottom-right corner, so the menu must be moved up and left to
    // fit.
    CMenuWnd* menu =
        CMenuWnd::CreateMenu("menu.xml", {screen.right - 5, screen.bottom - 5}, &owner.GetPaintManagerUI());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(onScreen(menu->GetWindowRect()));
    {
        CPaintManagerUI& items = *menu->GetPaintManager();
        items.UpdateLayout();
        auto* rows = static_cast<CContainerUI*>(items.GetRoot()->GetInterface("Container"));
        const CScrollBarUI* bar = rows->GetVerticalScrollBar();
        // A missing bar and a hidden bar both count as showing none.
        EXPECT_FALSE(bar && bar->IsVisible()) << "a menu that fits shows no scroll bar";
    }
    menu->DestroyWindow();

    // A menu longer than the screen is cut to it and scrolls to its last item.
    std::string tall = "<Window><Menu width='160'>";
    for (int i = 0; i < 80; ++i)
        tall += "<MenuElement name='tall_" + std::to_string(i) + "' text='item' height='30'/>";
    tall += "</Menu></Window>";
    menu = CMenuWnd::CreateMenu(tall, {screen.left + 10, screen.top + 10}, &owner.GetPaintManagerUI());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(onScreen(menu->GetWindowRect()));
    {
        CPaintManagerUI& items = *menu->GetPaintManager();
        items.UpdateLayout();
        auto* rows = static_cast<CContainerUI*>(items.GetRoot()->GetInterface("Container"));
        ASSERT_NE(rows->GetVerticalScrollBar(), nullptr) << "a menu cut to the screen scrolls";
        EXPECT_TRUE(rows->GetVerticalScrollBar()->IsVisible());
        // Scrolling to the full range end should bring the last row into view.
        rows->SetScrollPos({0, rows->GetScrollRange().cy});
        items.UpdateLayout();
        const RECT last = items.FindControl("tall_79")->GetPos();
        EXPECT_LE(last.bottom, menu->GetClientSize().cy) << "the last item can be reached";
        // A bottom above zero means the last row is not scrolled off the top.
        EXPECT_GT(last.bottom, 0);
    }
    menu->DestroyWindow();

    // The combo's three items plus these 80 make the last index 82, the name looked up below.
    for (int i = 0; i < 80; ++i) {
        auto* item = new CListLabelElementUI;
        item->SetText("item " + std::to_string(i));
        combo->Add(item);
    }
    // Placed 150 above the work area's bottom, so there is more room above the combo than below
    // it.
    owner.MoveWindow(screen.left + 20, screen.bottom - 150);
    ASSERT_TRUE(ClickInWindow(owner.GetHWND(), "profile_combo"));
    CComboWnd* list = combo->GetDropList();
    ASSERT_NE(list, nullptr);
    const RECT placed = list->GetWindowRect();
    EXPECT_TRUE(onScreen(placed)) << placed.top << ".." << placed.bottom;
    EXPECT_LT(placed.bottom, owner.GetWindowRect().top + 1) << "above the combo: more room there";
    CPaintManagerUI& pm = list->GetPaintManagerUI();
    pm.UpdateLayout();
    auto* rows = static_cast<CContainerUI*>(pm.FindControl("combo_droplist")->GetInterface("Container"));
    ASSERT_NE(rows->GetVerticalScrollBar(), nullptr) << "a list cut to the screen scrolls";
    rows->SetScrollPos({0, rows->GetScrollRange().cy});
    pm.UpdateLayout();
    const RECT last = pm.FindControl("combo_item_82")->GetPos();
    EXPECT_LE(last.bottom, list->GetClientSize().cy) << "the last item can be reached";
    list->DestroyWindow();
}

} // namespace
