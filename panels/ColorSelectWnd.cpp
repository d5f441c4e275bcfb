/*
 * A modal colour picker. Choose creates it over an owner, sets its scale, colour and colour-cycle
 * availability, and waits in ShowModal until OK or Later closes it. InitWindow loads the
 * remembered colours and paints the preset and collected swatches. After that, each colour from a
 * swatch, the palette or the three RGB edits goes into colour_, the display button, the palette
 * and the edits. A selected collected slot follows each colour taken, and choosing a preset or a
 * filled slot saves the file at once. A test presenter can stand in for the whole window.
 */
#include "panels/ColorSelectWnd.h"

#include "devices/IndexedControlName.h"
#include "dui/ColorPalette.h"
#include "dui/Option.h"
#include "dui/WindowMessages.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

constexpr int kAllowedScales[] = {48, 72, 96, 120, 144, 168, 192};
constexpr std::string_view kPalette = "Pallet";
constexpr std::string_view kDisplay = "color_show_btn";
constexpr std::string_view kEdits[3] = {"color_edit_r", "color_edit_g", "color_edit_b"};
constexpr std::string_view kPresetPrefix = "color_option_";
constexpr std::string_view kCollectedPrefix = "collect_color_option_";
constexpr std::string_view kSevenColour = "7color";
constexpr std::string_view kSevenColourLayout = "7color_layout";
constexpr const char* kFilled = "1";
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kEmptySlotColour = 0xFF1D2128;

// Function-local static, so the hook exists on first use and stays set until replaced.
CColorSelectWnd::Presenter& TestPresenter()
{
    static CColorSelectWnd::Presenter presenter;
    return presenter;
}

// The "#AARRGGBB" form given to the option's selectedbkcolor attribute.
std::string ColourArgument(uint32_t argb)
{
    return "#" + ColourText(argb);
}

} // namespace

CColorSelectWnd::CColorSelectWnd(std::string userFolder, std::string defaultFolder)
    : userFolder_(std::move(userFolder)), defaultFolder_(std::move(defaultFolder))
{
}

void CColorSelectWnd::SetPresenter(Presenter presenter)
{
    TestPresenter() = std::move(presenter);
}

std::optional<uint32_t> CColorSelectWnd::Choose(dui::HWND owner, int scale, uint32_t initial,
                                                bool sevenColourAvailable, const std::string& userFolder,
                                                const std::string& defaultFolder)
{
    // With a presenter set, it answers instead and no window is made.
    if (TestPresenter())
        return TestPresenter()(initial, sevenColourAvailable);
    auto* picker = new CColorSelectWnd(userFolder, defaultFolder);
    // A window that fails to create or load its skin is deleted here, and Choose gives nullopt.
    if (!picker->CreateOver(owner)) {
        delete picker;
        return std::nullopt;
    }
    picker->SetAutoDelete(true);
    picker->SetScale(scale);
    // The skin is loaded by this point, so these calls find their controls.
    picker->SetColour(initial);
    picker->SetSevenColourAvailable(sevenColourAvailable);
    picker->CenterWindow();
    // The answer is read before the window goes: OnFinalMessage deletes it.
    std::optional<uint32_t> chosen;
    // chosen stays empty unless OK is pressed while a palette exists; Later or any other close
    // leaves nullopt.
    picker->chosenOut_ = &chosen;
    picker->ShowModal();
    return chosen;
}

bool CColorSelectWnd::CreateOver(dui::HWND owner)
{
    // Creation counts as failed when the window exists but its skin did not load.
    return Create(owner, kTitle, dui::WS_POPUP, dui::WS_EX_TOOLWINDOW, 0, 0, kWidth, kHeight) != nullptr &&
           IsSkinLoaded();
}

void CColorSelectWnd::OnFinalMessage(dui::HWND hWnd)
{
    WindowImplBase::OnFinalMessage(hWnd);
    // Only windows with auto-delete on free themselves; Choose turns it on only after a successful
    // creation.
    if (autoDelete_)
        delete this;
}

