#pragma once
// CSkinFrame: the background frame that opens under the caption's skin button ("skin.xml"). Its choices
// go to every skin receiver as a SkinChangedParam (the main window paints its root with it): a picture
// shipped in the skin ("skin_image_btn", remembered in "main.ini" in the user data folder, section
// "SKINIMAGE": "FLAGS" "1" and "IMAGE"), a plain colour ("skin_color_btn", not remembered), the standard
// background ("skin_reset": "FLAGS" "0") or a PNG of the user's own through the open-file dialog
// ("skin_Custom", remembered like a shipped picture). The main window shows the remembered picture again
// at start. The frame closes when it loses activation or on Escape, and deletes itself.
//
// UI thread only.

#include "dui/PopupWnd.h"
#include "dui/SkinObserver.h"

#include <string>
#include <string_view>

class CSkinFrame : public dui::CPopupWnd
{
public:
    static constexpr std::string_view kClassName = "UISkinFrame";
    static constexpr std::string_view kTitle = "skinframe";
    static constexpr std::string_view kSkin = "XML\\skin.xml";
    static constexpr std::string_view kStandardImage = "common/background.png";
    static constexpr std::string_view kRecordFile = "main.ini";

    explicit CSkinFrame(std::string userDataFolder) : m_userDataFolder(std::move(userDataFolder)) {}

    // Opens a frame at the anchor (a control of the owner window): its right edge on the anchor's right
    // edge, its top on the anchor's bottom, at the owner's scale. The frame's handle, or nullptr.
    static dui::HWND Open(dui::HWND owner, dui::CControlUI* anchor, int scale, std::string userDataFolder);

    // The picture remembered in the user data folder's record: empty when none is, the standard one was
    // chosen last, or the user's own picture is gone.
    static std::string RememberedImage(const std::string& userDataFolder);

protected:
    std::string GetWindowClassName() const override { return std::string(kClassName); }
    // The frame's layout (kSkin).
    dui::CControlUI* CreateRoot() override;
    void Notify(dui::TNotifyUI& msg) override;

private:
    // Broadcasts a picture and, when remember is set, records it with the flag.
    void ChooseImage(std::string_view image, const char* flag);
    void ChooseCustomImage();

    std::string m_userDataFolder;
};
