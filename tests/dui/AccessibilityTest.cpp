// Accessibility of the skin library: what each control reads as (role, name, children in reading
// order), the keyboard's way through a window (Tab and Shift+Tab, groups the arrow keys move in,
// sliders, the focus ring), and the Qt interfaces of a real window (its children, a control's state and
// actions, a press through the action doing what a click does, the interfaces going with the controls).

#include "dui/AccessibleTree.h"
#include "dui/Container.h"
#include "dui/Control.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "dui/ResourceManager.h"
#include "dui/Slider.h"
#include "dui/TabLayout.h"
#include "dui/WindowWnd.h"
#include "dui/testing/UiTestHarness.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dui;
using dui::testing::CUiTestHarness;

namespace {

// The texts the layouts below name by key; the table is put back after each test.
class AccessibilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dui::testing::EnsureApplication();
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(
            "<Language><Text id='go' value='Go'/><Text id='tip_save' value='Save the profile'/>"
            "<Text id='note' value='♪'/><Text id='music' value='Music styles'/>"
            "<Text id='preset' value='Preset colour'/><Text id='speed' value='Speed'/></Language>"));
    }
    void TearDown() override { CResourceManager::GetInstance()->ResetTextMap(); }

    static std::vector<std::string> Names(const std::vector<CControlUI*>& controls)
    {
        std::vector<std::string> names;
        for (CControlUI* c : controls)
            names.push_back(c->GetName());
        return names;
    }
    static void KeyDown(CUiTestHarness& h, UINT key, uint16_t modifiers = 0)
    {
        h.Layout();
        LRESULT r = 0;
        h.Manager().MessageHandler(WM_KEYDOWN, key, modifiers, r);
    }
    static std::string FocusName(CUiTestHarness& h)
    {
        return h.Manager().GetFocus() ? h.Manager().GetFocus()->GetName() : "(none)";
    }
};