dui::CControlUI* CColorSelectWnd::Find(std::string_view name)
{
    return m_pm.FindControl(name);
}

dui::COptionUI* CColorSelectWnd::OptionAt(std::string_view prefix, int index)
{
    // Names are the prefix followed by the decimal index, as in "color_option_3".
    dui::CControlUI* control = Find(std::string(prefix) + std::to_string(index));
    return control ? static_cast<dui::COptionUI*>(control->GetInterface("Option")) : nullptr;
}

dui::CColorPaletteUI* CColorSelectWnd::Palette()
{
    dui::CControlUI* control = Find(kPalette);
    return control ? static_cast<dui::CColorPaletteUI*>(control->GetInterface("ColorPalette")) : nullptr;
}

void CColorSelectWnd::SetScale(int dpi)
{
    // Scales outside the listed DPI values are reported and replaced by 96.
    if (std::find(std::begin(kAllowedScales), std::end(kAllowedScales), dpi) == std::end(kAllowedScales)) {
        platform::DebugOutput("SET_WND DPI SET ERROR");
        dpi = 96;
    }
    m_pm.SetDPI(dpi);
}

// Opening ----------------------------------------------------------------------------------------------

void CColorSelectWnd::PaintSwatch(dui::COptionUI& option, uint32_t argb, bool filled)
{
    // Filled swatches have no border and unfilled ones a 1-pixel border; the selected background
    // is the same colour, so selecting a swatch keeps its fill.
    option.SetBkColor(argb);
    option.SetAttribute("selectedbkcolor", ColourArgument(argb));
    option.SetBorderSize(filled ? 0 : 1);
}

void CColorSelectWnd::InitWindow()
{
    // The file is read at every opening, so the swatches show what earlier pickers saved.
    options_ = LoadColorOptionInfo(userFolder_, defaultFolder_);
    for (int i = 0; i < ColorOptionInfo::kSlots; ++i) {
        const auto slot = static_cast<size_t>(i);
        if (dui::COptionUI* preset = OptionAt(kPresetPrefix, i)) {
            PaintSwatch(*preset, options_.presets[slot], true);
            // Preset swatches carry empty user data; only collected slots use it, as their fill
            // mark.
            preset->SetUserData("");
        }
        if (dui::COptionUI* collected = OptionAt(kCollectedPrefix, i)) {
            collected->SetUserData(options_.filled[slot] ? kFilled : "");
            // An empty slot shows the fixed empty colour with a border.
            PaintSwatch(*collected, options_.filled[slot] ? options_.collected[slot] : kEmptySlotColour,
                        options_.filled[slot]);
        }
    }
    // Restores the last chosen preset and slot; indices read from the file are already within
    // 0-19.
    if (dui::COptionUI* preset = OptionAt(kPresetPrefix, options_.presetSelected))
        preset->Selected(true, false);
    if (dui::COptionUI* collected = OptionAt(kCollectedPrefix, options_.collectedSelected))
        collected->Selected(true, false);
    SetColour(colour_);
    SetSevenColourAvailable(sevenAvailable_);
}

// Showing ----------------------------------------------------------------------------------------------

void CColorSelectWnd::ShowDisplay(uint32_t argb)
{
    if (dui::CControlUI* display = Find(kDisplay)) {
        // With the colour cycle on, the display shows the cycle image over its colour; with it
        // off, only the colour.
        display->SetBkImage(sevenColour_ ? kSevenColourImage : "");
        display->SetBkColor(argb);
    }
}

void CColorSelectWnd::ShowEdits(uint32_t argb)
{
    // Edit 0 gets bits 16-23, edit 1 bits 8-15 and edit 2 bits 0-7: 0xFF336699 shows 51, 102 and
    // 153.
    for (int c = 0; c < 3; ++c)
        if (dui::CControlUI* edit = Find(kEdits[c]))
            edit->SetText(std::to_string((argb >> (16 - 8 * c)) & 0xFF));
}

