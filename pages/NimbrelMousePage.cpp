// The mouse's page: the five DPI stages, the report rate, pointer and wheel settings, the sensor
// correction, the buttons of the mouse picture with their LEDs, the panels, and what the last apply
// came to. UI thread only.

#include "pages/NimbrelMousePage.h"

#include "devices/DevicePageViews.h"
#include "devices/IndexedControlName.h"
#include "dui/Edit.h"
#include "dui/Option.h"
#include "dui/Progress.h"
#include "dui/WindowMessages.h"
#include "panels/ShootControlUI.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// Per-stage controls are named prefix plus stage index, 0 to mouse::kStageCount - 1, built by
// IndexedName.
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
constexpr std::string_view kRecoilSave = "shootdate_save_btn";
// Thumb image of the active stage's slider; every other stage gets kStageThumb.
constexpr std::string_view kActiveThumb = "Control/SliderBar1_Thumb.png";
constexpr std::string_view kStageThumb = "Control/SliderBar2_Thumb.png";
constexpr int kLightingTab = 1;
// At most three correction options are shown; entries past the third are not shown.
constexpr int kCorrections = 3;

// Language keys of the page.
using PageText = CDevicePageUI::PageText;
constexpr PageText kProfileText{"ms_device_profile_text", "Onboard profile "};
constexpr PageText kNotTakenText{"ms_apply_not_taken", "The mouse did not take this profile. It is written "
                                                       "again when the mouse is attached."};

// For example, DPI_slider_ with 2 gives DPI_slider_2.
std::string IndexedName(std::string_view prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

dui::COptionUI* AsOption(dui::CControlUI* control)
{
    return control ? static_cast<dui::COptionUI*>(control->GetInterface("Option")) : nullptr;
}

// Null for a missing control or one without the Progress interface, so callers skip absent
// sliders.
dui::CProgressUI* AsProgress(dui::CControlUI* control)
{
    return control ? static_cast<dui::CProgressUI*>(control->GetInterface("Progress")) : nullptr;
}

IKeyButtonDisplay* DisplayOf(dui::CControlUI* button)
{
    return button ? static_cast<IKeyButtonDisplay*>(button->GetInterface(IKeyButtonDisplay::kInterfaceName))
                  : nullptr;
}

// Reassigned when the type or either parameter differs from its default.
bool IsReassigned(const KeyAssignmentEntry& key)
{
    return key.Type != key.DefaultType || key.Param1 != key.DefaultParam1 || key.Param2 != key.DefaultParam2;
}

// Guards every per-stage method: for an index outside 0 to kStageCount - 1 the setters do nothing
// and the getters return 0 or false.
bool IsStage(int n)
{
    return n >= 0 && n < mouse::kStageCount;
}

} // namespace

// Set-up -------------------------------------------------------------------------------------------------

CNimbrelMousePageUI::CNimbrelMousePageUI() : CDevicePageUI(std::make_unique<CNimbrelMouseDevice>()) {}

void CNimbrelMousePageUI::InitPage()
{
    CNimbrelMouseDevice& mouse = Mouse();
    // The mouse lights 15 LEDs whatever its page shows of them.
    if (mouse.GetLedCount() < mouse::kLedCount)
        mouse.SetLedCount(mouse::kLedCount);
    // A count already at or above kLedCount is kept. Registration happens before the base InitPage
    // binds the page.
    RegisterNotifier();
    CDevicePageUI::InitPage();
    dui::SIZE screen{};
    // The mouse gets the screen size only when the primary screen's size could be read.
    if (dui::GetPrimaryScreenSize(screen))
        mouse.SetScreenSize(screen.cx, screen.cy);
    // The recoil panel is optional; when present, its set-up gets both the device's data folder
    // and the default one.
    if (CShootControlUI* recoil = RecoilPanel())
        recoil->SetUpRecoil(mouse.DataFolder(), mouse.DefaultDataFolder());
}

CShootControlUI* CNimbrelMousePageUI::RecoilPanel()
{
    // Null when the page has no control of that name or the control lacks the CShootControlUI
    // interface.
    dui::CControlUI* panel = FindPageControl(kRecoilPanelName);
    return panel ? static_cast<CShootControlUI*>(panel->GetInterface(CShootControlUI::kClassName)) : nullptr;
}

void CNimbrelMousePageUI::SetFunctionTab(int tab)
{
    CDevicePageUI::SetFunctionTab(tab);
    // Repaints the LEDs, which are lit only on the lighting tab.
    ShowFrameOnLedButtons();
}

