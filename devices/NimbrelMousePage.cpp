// The mouse's page: the five DPI stages, the report rate, pointer and wheel settings, the sensor
// correction, the buttons of the mouse picture with their LEDs, the panels, and what the last apply
// came to. UI thread only.

#include "devices/NimbrelMouseDevice.h"

#include "devices/DevicePageViews.h"
#include "devices/IndexedControlName.h"
#include "dui/Edit.h"
#include "dui/Option.h"
#include "dui/Progress.h"
#include "dui/ResourceManager.h"
#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// Name prefixes to which IndexedName appends a stage or option number, e.g. "DPI_slider_" with
// stage 2 gives "DPI_slider_2". HandleNotify splits such names back into prefix and number.
constexpr std::string_view kStageLayout = "DPI_layout_";
constexpr std::string_view kStageEnable = "DPI_enable_check_";
constexpr std::string_view kStageSelect = "DPI_select_check_";
constexpr std::string_view kStageSlider = "DPI_slider_";
constexpr std::string_view kStageEdit = "DPI_edit_";
constexpr std::string_view kStageColour = "DPI_color_option_";
constexpr std::string_view kPollingRate = "polling_rate_option_";
constexpr std::string_view kCorrection = "correct_option_";
constexpr std::string_view kPointerSpeed = "pointer_speed_slider";
constexpr std::string_view kPointerPrecision = "pointer_precision_check";
constexpr std::string_view kScrollByPage = "scrolls_page_check";
constexpr std::string_view kScrollSpeed = "scroll_speed_slider";
constexpr std::string_view kDoubleClick = "double_click_slider";
constexpr std::string_view kProfileLabel = "ms_device_profile_label";
constexpr std::string_view kApplyStatus = "ms_apply_status";
// Matched by prefix in HandleNotify, so any control whose name starts with it acts as the save
// button.
constexpr std::string_view kRecoilSave = "shootdate_save_btn";
constexpr std::string_view kKeySetPanel = "KeySetControlItem";
// SetDpiSlider gives the active stage's slider the first thumb image and every other stage's
// slider the second.
constexpr std::string_view kActiveThumb = "Control/SliderBar1_Thumb.png";
constexpr std::string_view kStageThumb = "Control/SliderBar2_Thumb.png";
// ShowFrameOnLedButtons lights the LED buttons only while this function tab is shown.
constexpr int kLightingTab = 1;
// Number of correction options on the page; options past the profile's correction list are hidden.
constexpr int kCorrections = 3;

// Language keys of the page, with the English the page shows while no language file has them.
struct PageText
{
    std::string_view key;
    std::string_view english;
};
constexpr PageText kProfileText{"ms_device_profile_text", "Onboard profile "};
constexpr PageText kNotTakenText{"ms_apply_not_taken", "The mouse did not take this profile. It is written "
                                                       "again when the mouse is attached."};

// Looks the key up among the language texts. A lookup that returns the key itself counts as not
// found, and the built-in English is shown instead.
std::string Text(const PageText& text)
{
    const std::string shown = dui::CResourceManager::GetInstance()->GetText(text.key, "text");
    return shown == text.key ? std::string(text.english) : shown;
}

std::string IndexedName(std::string_view prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

// A null control gives null; otherwise whatever the control answers for "Option" is cast.
// AsProgress and DisplayOf follow the same pattern.
dui::COptionUI* AsOption(dui::CControlUI* control)
{
    return control ? static_cast<dui::COptionUI*>(control->GetInterface("Option")) : nullptr;
}

dui::CProgressUI* AsProgress(dui::CControlUI* control)
{
    return control ? static_cast<dui::CProgressUI*>(control->GetInterface("Progress")) : nullptr;
}

IKeyButtonDisplay* DisplayOf(dui::CControlUI* button)
{
    return button ? static_cast<IKeyButtonDisplay*>(button->GetInterface(IKeyButtonDisplay::kInterfaceName))
                  : nullptr;
}

// A key counts as reassigned when its type or either parameter differs from its default;
// RefreshKeyMarks marks only these keys.
bool IsReassigned(const KeyAssignmentEntry& key)
{
    return key.Type != key.DefaultType || key.Param1 != key.DefaultParam1 || key.Param2 != key.DefaultParam2;
}

// Stage indexes run from 0 to mouse::kStageCount - 1. Each stage method checks this before it
// builds a control name or touches a record.
bool IsStage(int n)
{
    return n >= 0 && n < mouse::kStageCount;
}

} // namespace