void CColorSelectWnd::SetColour(uint32_t argb)
{
    // Alpha is always forced to opaque: 0x00123456 becomes 0xFF123456.
    colour_ = kOpaque | (argb & 0xFFFFFF);
    if (dui::CControlUI* display = Find(kDisplay)) {
        // Unlike ShowDisplay, this clears the cycle image even while the cycle is on, and it
        // leaves the collected slot alone.
        display->SetBkImage("");
        display->SetBkColor(colour_);
    }
    if (dui::CColorPaletteUI* palette = Palette())
        palette->SetSelectColor(colour_);
    ShowEdits(colour_);
}

void CColorSelectWnd::SetSevenColourAvailable(bool available)
{
    sevenAvailable_ = available;
    if (dui::CControlUI* check = Find(kSevenColour)) {
        check->SetEnabled(available);
        // Turning availability off also unchecks the cycle option.
        if (!available)
            if (auto* option = static_cast<dui::COptionUI*>(check->GetInterface("Option")))
                option->Selected(false, false);
    }
    if (dui::CControlUI* layout = Find(kSevenColourLayout))
        layout->SetVisible(available);
    // The display needs redrawing only when a running cycle is stopped.
    if (!available && sevenColour_) {
        sevenColour_ = false;
        ShowDisplay(colour_);
    }
}

uint32_t CColorSelectWnd::ChosenColour()
{
    // The answer is the display's colour, not colour_; with no display it is 0.
    const dui::CControlUI* display = Find(kDisplay);
    return display ? display->GetBkColor() : 0;
}

// Changes ----------------------------------------------------------------------------------------------

void CColorSelectWnd::FollowCollected(uint32_t argb)
{
    const int index = options_.collectedSelected;
    dui::COptionUI* slot = OptionAt(kCollectedPrefix, index);
    // Only a selected collected slot follows the colour; otherwise nothing changes and nothing is
    // saved.
    if (!slot || !slot->IsSelected())
        return;
    PaintSwatch(*slot, argb, true);
    slot->SetUserData(kFilled);
    // The slot is marked filled both in the control's user data and in options_, so it also reads
    // as filled on the next load.
    options_.collected[static_cast<size_t>(index)] = argb;
    options_.filled[static_cast<size_t>(index)] = true;
    Save();
}

void CColorSelectWnd::TakeColour(uint32_t argb, bool palette, bool edits)
{
    // The palette and edits flags say which controls still need the new colour, so the control the
    // colour came from is not rewritten.
    colour_ = kOpaque | (argb & 0xFFFFFF);
    // A colour chosen ends the colour cycle.
    sevenColour_ = false;
    if (dui::CControlUI* check = Find(kSevenColour))
        if (auto* option = static_cast<dui::COptionUI*>(check->GetInterface("Option")))
            option->Selected(false, false);
    ShowDisplay(colour_);
    if (palette)
        if (dui::CColorPaletteUI* p = Palette())
            p->SetSelectColor(colour_);
    if (edits)
        ShowEdits(colour_);
    // Each colour taken also goes into the selected collected slot, which saves the file.
    FollowCollected(colour_);
}

void CColorSelectWnd::OnPresetChosen(int index)
{
    dui::COptionUI* preset = OptionAt(kPresetPrefix, index);
    if (!preset)
        return;
    // The preset index is saved before the colour is taken; TakeColour saves again if a collected
    // slot is selected.
    options_.presetSelected = index;
    Save();
    // The colour comes from the swatch's background, not from options_.
    TakeColour(preset->GetBkColor(), true, true);
}

void CColorSelectWnd::OnCollectedChosen(int index)
{
    dui::COptionUI* slot = OptionAt(kCollectedPrefix, index);
    if (!slot)
        return;
    // The selection is kept in memory even for an empty slot and reaches the file with the next
    // save.
    options_.collectedSelected = index;
    // An empty slot only becomes the one the next colour fills.
    if (slot->GetUserData() != kFilled)
        return;
    Save();
    // A filled slot's colour is shown directly rather than through TakeColour, so choosing it does
    // not write it back into itself.
    colour_ = kOpaque | (slot->GetBkColor() & 0xFFFFFF);
    sevenColour_ = false;
    if (dui::CControlUI* check = Find(kSevenColour))
        if (auto* option = static_cast<dui::COptionUI*>(check->GetInterface("Option")))
            option->Selected(false, false);
    ShowDisplay(colour_);
    if (dui::CColorPaletteUI* palette = Palette())
        palette->SetSelectColor(colour_);
    ShowEdits(colour_);
}

