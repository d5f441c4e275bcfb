#pragma once
// MusicWnd: the small modal dialog ("music.xml") in which the user edits the four audio-lighting styles:
// which one is in force (tabs "audio_select_tab1"-"audio_select_tab4"), the name of each
// ("audio_edit_name1"-"audio_edit_name4") and its red, green and blue level 0-9 ("audio_r_slider",
// "audio_g_slider", "audio_b_slider"). It edits a private copy of the record: the opener hands the
// record in before showing it and takes the edited copy back when the dialog ended with 1 ("okbtn");
// "closebtn" and every other close end it with 0. The dialog itself touches no file and no device.
//
// UI thread only.

#include "audio/AudioLightInfo.h"
#include "dui/WindowImplBase.h"

#include <array>
#include <string>
#include <string_view>

namespace dui {
class COptionUI;
class CProgressUI;
} // namespace dui

class MusicWnd : public dui::WindowImplBase
{
public:
    static constexpr std::string_view kClassName = "MusicWnd";
    static constexpr std::string_view kSkin = "music.xml";
    static constexpr std::string_view kTitle = "  ";
    static constexpr int kWidth = 369;
    static constexpr int kHeight = 276;
    static constexpr int kLevelMax = 9;
    // The names a name box gets when it is left empty.
    static constexpr std::array<std::string_view, AudioLightInfo::kStyles> kDefaultNames = {
        "第一组", "第二组", "第三组", "第四组"};

    // The scale the window is drawn at: 48, 72, 96, 120, 144, 168 or 192; any other value uses 96.
    void SetWndDPI(int dpi);
    int GetWndDPI() const { return dpi_; }
    // Before the window is shown: the record to edit.
    void SetAudioLightInfo(const AudioLightInfo& info) { edited_ = info; }
    // After the dialog ended: the edited record.
    AudioLightInfo GetAudioLightInfo() const { return edited_; }
    // The controls show the record (the window's first paint set them up).
    bool ShowsRecord() const { return showsRecord_; }

    // Creates the window (pop-up, visible, tool window, kWidth x kHeight) over the parent.
    dui::HWND CreateOver(dui::HWND parent);

    void Notify(dui::TNotifyUI& msg) override;
    dui::LRESULT HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                     bool& handled) override;

protected:
    std::string GetWindowClassName() const override { return std::string(kClassName); }
    std::string GetSkinFile() override { return std::string(kSkin); }

private:
    void OnWindowInit();
    void OnTabSelected(int style);
    void OnSliderChanged(const dui::CControlUI* slider);
    void OnNameEdited(int box);
    // The style whose tab is selected (0 when none is); -1 when a tab is missing.
    int ChosenStyle();
    // The sliders show the levels of a style; false when a slider is missing.
    bool ShowLevels(int style);
    // The tab and slider controls, looked up on first use; false (and the error line) when one is
    // missing.
    bool BindControls();

    int dpi_ = 96;
    AudioLightInfo edited_;
    bool showsRecord_ = false;
    std::array<dui::COptionUI*, AudioLightInfo::kStyles> tabs_{};
    std::array<dui::CProgressUI*, 3> sliders_{};
};