// Set-up -------------------------------------------------------------------------------------------------

void CNimbrelMouseDevice::InitPage()
{
    // The mouse lights 15 LEDs whatever its page shows of them.
    if (GetLedCount() < mouse::kLedCount)
        SetLedCount(mouse::kLedCount);
    // The LED count is settled before the base's InitPage runs.
    RegisterNotifier();
    CNimbrelUSBDevice::InitPage();
    // When the primary screen size cannot be read, screenWidth_ and screenHeight_ keep their
    // previous values.
    dui::SIZE screen{};
    if (dui::GetPrimaryScreenSize(screen)) {
        screenWidth_ = screen.cx;
        screenHeight_ = screen.cy;
    }
    BindPanels();
}

void CNimbrelMouseDevice::BindPanels()
{
    // The lighting panel is bound by the base's InitPage.
    keySetPanel_ = FindPageControl(kKeySetPanel);
    // The recoil panel is optional: without the control or its view interface, nothing is set up.
    dui::CControlUI* recoil = FindPageControl(kRecoilPanelName);
    if (auto* view =
            recoil ? static_cast<IRecoilPanelView*>(recoil->GetInterface(IRecoilPanelView::kInterfaceName))
                   : nullptr)
        view->SetUpRecoil(DataFolder(), DefaultDataFolder());
}

void CNimbrelMouseDevice::SetFunctionTab(int tab)
{
    CNimbrelUSBDevice::SetFunctionTab(tab);
    // The LED buttons are re-shown because whether they display the frame depends on the tab.
    ShowFrameOnLedButtons();
}

void CNimbrelMouseDevice::ApplyDpiRanges()
{
    const mouse::DpiScale scale = GetDpiScale();
    // Without a usable scale the controls keep their current ranges.
    if (scale.highestStep <= 0)
        return;
    // Edit boxes take as many characters as the highest DPI has digits, e.g. a highest DPI of
    // 16000 allows 5.
    const int digits = static_cast<int>(std::to_string(scale.HighestDpi()).size());
    for (int n = 0; n < mouse::kStageCount; ++n) {
        if (dui::CProgressUI* slider = AsProgress(FindPageControl(IndexedName(kStageSlider, n)))) {
            slider->SetMinValue(0);
            // Sliders work in steps, not in DPI: they run from 0 to highestStep, and DpiText turns
            // a step back into DPI.
            slider->SetMaxValue(scale.highestStep);
        }
        if (dui::CControlUI* control = FindPageControl(IndexedName(kStageEdit, n)))
            if (auto* edit = static_cast<dui::CEditUI*>(control->GetInterface("Edit")))
                edit->SetMaxChar(static_cast<dui::UINT>(digits));
    }
}

// The page's operations ----------------------------------------------------------------------------------

void CNimbrelMouseDevice::SelectDpiStage(int n)
{
    if (!IsStage(n))
        return;
    {
        // activeStage_ and the profile's active stage change together under profileLock_. The
        // controls are updated after the lock is released.
        std::lock_guard lock(profileLock_);
        activeStage_ = n;
        profile_.SetActiveStage(n);
    }
    // Every other stage's select option is cleared, so only stage n shows selected.
    for (int i = 0; i < mouse::kStageCount; ++i)
        if (dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kStageSelect, i))))
            option->Selected(i == n, false);
}

void CNimbrelMouseDevice::SetDpiStageEnabled(int n, bool on)
{
    if (!IsStage(n))
        return;
    // The stage's layout is enabled or disabled along with its check.
    if (dui::CControlUI* layout = FindPageControl(IndexedName(kStageLayout, n)))
        layout->SetEnabled(on);
    if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, n))))
        check->Selected(on, false);
    // Checks are gathered for every stage the page has, to count how many stay selected.
    std::vector<dui::COptionUI*> checks;
    for (int i = 0; i < mouse::kStageCount; ++i)
        if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, i))))
            checks.push_back(check);
    // Once a stage is switched on, no check is the only selected one, so every check becomes
    // usable again.
    if (on) {
        for (dui::COptionUI* check : checks)
            check->SetEnabled(true);
        return;
    }
    // The last enabled stage cannot be switched off.
    const auto enabled = std::count_if(checks.begin(), checks.end(), [](auto* c) { return c->IsSelected(); });
    // When exactly one check is still selected, it is disabled so it cannot be cleared. For
    // example, with stages 0 and 3 on, switching 3 off leaves 0 as the only one, and its check is
    // locked.
    if (enabled == 1)
        for (dui::COptionUI* check : checks)
            if (check->IsSelected())
                check->SetEnabled(false);
}