void CColorSelectWnd::OnEditDone()
{
    // Each edit is clamped to 0-255 and rewritten when its text differs: "300" becomes 255, "-4"
    // or "abc" becomes 0, and "07" becomes 7.
    uint32_t rgb[3] = {};
    for (int c = 0; c < 3; ++c) {
        dui::CControlUI* edit = Find(kEdits[c]);
        // A missing edit stops the whole read, and no colour is taken.
        if (!edit)
            return;
        const std::string text = edit->GetText();
        long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        (void)end;
        if (error == std::errc::result_out_of_range || value > 255)
            value = 255;
        if (text.empty() || error == std::errc::invalid_argument || value < 0)
            value = 0;
        rgb[c] = static_cast<uint32_t>(value);
        if (text != std::to_string(value))
            edit->SetText(std::to_string(value));
    }
    // The palette follows the new colour, but the edits are not rewritten again; red goes into
    // bits 16-23.
    TakeColour(kOpaque | rgb[0] << 16 | rgb[1] << 8 | rgb[2], true, false);
}

void CColorSelectWnd::Save()
{
    // A failed save is only logged; the picker keeps its in-memory choices.
    if (!SaveColorOptionInfo(userFolder_, options_))
        platform::DebugOutput("the colour picker's colours could not be saved\n");
}

void CColorSelectWnd::Notify(dui::TNotifyUI& msg)
{
    const std::string name = msg.pSender ? msg.pSender->GetName() : std::string();
    // Only a swatch that becomes selected is handled here, routed by the prefix of its indexed
    // name.
    if (msg.sType == dui::DUI_MSGTYPE_SELECTCHANGED && msg.pSender && msg.pSender->IsSelected()) {
        if (const auto indexed = SplitIndexedName(name)) {
            if (SamePrefix(indexed->prefix, kCollectedPrefix))
                OnCollectedChosen(indexed->number);
            else if (SamePrefix(indexed->prefix, kPresetPrefix))
                OnPresetChosen(indexed->number);
        }
    } else if (msg.sType == dui::DUI_MSGTYPE_CLICK) {
        // The cycle check box only changes the display; colour_ and the slots stay as they are.
        if (SamePrefix(name, kSevenColour)) {
            sevenColour_ = msg.pSender->IsSelected();
            ShowDisplay(colour_);
            return;
        }
        if (SamePrefix(name, "okbtn")) {
            // OK gives an answer only when the window has a palette; otherwise it closes with
            // kNoPalette.
            const bool palette = Palette() != nullptr;
            if (palette && chosenOut_)
                *chosenOut_ = ChosenColour();
            Close(palette ? kChosen : kNoPalette);
            return;
        }
        if (SamePrefix(name, "laterbtn")) {
            Close(kClosed);
            return;
        }
        // Clicks on menubtn end here without reaching the base handler.
        if (SamePrefix(name, "menubtn"))
            return;
    } else if (msg.sType == "colorchanged" && SamePrefix(name, kPalette)) {
        // Palette changes take the colour without pushing it back into the palette.
        if (dui::CColorPaletteUI* palette = Palette())
            TakeColour(palette->GetSelectColor(), false, true);
    } else if (msg.sType == dui::DUI_MSGTYPE_KILLFOCUS || msg.sType == "return") {
        // An edit is read when it loses focus or Return is pressed in it.
        for (std::string_view edit : kEdits)
            if (SamePrefix(name, edit)) {
                OnEditDone();
                return;
            }
    }
    // Everything not returned above, including swatch and palette changes already handled, also
    // goes to the base handler.
    WindowImplBase::Notify(msg);
}