void CNimbrelMousePageUI::ApplyDpiRanges()
{
    const mouse::DpiScale scale = Mouse().GetDpiScale();
    // A scale without steps leaves the slider and edit limits as they were.
    if (scale.highestStep <= 0)
        return;
    // The edit width follows the top DPI; for example, a HighestDpi of 16000 limits each edit to 5
    // characters.
    const int digits = static_cast<int>(std::to_string(scale.HighestDpi()).size());
    for (int n = 0; n < mouse::kStageCount; ++n) {
        if (dui::CProgressUI* slider = AsProgress(FindPageControl(IndexedName(kStageSlider, n)))) {
            slider->SetMinValue(0);
            // Slider values are steps from 0 to highestStep, turned into DPI by DpiText.
            slider->SetMaxValue(scale.highestStep);
        }
        if (dui::CControlUI* control = FindPageControl(IndexedName(kStageEdit, n)))
            if (auto* edit = static_cast<dui::CEditUI*>(control->GetInterface("Edit")))
                edit->SetMaxChar(static_cast<dui::UINT>(digits));
    }
}

// The page's operations ----------------------------------------------------------------------------------

void CNimbrelMousePageUI::SelectDpiStage(int n)
{
    if (!IsStage(n))
        return;
    // The controller learns the stage first. The options are then set without notifications, so
    // only the chosen one is selected.
    Mouse().SetActiveStage(n);
    for (int i = 0; i < mouse::kStageCount; ++i)
        if (dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kStageSelect, i))))
            option->Selected(i == n, false);
}

void CNimbrelMousePageUI::SetDpiStageEnabled(int n, bool on)
{
    if (!IsStage(n))
        return;
    if (dui::CControlUI* layout = FindPageControl(IndexedName(kStageLayout, n)))
        layout->SetEnabled(on);
    if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, n))))
        check->Selected(on, false);
    // Collects every present enable check, either to free them all or to lock the last selected
    // one.
    std::vector<dui::COptionUI*> checks;
    for (int i = 0; i < mouse::kStageCount; ++i)
        if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, i))))
            checks.push_back(check);
    // Switching a stage on makes every check clickable again.
    if (on) {
        for (dui::COptionUI* check : checks)
            check->SetEnabled(true);
        return;
    }
    // The last enabled stage cannot be switched off.
    const auto enabled = std::count_if(checks.begin(), checks.end(), [](auto* c) { return c->IsSelected(); });
    // For example, with stages 0 and 2 checked and 2 switched off, only 0 stays selected, so its
    // check is disabled.
    if (enabled == 1)
        for (dui::COptionUI* check : checks)
            if (check->IsSelected())
                check->SetEnabled(false);
}

bool CNimbrelMousePageUI::IsDpiStageEnabled(int n)
{
    const dui::COptionUI* check =
        IsStage(n) ? AsOption(FindPageControl(IndexedName(kStageEnable, n))) : nullptr;
    return check && check->IsSelected();
}

void CNimbrelMousePageUI::SetDpiSlider(int n, int step)
{
    if (!IsStage(n))
        return;
    // The active stage's slider gets its own thumb, its enable check is disabled and its select
    // option is selected; every other stage's select option is cleared.
    const bool active = n == Mouse().GetActiveStage();
    if (dui::CControlUI* control = FindPageControl(IndexedName(kStageSlider, n))) {
        if (dui::CProgressUI* slider = AsProgress(control))
            slider->SetValue(step);
        control->SetAttribute("thumbimage", active ? kActiveThumb : kStageThumb);
    }
    // The edit shows the DPI of the step, not the step itself.
    if (dui::CControlUI* edit = FindPageControl(IndexedName(kStageEdit, n)))
        edit->SetText(DpiText(step));
    if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, n))))
        check->SetEnabled(!active);
    if (dui::COptionUI* select = AsOption(FindPageControl(IndexedName(kStageSelect, n))))
        select->Selected(active, false);
}

int CNimbrelMousePageUI::GetDpiSlider(int n)
{
    const dui::CProgressUI* slider =
        IsStage(n) ? AsProgress(FindPageControl(IndexedName(kStageSlider, n))) : nullptr;
    return slider ? slider->GetValue() : 0;
}

int CNimbrelMousePageUI::GetDpiFromEdit(int n)
{
    const dui::CControlUI* edit = IsStage(n) ? FindPageControl(IndexedName(kStageEdit, n)) : nullptr;
    // The typed DPI text is turned into a step by the scale; a missing edit gives step 0.
    return edit ? Mouse().GetDpiScale().StepOfDpiText(edit->GetText()) : 0;
}