// Reads the page, not the profile: an invalid stage or a missing check counts as disabled.
bool CNimbrelMouseDevice::IsDpiStageEnabled(int n)
{
    const dui::COptionUI* check =
        IsStage(n) ? AsOption(FindPageControl(IndexedName(kStageEnable, n))) : nullptr;
    return check && check->IsSelected();
}

void CNimbrelMouseDevice::SetDpiSlider(int n, int step)
{
    if (!IsStage(n))
        return;
    // The active stage gets the active thumb, a disabled enable check and a selected select
    // option; any other stage gets the opposite of each.
    const bool active = n == GetActiveStage();
    if (dui::CControlUI* control = FindPageControl(IndexedName(kStageSlider, n))) {
        if (dui::CProgressUI* slider = AsProgress(control))
            slider->SetValue(step);
        control->SetAttribute("thumbimage", active ? kActiveThumb : kStageThumb);
    }
    // The edit shows DPI, not the step, converted by DpiText.
    if (dui::CControlUI* edit = FindPageControl(IndexedName(kStageEdit, n)))
        edit->SetText(DpiText(step));
    if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, n))))
        check->SetEnabled(!active);
    if (dui::COptionUI* select = AsOption(FindPageControl(IndexedName(kStageSelect, n))))
        select->Selected(active, false);
}

// Returns the slider's step. An invalid stage or a missing slider gives 0, which cannot be told
// apart from step 0.
int CNimbrelMouseDevice::GetDpiSlider(int n)
{
    const dui::CProgressUI* slider =
        IsStage(n) ? AsProgress(FindPageControl(IndexedName(kStageSlider, n))) : nullptr;
    return slider ? slider->GetValue() : 0;
}

// Turns the typed DPI text into a step under the current scale. HandleNotify calls this on
// killfocus, so the typed value still goes through ChangeDpiStep's clamping.
int CNimbrelMouseDevice::GetDpiFromEdit(int n)
{
    const dui::CControlUI* edit = IsStage(n) ? FindPageControl(IndexedName(kStageEdit, n)) : nullptr;
    return edit ? GetDpiScale().StepOfDpiText(edit->GetText()) : 0;
}

// A stage's colour lives in its colour option's background colour; 0 when the option is missing.
uint32_t CNimbrelMouseDevice::GetDpiColour(int n)
{
    const dui::CControlUI* option = IsStage(n) ? FindPageControl(IndexedName(kStageColour, n)) : nullptr;
    return option ? option->GetBkColor() : 0;
}

void CNimbrelMouseDevice::SetDpiColour(int n, uint32_t argb)
{
    if (dui::CControlUI* option = IsStage(n) ? FindPageControl(IndexedName(kStageColour, n)) : nullptr)
        option->SetBkColor(argb);
}

// An out-of-range option falls back to option 0 before the options are set.
void CNimbrelMouseDevice::SelectPollingRate(int n)
{
    if (n < 0 || n >= mouse::kPollingOptions)
        n = 0;
    for (int i = 0; i < mouse::kPollingOptions; ++i)
        if (dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kPollingRate, i))))
            option->Selected(i == n, false);
}

// These getters read the page's current control values; a missing control gives 0 or false.
int CNimbrelMouseDevice::GetPointerSpeed()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kPointerSpeed));
    return slider ? slider->GetValue() : 0;
}

bool CNimbrelMouseDevice::GetPointerPrecision()
{
    const dui::COptionUI* check = AsOption(FindPageControl(kPointerPrecision));
    return check && check->IsSelected();
}

bool CNimbrelMouseDevice::GetScrollByPage()
{
    const dui::COptionUI* check = AsOption(FindPageControl(kScrollByPage));
    return check && check->IsSelected();
}

int CNimbrelMouseDevice::GetScrollSpeed()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kScrollSpeed));
    return slider ? slider->GetValue() : 0;
}

int CNimbrelMouseDevice::GetDoubleClickTime()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kDoubleClick));
    return slider ? slider->GetValue() : 0;
}

