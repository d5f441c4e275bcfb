#include "audio/MusicWnd.h"

#include "dui/Control.h"
#include "dui/Option.h"
#include "dui/Progress.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kAllowedDpi[] = {48, 72, 96, 120, 144, 168, 192};
constexpr const char* kTabNames[AudioLightInfo::kStyles] = {"audio_select_tab1", "audio_select_tab2",
                                                            "audio_select_tab3", "audio_select_tab4"};
constexpr const char* kNameBoxes[AudioLightInfo::kStyles] = {"audio_edit_name1", "audio_edit_name2",
                                                             "audio_edit_name3", "audio_edit_name4"};
// Red, green, blue.
constexpr const char* kSliderNames[3] = {"audio_r_slider", "audio_g_slider", "audio_b_slider"};
constexpr const char* kMissingControlLine = "GetAudioLightInfo control is NULL\n";

// The position of a name in a table compared without regard to case; -1 when it is not there.
template <size_t N>
int IndexOf(const char* const (&names)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (dui::EqualsNoCase(name, names[i]))
            return static_cast<int>(i);
    return -1;
}

} // namespace

void MusicWnd::SetWndDPI(int dpi)
{
    if (std::find(std::begin(kAllowedDpi), std::end(kAllowedDpi), dpi) == std::end(kAllowedDpi)) {
        platform::DebugOutput("SET_WND DPI SET ERROR\n");
        dpi = 96;
    }
    if (dpi == dpi_)
        return;
    dpi_ = dpi;
    m_pm.SetDPI(dpi);
}

dui::HWND MusicWnd::CreateOver(dui::HWND parent)
{
    return Create(parent, kTitle, dui::WS_POPUP | dui::WS_VISIBLE, dui::WS_EX_TOOLWINDOW, 0, 0, kWidth,
                  kHeight);
}

bool MusicWnd::BindControls()
{
    for (int i = 0; i < AudioLightInfo::kStyles; ++i) {
        if (!tabs_[i])
            if (dui::CControlUI* c = m_pm.FindControl(kTabNames[i]))
                tabs_[i] = static_cast<dui::COptionUI*>(c->GetInterface("Option"));
    }
    for (int i = 0; i < 3; ++i) {
        if (!sliders_[i])
            if (dui::CControlUI* c = m_pm.FindControl(kSliderNames[i]))
                sliders_[i] = static_cast<dui::CProgressUI*>(c->GetInterface("Progress"));
    }
    const bool complete = std::all_of(tabs_.begin(), tabs_.end(), [](auto* t) { return t != nullptr; }) &&
                          std::all_of(sliders_.begin(), sliders_.end(), [](auto* s) { return s != nullptr; });
    if (!complete)
        platform::DebugOutput(kMissingControlLine);
    return complete;
}

int MusicWnd::ChosenStyle()
{
    if (!BindControls())
        return -1;
    for (int i = 0; i < AudioLightInfo::kStyles; ++i)
        if (tabs_[i]->IsSelected())
            return i;
    return 0;
}

bool MusicWnd::ShowLevels(int style)
{
    if (!BindControls())
        return false;
    for (int c = 0; c < 3; ++c)
        sliders_[c]->SetValue(edited_.styleLevels[style][c]);
    return true;
}

void MusicWnd::OnWindowInit()
{
    if (BindControls())
        for (dui::CProgressUI* slider : sliders_) {
            slider->SetMinValue(0);
            slider->SetMaxValue(kLevelMax);
        }
    const int style = edited_.nAudioStyle;
    if (style < AudioLightInfo::kStyles && BindControls()) {
        // The tab's own notification sets the sliders to the style's levels.
        tabs_[style]->Selected(true, true);
        ShowLevels(style);
    }
    for (int i = 0; i < AudioLightInfo::kStyles; ++i)
        if (dui::CControlUI* box = m_pm.FindControl(kNameBoxes[i]))
            box->SetText(edited_.styleNames[i]);
    showsRecord_ = true;
}

void MusicWnd::OnTabSelected(int style)
{
    edited_.nAudioStyle = static_cast<uint8_t>(style);
    ShowLevels(style);
}

void MusicWnd::OnSliderChanged(const dui::CControlUI* slider)
{
    const int style = ChosenStyle();
    if (style < 0)
        return;
    for (int c = 0; c < 3; ++c)
        if (slider == sliders_[c])
            edited_.styleLevels[style][c] =
                static_cast<uint8_t>(std::clamp(sliders_[c]->GetValue(), 0, kLevelMax));
}

void MusicWnd::OnNameEdited(int box)
{
    dui::CControlUI* edit = m_pm.FindControl(kNameBoxes[box]);
    if (!edit)
        return;
    std::string text = edit->GetText();
    if (text.empty()) {
        text = kDefaultNames[box];
        edit->SetText(text);
    }
    edited_.styleNames[box] = text;
}

void MusicWnd::Notify(dui::TNotifyUI& msg)
{
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    if (msg.sType == dui::DUI_MSGTYPE_WINDOWINIT) {
        OnWindowInit();
    } else if (msg.sType == dui::DUI_MSGTYPE_CLICK) {
        if (dui::EqualsNoCase(name, "okbtn")) {
            Close(1);
            return;
        }
        if (dui::EqualsNoCase(name, "closebtn")) {
            Close(0);
            return;
        }
    } else if (msg.sType == dui::DUI_MSGTYPE_SELECTCHANGED) {
        const int tab = IndexOf(kTabNames, name);
        if (tab >= 0 && msg.pSender->IsSelected())
            OnTabSelected(tab);
    } else if (msg.sType == dui::DUI_MSGTYPE_VALUECHANGED) {
        if (IndexOf(kSliderNames, name) >= 0)
            OnSliderChanged(msg.pSender);
    } else if (msg.sType == dui::DUI_MSGTYPE_KILLFOCUS) {
        const int box = IndexOf(kNameBoxes, name);
        if (box >= 0)
            OnNameEdited(box);
    }
    WindowImplBase::Notify(msg);
}

dui::LRESULT MusicWnd::HandleCustomMessage(dui::UINT msg, dui::WPARAM wParam, dui::LPARAM lParam,
                                           bool& handled)
{
    switch (msg) {
    case dui::WM_DPICHANGED:
        m_pm.SetDPI(static_cast<int>(wParam & 0xFFFF));
        m_pm.ResetDPIAssets();
        if (const auto* rc = reinterpret_cast<const dui::RECT*>(lParam)) {
            MoveWindow(rc->left, rc->top);
            ResizeClient(rc->right - rc->left, rc->bottom - rc->top);
        }
        m_pm.NeedUpdate();
        handled = true;
        return 0;
    case dui::WM_SYSCOMMAND:
        // The system's close ends the dialog like "closebtn"; it must not end the whole program.
        if (wParam == dui::SC_CLOSE) {
            Close(0);
            handled = true;
        }
        return 0;
    case dui::WM_TIMER:
        KillTimer(static_cast<dui::UINT>(wParam));
        handled = true;
        return 0;
    default:
        return 0;
    }
}