uint32_t CNimbrelMousePageUI::GetDpiColour(int n)
{
    const dui::CControlUI* option = IsStage(n) ? FindPageControl(IndexedName(kStageColour, n)) : nullptr;
    // A stage's colour is its option's background colour; a missing option reads as 0.
    return option ? option->GetBkColor() : 0;
}

void CNimbrelMousePageUI::SetDpiColour(int n, uint32_t argb)
{
    if (dui::CControlUI* option = IsStage(n) ? FindPageControl(IndexedName(kStageColour, n)) : nullptr)
        option->SetBkColor(argb);
}

void CNimbrelMousePageUI::SelectPollingRate(int n)
{
    // An out-of-range rate, such as -1 or kPollingOptions, selects option 0.
    if (n < 0 || n >= mouse::kPollingOptions)
        n = 0;
    for (int i = 0; i < mouse::kPollingOptions; ++i)
        if (dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kPollingRate, i))))
            option->Selected(i == n, false);
}

int CNimbrelMousePageUI::GetPointerSpeed()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kPointerSpeed));
    return slider ? slider->GetValue() : 0;
}

bool CNimbrelMousePageUI::GetPointerPrecision()
{
    const dui::COptionUI* check = AsOption(FindPageControl(kPointerPrecision));
    return check && check->IsSelected();
}

bool CNimbrelMousePageUI::GetScrollByPage()
{
    const dui::COptionUI* check = AsOption(FindPageControl(kScrollByPage));
    return check && check->IsSelected();
}

int CNimbrelMousePageUI::GetScrollSpeed()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kScrollSpeed));
    return slider ? slider->GetValue() : 0;
}

int CNimbrelMousePageUI::GetDoubleClickTime()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kDoubleClick));
    return slider ? slider->GetValue() : 0;
}

int CNimbrelMousePageUI::GetDoubleClickMaximum()
{
    const dui::CProgressUI* slider = AsProgress(FindPageControl(kDoubleClick));
    return slider ? slider->GetMaxValue() : 0;
}

// Sets both scroll controls without notifications and writes the same values into the system
// record through SetSystemStages, not through the ChangePointerSettings path that user changes
// take. A negative speed is stored as 0.
void CNimbrelMousePageUI::SetScroll(bool byPage, int speed)
{
    if (dui::COptionUI* check = AsOption(FindPageControl(kScrollByPage)))
        check->Selected(byPage, false);
    if (dui::CProgressUI* slider = AsProgress(FindPageControl(kScrollSpeed)))
        slider->SetValue(speed);
    MouseSystemRecord system = Mouse().GetSystemStages();
    system.ScorllPage = byPage ? 1 : 0;
    system.WheelScorlllinse = static_cast<uint16_t>(std::max(speed, 0));
    Mouse().SetSystemStages(system);
}

std::string CNimbrelMousePageUI::DpiText(int step) const
{
    // Gives the decimal DPI that the current scale assigns to the step.
    return std::to_string(Mouse().GetDpiScale().DpiOfStep(step));
}

// Refresh ------------------------------------------------------------------------------------------------

void CNimbrelMousePageUI::RefreshPage()
{
    // Reloads the lists first, and sets the slider ranges before the stage values are written.
    Mouse().LoadLists();
    ApplyDpiRanges();
    RefreshKeyMarks();
    ShowFrameOnLedButtons();
    ShowLightRecord();
    RefreshStageControls();
    RefreshSystemControls();
    // Profile index 0 shows as Onboard profile 1; an empty applyStatus_ blanks the status label.
    SetPageText(kProfileLabel, Text(kProfileText) + std::to_string(Mouse().GetCurrentDeviceProfile() + 1));
    SetPageText(kApplyStatus, applyStatus_);
}

void CNimbrelMousePageUI::RefreshKeyMarks()
{
    const std::vector<KeyAssignmentEntry> keys = Mouse().GetKeyList();
    // Loops up to GetKeyCount; keys beyond the end of the list keep their mark hidden.
    for (int k = 0; k < Mouse().GetKeyCount(); ++k)
        if (auto* display = DisplayOf(GetKeyButton(k)))
            display->SetKeySetMarkHidden(k >= static_cast<int>(keys.size()) ||
                                         !IsReassigned(keys[static_cast<size_t>(k)]));
}