// The double-click slider's maximum, or 0 when the slider is missing.
int CNimbrelMouseDevice::GetDoubleClickMaximum()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kDoubleClick));
    return slider ? slider->GetMaxValue() : 0;
}

void CNimbrelMouseDevice::SetScroll(bool byPage, int speed)
{
    if (dui::COptionUI* check = AsOption(FindPageControl(kScrollByPage)))
        check->Selected(byPage, false);
    if (dui::CProgressUI* slider = AsProgress(FindPageControl(kScrollSpeed)))
        slider->SetValue(speed);
    // The controls are set first, then the record under profileLock_. A negative speed is stored
    // as 0, since the field is unsigned 16-bit.
    std::lock_guard lock(profileLock_);
    system_.ScorllPage = byPage ? 1 : 0;
    system_.WheelScorlllinse = static_cast<uint16_t>(std::max(speed, 0));
    profile_.SetSystemStages(system_);
}

// The DPI of a step under the current scale, written as decimal text.
std::string CNimbrelMouseDevice::DpiText(int step) const
{
    return std::to_string(GetDpiScale().DpiOfStep(step));
}

// Refresh ------------------------------------------------------------------------------------------------

void CNimbrelMouseDevice::RefreshPage()
{
    // Each refresh runs after LoadLists. The profile number and status are copied under
    // profileLock_, and the labels are set only after the lock is released.
    LoadLists();
    RefreshKeyMarks();
    ShowFrameOnLedButtons();
    ShowLightRecord();
    RefreshStageControls();
    RefreshSystemControls();
    int profile = 0;
    std::string status;
    {
        std::lock_guard lock(profileLock_);
        profile = currentProfile_;
        status = applyStatus_;
    }
    // Profiles are shown counting from 1: currentProfile_ 0 reads "Onboard profile 1".
    SetPageText(kProfileLabel, Text(kProfileText) + std::to_string(profile + 1));
    SetPageText(kApplyStatus, status);
}

void CNimbrelMouseDevice::RefreshKeyMarks()
{
    // The key list is fetched once for all buttons. Buttons past the list's end have their mark
    // hidden.
    const std::vector<KeyAssignmentEntry> keys = GetKeyList();
    for (int k = 0; k < GetKeyCount(); ++k)
        if (auto* display = DisplayOf(GetKeyButton(k)))
            display->SetKeySetMarkHidden(k >= static_cast<int>(keys.size()) ||
                                         !IsReassigned(keys[static_cast<size_t>(k)]));
}

void CNimbrelMouseDevice::RefreshStageControls()
{
    const std::vector<DpiStageRecord> stages = GetDpiStages();
    // Only stages that both the profile and the page have are filled. For example, with
    // kStageCount 5 and 3 records, stages 0 to 2 are filled and 3 and 4 are switched off.
    const int count = std::min<int>(static_cast<int>(stages.size()), mouse::kStageCount);
    for (int i = 0; i < count; ++i) {
        const DpiStageRecord& stage = stages[static_cast<size_t>(i)];
        // SetDpiStageEnabled may lock checks partway through this loop. The last loop of this
        // method recomputes every check's enabled state from the records.
        SetDpiStageEnabled(i, stage.StageActive != 0);
        SetDpiSlider(i, stage.StageDPIX);
        // The colour is packed as opaque ARGB, with red in bits 16-23, green in 8-15 and blue in
        // 0-7. For example, R 255, G 128, B 0 gives 0xFFFF8000.
        SetDpiColour(i, 0xFF000000u | stage.StageColorR << 16 | stage.StageColorG << 8 | stage.StageColorB);
    }
    // Stages the profile does not have cannot be used.
    for (int i = count; i < mouse::kStageCount; ++i) {
        SetDpiStageEnabled(i, false);
        if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, i))))
            check->SetEnabled(false);
    }
    // Neither the active stage nor the only enabled one can be switched off.
    const auto enabled = std::count_if(stages.begin(), stages.begin() + count,
                                       [](const DpiStageRecord& s) { return s.StageActive != 0; });
    // A check is usable unless its stage is active or it is the single enabled stage. For example,
    // with stages 0 and 2 enabled and 2 active, check 2 is disabled and check 0 stays usable.
    for (int i = 0; i < count; ++i)
        if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, i))))
            check->SetEnabled(i != GetActiveStage() &&
                              !(enabled == 1 && stages[static_cast<size_t>(i)].StageActive != 0));
}

