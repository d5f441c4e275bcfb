#include "app/SkinFrame.h"

#include "dui/Control.h"
#include "dui/DialogBuilder.h"
#include "dui/FileDialog.h"
#include "dui/TabLayout.h"
#include "dui/WindowMessages.h"
#include "dui/WindowWnd.h"
#include "platform/DebugOutput.h"
#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

#include <filesystem>

namespace {

constexpr std::string_view kCustomFilter = "(*.png) | *.png |(*.*)|*.*||";

dui::CTabLayoutUI* AsTab(dui::CControlUI* control)
{
    return control ? static_cast<dui::CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
}

} // namespace

dui::HWND CSkinFrame::Open(dui::HWND owner, dui::CControlUI* anchor, int scale, std::string userDataFolder)
{
    auto* frame = new CSkinFrame(std::move(userDataFolder));
    if (!frame->Create(owner, kTitle, dui::WS_POPUP, dui::WS_EX_TOOLWINDOW | dui::WS_EX_TOPMOST)) {
        delete frame;
        return nullptr;
    }
    frame->GetPaintManagerUI().SetDPI(scale);
    dui::CWindowWnd* ownerWindow = dui::WindowFromHandle(owner);
    if (anchor && ownerWindow) {
        const dui::RECT origin = ownerWindow->GetWindowRect();
        const dui::RECT button = anchor->GetPos();
        const dui::RECT self = frame->GetWindowRect();
        frame->PlaceOnScreen(
            {origin.left + button.right - (self.right - self.left), origin.top + button.bottom},
            origin.top + button.top);
    }
    frame->ShowWindow(true);
    return frame->GetHWND();
}

dui::CControlUI* CSkinFrame::CreateRoot()
{
    return dui::BuildWindowLayout(kClassName, kSkin, {}, nullptr, &m_pm);
}

void CSkinFrame::Notify(dui::TNotifyUI& msg)
{
    if (msg.sType != dui::DUI_MSGTYPE_CLICK || !msg.pSender) {
        CPopupWnd::Notify(msg);
        return;
    }
    const std::string& name = msg.pSender->GetName();
    if (name == "skin_image_btn") {
        ChooseImage(msg.pSender->GetUserData(), "1");
    } else if (name == "skin_color_btn") {
        dui::ObserverImpl<dui::SkinChangedParam>::GetInstance().Broadcast({1, msg.pSender->GetBkColor(), {}});
    } else if (name == "skin_image" || name == "skin_color") {
        if (dui::CTabLayoutUI* tab = AsTab(m_pm.FindControl("skin_tab"))) {
            tab->SelectItem(name == "skin_image" ? 0 : 1);
        }
    } else if (name == "skin_reset") {
        ChooseImage(kStandardImage, "0");
    } else if (name == "skin_Custom") {
        ChooseCustomImage();
    } else {
        CPopupWnd::Notify(msg);
    }
}

void CSkinFrame::ChooseImage(std::string_view image, const char* flag)
{
    dui::ObserverImpl<dui::SkinChangedParam>::GetInstance().Broadcast({0, 0, std::string(image)});
    // Other sections of the record stay as they are.
    const std::string path = m_userDataFolder + std::string(kRecordFile);
    Json::Value record = readjsonFile(path);
    if (!record.isObject()) {
        record = Json::Value(Json::objectValue);
    }
    const Json::Value& old = profiles::json::Member(record, "SKINIMAGE");
    if (!old.isNull() && !old.isObject()) {
        platform::DebugPrintf("%s: SKINIMAGE is not an object and is replaced\n", path.c_str());
    }
    Json::Value& section = profiles::json::MemberSlot(record, "SKINIMAGE");
    profiles::json::MemberSlot(section, "FLAGS") = flag;
    profiles::json::MemberSlot(section, "IMAGE") = std::string(image);
    writejsonFile(path, record); // a record that cannot be written only loses the memory of the choice
}

void CSkinFrame::ChooseCustomImage()
{
    std::string path;
    if (!dui::ShowOpenFileDialog(GetHWND(), dui::ParseFilterString(kCustomFilter), path, "png", "*.png")) {
        return;
    }
    ChooseImage(path, "1");
}

std::string CSkinFrame::RememberedImage(const std::string& userDataFolder)
{
    const Json::Value record = readjsonFile(userDataFolder + std::string(kRecordFile));
    if (!record.isObject() || !record["SKINIMAGE"].isObject() ||
        record["SKINIMAGE"]["FLAGS"].asString() != "1")
        return {};
    const std::string image = record["SKINIMAGE"]["IMAGE"].asString();
    // A picture of the user's own lies outside the skin (an absolute path), and may have gone meanwhile.
    if (image.empty() || (image.front() == '/' && !std::filesystem::is_regular_file(image)))
        return {};
    return image;
}