void CNimbrelMousePageUI::RefreshStageControls()
{
    const std::vector<DpiStageRecord> stages = Mouse().GetDpiStages();
    // Only the first kStageCount stage records are used; when there are fewer, the loop below
    // handles the remaining stages.
    const int count = std::min<int>(static_cast<int>(stages.size()), mouse::kStageCount);
    for (int i = 0; i < count; ++i) {
        const DpiStageRecord& stage = stages[static_cast<size_t>(i)];
        // These calls set each stage's check enablement only in part; the last loop of this method
        // decides it.
        SetDpiStageEnabled(i, stage.StageActive != 0);
        SetDpiSlider(i, stage.StageDPIX);
        // Stage colours are opaque ARGB: R 0x12, G 0x34 and B 0x56 give 0xFF123456.
        SetDpiColour(i, 0xFF000000u | stage.StageColorR << 16 | stage.StageColorG << 8 | stage.StageColorB);
    }
    // Stages the profile does not have cannot be used.
    for (int i = count; i < mouse::kStageCount; ++i) {
        // Stages beyond the profile's records are shown as off, and their checks are disabled so
        // they cannot be switched on.
        SetDpiStageEnabled(i, false);
        if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, i))))
            check->SetEnabled(false);
    }
    // Neither the active stage nor the only enabled one can be switched off.
    const auto enabled = std::count_if(stages.begin(), stages.begin() + count,
                                       [](const DpiStageRecord& s) { return s.StageActive != 0; });
    // The enabled count covers only the profile's stages. For example, with active stage 1 and
    // stages 0 and 1 enabled, check 1 is disabled and check 0 stays enabled; with only stage 1
    // enabled, both rules disable check 1.
    for (int i = 0; i < count; ++i)
        if (dui::COptionUI* check = AsOption(FindPageControl(IndexedName(kStageEnable, i))))
            check->SetEnabled(i != Mouse().GetActiveStage() &&
                              !(enabled == 1 && stages[static_cast<size_t>(i)].StageActive != 0));
}

void CNimbrelMousePageUI::RefreshSystemControls()
{
    const MouseSystemRecord system = Mouse().GetSystemStages();
    const std::vector<CorrectEntry> corrections = Mouse().GetCorrections();
    // An out-of-range ReportStage selects option 0.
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
    for (int n = 0; n < kCorrections; ++n) {
        dui::COptionUI* option = AsOption(FindPageControl(IndexedName(kCorrection, n)));
        if (!option)
            continue;
        // Options past the end of the list are hidden; present ones take their name and selection
        // from the entry.
        const bool present = n < static_cast<int>(corrections.size());
        option->SetVisible(present);
        if (!present)
            continue;
        const CorrectEntry& entry = corrections[static_cast<size_t>(n)];
        option->SetText(entry.CorrectName);
        option->Selected(entry.CorrectSelect != 0, false);
    }
}

void CNimbrelMousePageUI::ShowFrameOnLedButtons()
{
    const bool show = GetFunctionTab() == kLightingTab;
    // Every LED button is repainted on each call, with no record of what it showed before.
    for (int led = 0; led < Mouse().GetLedCount(); ++led) {
        dui::CControlUI* button = GetLedButton(led);
        auto* display = DisplayOf(button);
        if (!display)
            continue;
        // For example, bytes 0x10, 0x20 and 0x30 at positions 0, 1 and 2 end up as colour
        // 0x203010.
        const uint32_t entry = Mouse().GetLedColour(led);
        // The button's colour is red + blue * 256 + green * 65536.
        const uint32_t colour =
            FrameEntryByte(entry, 0) | (FrameEntryByte(entry, 2) << 8) | (FrameEntryByte(entry, 1) << 16);
        // Lit only on the lighting tab, and only for a visible button whose entry is non-zero.
        display->SetLightDisplay(colour, FrameEntryByte(entry, 3), show && button->IsVisible() && entry != 0);
    }
}

void CNimbrelMousePageUI::SetPageText(std::string_view control, const std::string& text)
{
    if (dui::CControlUI* label = FindPageControl(control))
        label->SetText(text);
}

// Changes from the page ----------------------------------------------------------------------------------