void CNimbrelMouseDevice::RefreshSystemControls()
{
    // The record and correction list are copied under profileLock_, so the controls are filled
    // without holding the lock.
    MouseSystemRecord system;
    std::vector<CorrectEntry> corrections;
    {
        std::lock_guard lock(profileLock_);
        system = system_;
        corrections = profile_.GetCorrectList();
    }
    // SelectPollingRate shows option 0 for an out-of-range ReportStage.
    SelectPollingRate(system.ReportStage);
    if (dui::CProgressUI* slider = AsProgress(FindPageControl(kPointerSpeed)))
        slider->SetValue(system.MouseSpeed);
    if (dui::COptionUI* check = AsOption(FindPageControl(kPointerPrecision)))
        check->Selected(system.PointerPrecision != 0, false);
    if (dui::CProgressUI* slider = AsProgress(FindPageControl(kDoubleClick)))
        slider->SetValue(system.DoubleClickTime);
    if (dui::COptionUI* check = AsOption(FindPageControl(kScrollByPage)))
        check->Selected(system.ScorllPage != 0, false);
    if (dui::CProgressUI* slider = AsProgress(FindPageControl(kScrollSpeed)))
        slider->SetValue(system.WheelScorlllinse);
    // Correction options past the profile's list are hidden; those present show the entry's name
    // and selection.
    for (int n = 0; n < kCorrections; ++n) {
        dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kCorrection, n)));
        if (!option)
            continue;
        const bool present = n < static_cast<int>(corrections.size());
        option->SetVisible(present);
        if (!present)
            continue;
        const CorrectEntry& entry = corrections[static_cast<size_t>(n)];
        option->SetText(entry.CorrectName);
        option->Selected(entry.CorrectSelect != 0, false);
    }
}

void CNimbrelMouseDevice::ShowFrameOnLedButtons()
{
    // A button lights only on the lighting tab, only when it is visible, and only for a non-zero
    // frame entry.
    const bool show = GetFunctionTab() == kLightingTab;
    for (int led = 0; led < GetLedCount(); ++led) {
        dui::CControlUI* button = GetLedButton(led);
        auto* display = DisplayOf(button);
        if (!display)
            continue;
        // Entries come from the atomic frame, which other threads may be writing meanwhile.
        const uint32_t entry = GetLedColour(led);
        // The button's colour is red + blue * 256 + green * 65536.
        const uint32_t colour =
            FrameEntryByte(entry, 0) | (FrameEntryByte(entry, 2) << 8) | (FrameEntryByte(entry, 1) << 16);
        // For example, entry bytes 0, 1 and 2 of 0x10, 0x20 and 0x30 give colour 0x203010. Byte 3
        // is passed along as the second value.
        display->SetLightDisplay(colour, FrameEntryByte(entry, 3), show && button->IsVisible() && entry != 0);
    }
}

// Does nothing when the page has no control of that name.
void CNimbrelMouseDevice::SetPageText(std::string_view control, const std::string& text)
{
    if (dui::CControlUI* label = FindPageControl(control))
        label->SetText(text);
}

// Changes from the page ----------------------------------------------------------------------------------

void CNimbrelMouseDevice::SaveAndSendSettings()
{
    // The profile is committed before the write is posted.
    CommitProfile();
    // One waiting write carries every change made before it runs.
    PostDeviceWork("settings", [this](platform::Event&) { WriteLightingSettings(0, 0, 1); });
}

void CNimbrelMouseDevice::ChangeDpiStep(int n, int step)
{
    {
        std::lock_guard lock(profileLock_);
        // Invalid stages and stages past the profile's records are ignored.
        if (!IsStage(n) || n >= static_cast<int>(stages_.size()))
            return;
        // The scale comes from the device information block, read under the same lock. A negative
        // step becomes 0, and, when the scale is known, a step above highestStep becomes
        // highestStep.
        const mouse::DpiScale scale = mouse::DpiScale::FromInfo(deviceInfo_);
        step = std::max(step, 0);
        if (scale.highestStep > 0)
            step = std::min(step, scale.highestStep);
        DpiStageRecord& stage = stages_[static_cast<size_t>(n)];
        stage.StageDPIX = static_cast<uint16_t>(step);
        // X and Y get the same step, since the page has one slider per stage.
        stage.StageDPIY = static_cast<uint16_t>(step);
        profile_.SetDpiStages(stages_);
    }
    // The slider is set to the clamped step, so the page shows what was stored; then the change is
    // saved and sent.
    SetDpiSlider(n, step);
    SaveAndSendSettings();
}

