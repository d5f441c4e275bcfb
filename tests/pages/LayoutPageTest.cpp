// A device page built from a layout file by the skin library's builder, the way the main window
// creates it, then bound and driven through a paint manager without a window.

#include "PageDoubles.h"

#include "devices/DeviceKinds.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "dui/TabLayout.h"
#include "platform/DebugOutput.h"
#include "profiles/StorageHelpers.h"

#include <gtest/gtest.h>
#include <string>

namespace pages_test {
namespace {

// The main window's control factory for the classes of a device page.
class PageFactory : public dui::IDialogBuilderCallback
{
public:
    // Maps the element names of the fixture layout to the recording classes. Every other name gets
    // null.
    dui::CControlUI* CreateControl(std::string_view className) override
    {
        if (className == "NimbrelUSBDevice")
            return new RecordingPage;
        if (className == "SelectPanel")
            return new KeyPanel;
        if (className == "DeviceKeyButton")
            return new KeyButton;
        return nullptr;
    }
};

RecordingPage* BuildPage(dui::CContainerUI& parent)
{
    PageFactory factory;
    dui::CDialogBuilder builder;
    // The fixture layout is read from the test source folder.
    const std::string file = std::string(ORVANT_TEST_SOURCE_DIR) + "/fixtures/devicepage.xml";
    const std::string xml = ReadFileText(file);
    EXPECT_FALSE(xml.empty()) << file;
    // The built root is asked for the page interface by class name. The cast relies on the factory
    // having made a RecordingPage.
    auto* page = static_cast<RecordingPage*>(
        builder.CreateFromData(xml, &factory, nullptr, &parent)->GetInterface(CDevicePageUI::kClassName));
    EXPECT_NE(page, nullptr) << builder.GetLastError();
    return page;
}

TEST(LayoutPage, BindsTheButtonsOfTheBuiltKeyPanel)
{
    dui::CVerticalLayoutUI root;
    RecordingPage* page = BuildPage(root);
    ASSERT_NE(page, nullptr);
    // The path and counts are set after the build and before InitPage, which reads them.
    page->SetPageLayoutPath("XML\\DeviceXml\\keyboarddevice.xml");
    page->Device().SetKeyCount(170);
    page->Device().SetLedCount(3);
    page->InitPage();

    ASSERT_NE(page->GetKeyPanel(), nullptr);
    EXPECT_EQ(page->GetKeyPanel()->GetName(), "device_key_panel");
    EXPECT_EQ(page->GetKeyButton(0), page->FindPageControl("key_0"));
    EXPECT_EQ(page->GetKeyButton(169), page->FindPageControl("key_169"));
    // In the fixture, key 3 is a plain button.
    EXPECT_EQ(page->GetKeyButton(3), nullptr) << "a plain button is not a key button";
    auto* led2 = static_cast<KeyButton*>(page->GetLedButton(2));
    ASSERT_NE(led2, nullptr);
    EXPECT_EQ(led2->GetName(), "light_2");
    EXPECT_TRUE(led2->on);
    // The fixture's light 5 is past the three LEDs set above, so it stays off.
    EXPECT_FALSE(static_cast<KeyButton*>(page->FindPageControl("light_5"))->on);
}

TEST(LayoutPage, FunctionTabSelectsPagesOfTheBuiltSwitches)
{
    dui::CVerticalLayoutUI root;
    RecordingPage* page = BuildPage(root);
    ASSERT_NE(page, nullptr);
    SupportedDeviceEntry record;
    record.kind = kKindKeyboard;
    page->Device().SetDeviceRecord(record);
    // On a keyboard, tab 4 selects function page 3. Tab 2 then selects 0 and 1, matching the
    // parameter table.
    page->SetFunctionTab(4);
    auto* functions = static_cast<dui::CTabLayoutUI*>(page->FindPageControl("device_function_switch"));
    auto* keyFunctions = static_cast<dui::CTabLayoutUI*>(page->FindPageControl("device_key_function_switch"));
    EXPECT_EQ(functions->GetCurSel(), 3);
    page->SetFunctionTab(2);
    EXPECT_EQ(functions->GetCurSel(), 0);
    EXPECT_EQ(keyFunctions->GetCurSel(), 1);
}

TEST(LayoutPage, PaintManagerNotificationsReachOnlyTheSendersPage)
{
    auto* root = new dui::CVerticalLayoutUI;
    RecordingPage* first = BuildPage(*root);
    RecordingPage* second = BuildPage(*root);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    dui::CPaintManagerUI manager;
    manager.AttachDialog(root);
    first->RegisterNotifier();
    second->RegisterNotifier();
    // The first page registers twice. The checks below show it still gets each notification only
    // once.
    first->RegisterNotifier(); // once only

    platform::DebugCapture debug;
    // The click is sent from the second page's button, so only the second page records it.
    manager.SendNotify(second->FindPageControl("light_btn_apply"), "click");
    EXPECT_TRUE(first->handled.empty());
    ASSERT_EQ(second->handled.size(), 1u);
    EXPECT_EQ(second->handled[0], "click:light_btn_apply");

    manager.SendNotify(first->FindPageControl("key_0"), "selectchanged");
    // The first page holds exactly one entry despite its second registration.
    EXPECT_EQ(first->handled, std::vector<std::string>{"selectchanged:key_0"});
    EXPECT_EQ(second->handled.size(), 1u);
    EXPECT_TRUE(debug.Contains("测试成功   、n"));
}

} // namespace
} // namespace pages_test