TEST_F(AccessibilityTest, RolesAndNamesByClassTextToolTipKeyAndLabel)
{
    CUiTestHarness h({600, 300});
    ASSERT_NE(h.Load("<VerticalLayout>"
                     "<Button name='text' text='go' tooltip='tip_save'/>"
                     "<Button name='tip' tooltip='tip_save'/>"
                     "<Button name='symbol' text='note' tooltip='music'/>"
                     "<Button name='key' accname='go'/>"
                     "<Button name='nothing'/>"
                     "<Button name='led' mouse='false' bkcolor='#FF00FF00' width='10' height='10'/>"
                     "<Option name='swatch' group='colours' accname='preset' bkcolor='#FFFF7A00' width='26' "
                     "height='26'/>"
                     "<Option name='tab' accrole='tab' group='pages' text='go'/>"
                     "<Option name='toggle' text='go'/>"
                     "<CheckBox name='check' text='go'/>"
                     "<HorizontalLayout><Label text='speed'/><Label text='100%'/><Slider name='slider'/>"
                     "<Edit name='edit' text='42'/></HorizontalLayout>"
                     "<Combo name='combo' accname='go'><ListLabelElement text='music'/></Combo>"
                     "<Progress name='progress' tooltip='go'/>"
                     "<Label name='empty'/><Label name='label' text='speed'/>"
                     "<Control name='picture'/>"
                     "</VerticalLayout>"),
              nullptr);
    h.Layout();
    const struct
    {
        const char* control;
        AccessibleRole role;
        const char* name; // nullptr: not in the accessible tree
    } kCases[] = {
        {"text", AccessibleRole::Button, "Go"},
        {"tip", AccessibleRole::Button, "Save the profile"},
        {"symbol", AccessibleRole::Button, "Music styles"}, // a symbol says less than the tool tip
        {"key", AccessibleRole::Button, "Go"},
        {"nothing", AccessibleRole::Button, ""},
        {"led", AccessibleRole::Label, nullptr}, // a light without words is a picture, left out
        {"swatch", AccessibleRole::RadioButton, "Preset colour #FF7A00"},
        {"tab", AccessibleRole::PageTab, "Go"},
        {"toggle", AccessibleRole::CheckBox, "Go"},
        {"check", AccessibleRole::CheckBox, "Go"},
        {"slider", AccessibleRole::Slider, "Speed"}, // the label before it with words, not the figure
        {"edit", AccessibleRole::EditableText, "Speed"},
        {"combo", AccessibleRole::ComboBox, "Go"},
        {"progress", AccessibleRole::ProgressBar, "Go"},
        {"empty", AccessibleRole::Label, nullptr},
        {"label", AccessibleRole::Label, "Speed"},
        {"picture", AccessibleRole::None, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.control);
        CControlUI* control = h.Find(c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(AccessibleRoleOf(control), c.role);
        EXPECT_EQ(IsExposed(control), c.name != nullptr);
        if (c.name) {
            EXPECT_EQ(AccessibleNameOf(control), c.name);
        }
    }
}

TEST_F(AccessibilityTest, NamesFollowTheLanguageTable)
{
    CUiTestHarness h({300, 100});
    ASSERT_NE(h.Load("<HorizontalLayout><Button name='b' accname='go'/><Button name='t' text='go'/>"
                     "<Button name='k' tooltip='kb_device_name_text' text='·'/></HorizontalLayout>"),
              nullptr);
    h.Layout();
    EXPECT_EQ(AccessibleNameOf(h.Find("b")), "Go");
    ASSERT_TRUE(
        CResourceManager::GetInstance()->AddLanguage("<Language><Text id='go' value='前往'/></Language>"));
    EXPECT_EQ(AccessibleNameOf(h.Find("b")), "前往");
    EXPECT_EQ(AccessibleNameOf(h.Find("t")), "前往");
    // A key the table lacks is never read out as a name: the symbol stays.
    EXPECT_EQ(AccessibleNameOf(h.Find("k")), "·");
}

TEST_F(AccessibilityTest, ChildrenSkipLayoutsHiddenControlsAndReadFloatsByRows)
{
    CUiTestHarness h({400, 300});
    ASSERT_NE(h.Load("<VerticalLayout name='root'>"
                     "<HorizontalLayout><Button name='first' text='go'/><Button name='hidden' text='go' "
                     "visible='false'/></HorizontalLayout>"
                     "<Container name='picture' height='100'>"
                     "<Button name='b2' float='true' pos='60,40,90,60' text='go'/>"
                     "<Button name='a2' float='true' pos='10,42,40,62' text='go'/>"
                     "<Button name='b1' float='true' pos='60,2,90,22' text='go'/>"
                     "<Button name='a1' float='true' pos='10,0,40,20' text='go'/>"
                     "</Container>"
                     "<List name='list'><ListLabelElement name='item' text='go'/></List>"
                     "</VerticalLayout>"),
              nullptr);
    h.Layout();
    EXPECT_EQ(Names(ExposedWindowChildren(h.Find("root"))),
              (std::vector<std::string>{"first", "a1", "b1", "a2", "b2", "list"}));
    EXPECT_EQ(Names(ExposedChildren(h.Find("list"))), std::vector<std::string>{"item"});
    EXPECT_EQ(ExposedParent(h.Find("item")), h.Find("list"));
    EXPECT_EQ(ExposedParent(h.Find("a1")), nullptr) << "a control under layouts only stands in the window";
}

TEST_F(AccessibilityTest, TabAndShiftTabVisitEachStopAndAGroupOnce)
{
    CUiTestHarness h({400, 300});
    ASSERT_NE(h.Load("<VerticalLayout>"
                     "<Button name='first' text='go'/>"
                     "<HorizontalLayout><Option name='o1' group='g' text='go'/><Option name='o2' group='g' "
                     "text='go' selected='true'/><Option name='o3' group='g' text='go'/></HorizontalLayout>"
                     "<Slider name='slider'/>"
                     "<Button name='last' text='go'/>"
                     "</VerticalLayout>"),
              nullptr);
    KeyDown(h, VK_TAB);
    EXPECT_EQ(FocusName(h), "first") << "from nothing focused to the first";
    KeyDown(h, VK_TAB);
    EXPECT_EQ(FocusName(h), "o2") << "a group's stop is its chosen option";
    KeyDown(h, VK_TAB);
    EXPECT_EQ(FocusName(h), "slider");
    KeyDown(h, VK_TAB);
    EXPECT_EQ(FocusName(h), "last");
    KeyDown(h, VK_TAB);
    EXPECT_EQ(FocusName(h), "first") << "wraps";
    KeyDown(h, VK_TAB, MK_SHIFT);
    EXPECT_EQ(FocusName(h), "last");
    KeyDown(h, VK_TAB, MK_SHIFT);
    KeyDown(h, VK_TAB, MK_SHIFT);
    EXPECT_EQ(FocusName(h), "o2");
    // The arrows move in the group, the choice following; past its end they wrap.
    KeyDown(h, VK_RIGHT);
    EXPECT_EQ(FocusName(h), "o3");
    EXPECT_TRUE(h.Find("o3")->IsSelected());
    EXPECT_FALSE(h.Find("o2")->IsSelected());
    KeyDown(h, VK_RIGHT);
    EXPECT_EQ(FocusName(h), "o1");
    KeyDown(h, VK_LEFT);
    EXPECT_EQ(FocusName(h), "o3");
    KeyDown(h, VK_TAB, MK_SHIFT);
    KeyDown(h, VK_TAB);
    EXPECT_EQ(FocusName(h), "o3") << "back into the group on its chosen option";
}

TEST_F(AccessibilityTest, ArrowsMoveAcrossAKeyPictureByPosition)
{
    CUiTestHarness h({400, 200});
    // Two staggered rows of keys: Q W E over A S D, the lower row shifted half a key right.
    ASSERT_NE(h.Load("<Container>"
                     "<Button name='q' float='true' pos='0,0,30,30' text='go'/>"
                     "<Button name='w' float='true' pos='32,0,62,30' text='go'/>"
                     "<Button name='e' float='true' pos='64,0,94,30' text='go'/>"
                     "<Button name='a' float='true' pos='16,32,46,62' text='go'/>"
                     "<Button name='s' float='true' pos='48,32,78,62' text='go'/>"
                     "<Button name='d' float='true' pos='80,32,110,62' text='go'/>"
                     "</Container>"),
              nullptr);
    KeyDown(h, VK_TAB);
    EXPECT_EQ(FocusName(h), "q") << "the picture is one stop, its first key";
    const struct
    {
        UINT key;
        const char* to;
    } kMoves[] = {{VK_RIGHT, "w"}, {VK_DOWN, "a"}, {VK_RIGHT, "s"}, {VK_RIGHT, "d"},
                  {VK_RIGHT, "d"}, {VK_UP, "e"},   {VK_LEFT, "w"},  {VK_DOWN, "a"}};
    for (const auto& move : kMoves) {
        KeyDown(h, move.key);
        EXPECT_EQ(FocusName(h), move.to) << "key " << move.key;
    }
    KeyDown(h, VK_SPACE);
    EXPECT_EQ(h.Count("click", "a"), 1) << "Space presses the focused key";
}

TEST_F(AccessibilityTest, SliderKeysMoveTheValueWithNotification)
{
    CUiTestHarness h({300, 60});
    ASSERT_NE(
        h.Load(
            "<HorizontalLayout><Slider name='s' min='0' max='200' value='100' step='5'/></HorizontalLayout>"),
        nullptr);
    auto* slider = static_cast<CSliderUI*>(h.Find("s"));
    KeyDown(h, VK_TAB);
    const struct
    {
        UINT key;
        int value;
    } kKeys[] = {{VK_RIGHT, 105}, {VK_UP, 110},  {VK_LEFT, 105},  {VK_DOWN, 100}, {VK_PRIOR, 120},
                 {VK_NEXT, 100},  {VK_END, 200}, {VK_RIGHT, 200}, {VK_HOME, 0}};
    int notes = 0;
    for (const auto& k : kKeys) {
        const int before = slider->GetValue();
        KeyDown(h, k.key);
        EXPECT_EQ(slider->GetValue(), k.value) << "key " << k.key;
        notes += slider->GetValue() != before;
    }
    EXPECT_EQ(h.Count("valuechanged", "s"), notes) << "one notification per change, none at an end";
}

TEST_F(AccessibilityTest, FocusRingShowsAfterTheKeyboardAndGoesWithAClick)
{
    CUiTestHarness h({200, 100});
    ASSERT_NE(h.Load("<VerticalLayout bkcolor='#FF000000' inset='10,10,10,10'>"
                     "<Button name='b' text='go' height='30' bkcolor='#FF000000'/></VerticalLayout>"),
              nullptr);
    h.Layout();
    const RECT rc = h.Find("b")->GetPos();
    const int x = (rc.left + rc.right) / 2, y = rc.top - CPaintManagerUI::kFocusRingGap - 1;
    EXPECT_EQ(h.PixelAt(x, y), 0xFF000000u);
    h.Click("b");
    EXPECT_FALSE(h.Manager().IsFocusRingShown()) << "a click focuses without a ring";
    EXPECT_EQ(h.PixelAt(x, y), 0xFF000000u);
    KeyDown(h, VK_TAB);
    EXPECT_TRUE(h.Manager().IsFocusRingShown());
    EXPECT_EQ(h.PixelAt(x, y), CPaintManagerUI::kFocusRingColor);
    h.Click("b");
    EXPECT_EQ(h.PixelAt(x, y), 0xFF000000u);
}

TEST_F(AccessibilityTest, APageSwitchKeepsTheFocusOnTheTabAndDropsItFromTheHiddenPage)
{
    CUiTestHarness h({300, 200});
    ASSERT_NE(h.Load("<VerticalLayout><Button name='tab' text='go' height='30'/>"
                     "<TabLayout name='pages'><Button name='on0' text='go'/><Button name='on1' text='go'/>"
                     "</TabLayout></VerticalLayout>"),
              nullptr);
    auto* pages = static_cast<CTabLayoutUI*>(h.Find("pages"));
    h.Find("tab")->SetFocus();
    pages->SelectItem(1);
    EXPECT_EQ(FocusName(h), "tab") << "the arrow keys choose pages from the tab";
    h.Find("on1")->SetFocus();
    pages->SelectItem(0);
    EXPECT_EQ(h.Manager().GetFocus(), nullptr) << "a hidden control keeps no focus";
}

// A real window: the Qt interfaces of its host widget and its controls.
class CA11yWindow : public CWindowWnd, public INotifyUI
{
public:
    CPaintManagerUI pm;
    int clicks = 0;

    void Notify(TNotifyUI& msg) override { clicks += msg.sType == DUI_MSGTYPE_CLICK; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CREATE) {
            pm.Init(GetHWND());
            CDialogBuilder builder;
            pm.AttachDialog(builder.Create("<Window size='200,120'><VerticalLayout name='root'>"
                                           "<Label text='speed' height='20'/>"
                                           "<Button name='b' text='go' height='30'/>"
                                           "<CheckBox name='c' text='go' height='20' enabled='false'/>"
                                           "<Slider name='s' height='20' value='30'/>"
                                           "</VerticalLayout></Window>",
                                           {}, nullptr, &pm));
            pm.AddNotifier(this);
            return 0;
        }
        LRESULT r = 0;
        if (pm.MessageHandler(msg, wParam, lParam, r))
            return r;
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }
};