void CNimbrelMouseDevice::ChangeDpiStageEnabled(int n, bool on)
{
    // allowed stays false for an invalid or refused change, so nothing is saved. The controls are
    // still refreshed, which puts the clicked check back to the stored state.
    bool allowed = false;
    {
        std::lock_guard lock(profileLock_);
        if (IsStage(n) && n < static_cast<int>(stages_.size())) {
            // Enabled stages are counted before the change, e.g. with only stage 1 enabled,
            // switching 1 off is refused.
            const auto enabled = std::count_if(stages_.begin(), stages_.end(),
                                               [](const DpiStageRecord& s) { return s.StageActive != 0; });
            // Neither the active stage nor the last enabled one goes off.
            allowed =
                on || (n != activeStage_ && !(enabled == 1 && stages_[static_cast<size_t>(n)].StageActive));
            if (allowed) {
                stages_[static_cast<size_t>(n)].StageActive = on ? 1 : 0;
                profile_.SetDpiStages(stages_);
            }
        }
    }
    RefreshStageControls();
    if (allowed)
        SaveAndSendSettings();
}

// Only an enabled stage within the records can become active. Otherwise the refresh sets the
// select options back to the stored active stage.
void CNimbrelMouseDevice::ChangeActiveStage(int n)
{
    bool allowed = false;
    {
        std::lock_guard lock(profileLock_);
        allowed =
            IsStage(n) && n < static_cast<int>(stages_.size()) && stages_[static_cast<size_t>(n)].StageActive;
    }
    if (allowed)
        SelectDpiStage(n);
    RefreshStageControls();
    if (allowed)
        SaveAndSendSettings();
}

// Returns false, leaving colour untouched, for a stage without a record.
bool CNimbrelMouseDevice::GetDpiStageColour(int stage, Rgb& colour) const
{
    std::lock_guard lock(profileLock_);
    if (!IsStage(stage) || stage >= static_cast<int>(stages_.size()))
        return false;
    const DpiStageRecord& record = stages_[static_cast<size_t>(stage)];
    colour = {record.StageColorR, record.StageColorG, record.StageColorB};
    return true;
}

void CNimbrelMouseDevice::SetDpiStageColour(int stage, const Rgb& colour)
{
    if (!IsStage(stage))
        return;
    bool grown = false;
    {
        std::lock_guard lock(profileLock_);
        // A colour for a stage past the records grows the list with default records up to that
        // stage, e.g. 2 records and stage 4 give 5.
        if (stage >= static_cast<int>(stages_.size())) {
            stages_.resize(static_cast<size_t>(stage) + 1, DpiStageRecord{});
            grown = true;
        }
        DpiStageRecord& record = stages_[static_cast<size_t>(stage)];
        record.StageColorR = colour[0];
        record.StageColorG = colour[1];
        record.StageColorB = colour[2];
        profile_.SetDpiStages(stages_);
    }
    // A grown list changes which stages can be used, so all stage controls are refreshed;
    // otherwise only this stage's colour option is repainted.
    if (grown)
        RefreshStageControls();
    else
        SetDpiColour(stage, 0xFF000000u | colour[0] << 16 | colour[1] << 8 | colour[2]);
    SaveAndSendSettings();
}

void CNimbrelMouseDevice::ChangeReportRate(int option)
{
    // Out-of-range options are ignored, leaving the stored report rate and the options as they
    // were.
    if (option < 0 || option >= mouse::kPollingOptions)
        return;
    {
        std::lock_guard lock(profileLock_);
        system_.ReportStage = static_cast<uint16_t>(option);
        profile_.SetSystemStages(system_);
    }
    SelectPollingRate(option);
    SaveAndSendSettings();
}

void CNimbrelMouseDevice::ChangeCorrection(int n)
{
    bool changed = false;
    {
        std::lock_guard lock(profileLock_);
        // The profile decides whether n selects a new correction. The options are refreshed either
        // way, so a refused choice is shown back as stored.
        changed = profile_.SelectCorrection(n);
    }
    RefreshSystemControls();
    if (changed)
        SaveAndSendSettings();
}