void CNimbrelMousePageUI::ChangePointerSettings()
{
    // Reads all five pointer and wheel controls into a copy of the held record, storing negative
    // values as 0, and hands the whole record to the controller.
    MouseSystemRecord system = Mouse().GetSystemStages();
    system.MouseSpeed = static_cast<uint16_t>(std::max(GetPointerSpeed(), 0));
    system.PointerPrecision = GetPointerPrecision() ? 1 : 0;
    system.DoubleClickTime = static_cast<uint16_t>(std::max(GetDoubleClickTime(), 0));
    system.ScorllPage = GetScrollByPage() ? 1 : 0;
    system.WheelScorlllinse = static_cast<uint16_t>(std::max(GetScrollSpeed(), 0));
    Mouse().ChangePointerSettings(system);
}

// Notifications ------------------------------------------------------------------------------------------

void CNimbrelMousePageUI::HandleNotify(dui::TNotifyUI& msg)
{
    // The recoil panel sees each notification first; a notification it handles goes no further.
    if (CShootControlUI* recoil = RecoilPanel(); recoil && recoil->HandleRecoilNotify(msg))
        return;
    CNimbrelMouseDevice& mouse = Mouse();
    const std::string name = msg.pSender->GetName();
    if (msg.sType == "click" && SamePrefix(name, kRecoilSave)) {
        // The answer comes on the UI thread while the controller lives, and the page outlives it.
        mouse.RequestRecoilTables([this](int result) {
            if (CShootControlUI* panel = RecoilPanel())
                panel->ShowSendResult(result == 1);
        });
        return;
    }
    const auto indexed = SplitIndexedName(name);
    const bool selected = msg.pSender->IsSelected();
    // Stage sliders also react while being dragged (movevaluechanged); the pointer, scroll and
    // double-click sliders react only to valuechanged.
    if (msg.sType == "valuechanged" || msg.sType == "movevaluechanged") {
        if (indexed && SamePrefix(indexed->prefix, kStageSlider)) {
            // A negative step means the controller refused the change, and the slider and edit are
            // left as they are.
            if (const dui::CProgressUI* slider = AsProgress(msg.pSender))
                if (const int step = mouse.ChangeDpiStep(indexed->number, slider->GetValue()); step >= 0)
                    SetDpiSlider(indexed->number, step);
        } else if (msg.sType == "valuechanged" &&
                   (SamePrefix(name, kPointerSpeed) || SamePrefix(name, kScrollSpeed) ||
                    SamePrefix(name, kDoubleClick))) {
            ChangePointerSettings();
        }
        return;
    }
    if (msg.sType == "killfocus") {
        // Leaving a stage edit converts the typed DPI into a step; an accepted step rewrites the
        // slider, and the edit then shows the DPI of that step.
        if (indexed && SamePrefix(indexed->prefix, kStageEdit))
            if (const int step = mouse.ChangeDpiStep(indexed->number, GetDpiFromEdit(indexed->number));
                step >= 0)
                SetDpiSlider(indexed->number, step);
        return;
    }
    if (msg.sType != "selectchanged")
        return;
    if (SamePrefix(name, kPointerPrecision) || SamePrefix(name, kScrollByPage)) {
        ChangePointerSettings();
    } else if (indexed && SamePrefix(indexed->prefix, kStageEnable)) {
        // Whether or not the controller takes the change, the whole stage block is redrawn, which
        // re-derives which checks may be toggled.
        mouse.ChangeDpiStageEnabled(indexed->number, selected);
        RefreshStageControls();
    } else if (indexed && selected) {
        // Option groups report the newly chosen option selected; the one given up is ignored.
        if (SamePrefix(indexed->prefix, kStageSelect)) {
            // The stage block is redrawn whether or not the change was taken.
            if (mouse.ChangeActiveStage(indexed->number))
                SelectDpiStage(indexed->number);
            RefreshStageControls();
        } else if (SamePrefix(indexed->prefix, kPollingRate)) {
            // The options are set again only when the controller takes the rate.
            if (mouse.ChangeReportRate(indexed->number))
                SelectPollingRate(indexed->number);
        } else if (SamePrefix(indexed->prefix, kCorrection)) {
            // The correction options are redrawn from the controller after each pick.
            mouse.ChangeCorrection(indexed->number);
            RefreshSystemControls();
        }
    }
}

void CNimbrelMousePageUI::ShowApplyOutcome(const ProfileApplyOutcome& outcome)
{
    platform::DebugOutput(outcome.deviceTook ? "mouse profile applied" : "mouse profile not taken");
    // A taken apply clears the status; a refused one keeps kNotTakenText, which the following
    // RefreshPage shows.
    applyStatus_ = outcome.deviceTook ? std::string() : Text(kNotTakenText);
    RefreshPage();
}