QWidget* HostOf(CWindowWnd& w)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QString::fromStdString(w.GetTitle()))
            return widget;
    return nullptr;
}

TEST_F(AccessibilityTest, WindowInterfaceListsTheControlsAndPressesThroughTheAction)
{
    CA11yWindow w;
    ASSERT_NE(w.Create(nullptr, "a11y-window", UI_WNDSTYLE_FRAME, 0), nullptr);
    ASSERT_TRUE(dui::testing::PumpEventsUntil([&] { return HostOf(w) != nullptr; }));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(HostOf(w));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "a11y-window");
    ASSERT_EQ(window->childCount(), 4);
    QAccessibleInterface* button = window->child(1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Go");
    EXPECT_EQ(button->parent(), window);
    EXPECT_EQ(window->indexOfChild(button), 1);
    EXPECT_TRUE(window->child(2)->state().disabled);
    EXPECT_TRUE(window->child(2)->state().checkable);
    QAccessibleValueInterface* value = window->child(3)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 30);

    QAccessibleActionInterface* actions = button->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(dui::testing::PumpEventsUntil([&] { return w.clicks == 1; })) << "a press is a click";
    window->child(3)->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_TRUE(dui::testing::PumpEventsUntil([&] { return value->currentValue().toInt() == 31; }));

    // The interface goes with its control: its id no longer answers.
    const QAccessible::Id id = QAccessible::uniqueId(button);
    CControlUI* b = w.pm.FindControl("b");
    static_cast<IContainerUI*>(w.pm.GetRoot()->GetInterface("IContainer"))->Remove(b);
    w.pm.ProcessDelayedCleanup();
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(window->childCount(), 3);
    w.DestroyWindow();
}

} // namespace