void CNimbrelMouseDevice::ChangePointerSettings()
{
    // The pointer and wheel settings belong to the desktop: they are kept with the profile only.
    MouseSystemRecord system = GetSystemStages();
    system.MouseSpeed = static_cast<uint16_t>(std::max(GetPointerSpeed(), 0));
    system.PointerPrecision = GetPointerPrecision() ? 1 : 0;
    system.DoubleClickTime = static_cast<uint16_t>(std::max(GetDoubleClickTime(), 0));
    SetSystemStages(system);
    SetScroll(GetScrollByPage(), GetScrollSpeed());
    // Unlike the device settings, this ends with CommitProfile alone: no write to the mouse is
    // posted.
    CommitProfile();
}

// Notifications ------------------------------------------------------------------------------------------

void CNimbrelMouseDevice::HandleNotify(dui::TNotifyUI& msg)
{
    // The recoil panel sees each notification first; if it handles one, nothing else runs.
    dui::CControlUI* recoil = FindPageControl(kRecoilPanelName);
    if (auto* view =
            recoil ? static_cast<IRecoilPanelView*>(recoil->GetInterface(IRecoilPanelView::kInterfaceName))
                   : nullptr;
        view && view->HandleRecoilNotify(msg))
        return;
    const std::string name = msg.pSender->GetName();
    // The callback looks the panel up again when it runs, and shows success only for result 1.
    if (msg.sType == "click" && SamePrefix(name, kRecoilSave)) {
        RequestRecoilTables([this](int result) {
            dui::CControlUI* panel = FindPageControl(kRecoilPanelName);
            if (auto* v = panel ? static_cast<IRecoilPanelView*>(
                                      panel->GetInterface(IRecoilPanelView::kInterfaceName))
                                : nullptr)
                v->ShowSendResult(result == 1);
        });
        return;
    }
    // Names such as "DPI_slider_3" split into prefix and number; the split is used only when it
    // holds a value.
    const auto indexed = SplitIndexedName(name);
    const bool selected = msg.pSender->IsSelected();
    // Stage sliders save on every move. The pointer, scroll and double-click sliders save only on
    // valuechanged.
    if (msg.sType == "valuechanged" || msg.sType == "movevaluechanged") {
        if (indexed && SamePrefix(indexed->prefix, kStageSlider)) {
            if (const dui::CProgressUI* slider = AsProgress(msg.pSender))
                ChangeDpiStep(indexed->number, slider->GetValue());
        } else if (msg.sType == "valuechanged" &&
                   (SamePrefix(name, kPointerSpeed) || SamePrefix(name, kScrollSpeed) ||
                    SamePrefix(name, kDoubleClick))) {
            ChangePointerSettings();
        }
        return;
    }
    // A typed DPI is taken when the edit loses focus, not on each keystroke.
    if (msg.sType == "killfocus") {
        if (indexed && SamePrefix(indexed->prefix, kStageEdit))
            ChangeDpiStep(indexed->number, GetDpiFromEdit(indexed->number));
        return;
    }
    if (msg.sType != "selectchanged")
        return;
    if (SamePrefix(name, kPointerPrecision) || SamePrefix(name, kScrollByPage)) {
        ChangePointerSettings();
    } else if (indexed && SamePrefix(indexed->prefix, kStageEnable)) {
        ChangeDpiStageEnabled(indexed->number, selected);
    } else if (indexed && selected) {
        // Option groups report the newly chosen option selected; the one given up is ignored.
        if (SamePrefix(indexed->prefix, kStageSelect))
            ChangeActiveStage(indexed->number);
        else if (SamePrefix(indexed->prefix, kPollingRate))
            ChangeReportRate(indexed->number);
        else if (SamePrefix(indexed->prefix, kCorrection))
            ChangeCorrection(indexed->number);
    }
}

// A taken profile clears the status, and a refused one stores the not-taken text under
// profileLock_. The page is then refreshed to show it.
void CNimbrelMouseDevice::ShowApplyOutcome(const ProfileApplyOutcome& outcome)
{
    platform::DebugOutput(outcome.deviceTook ? "mouse profile applied" : "mouse profile not taken");
    {
        std::lock_guard lock(profileLock_);
        applyStatus_ = outcome.deviceTook ? std::string() : Text(kNotTakenText);
    }
    RefreshPage();
}
