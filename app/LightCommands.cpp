/*
 * Turns the lighting panel's actions into changes of the device's 16-byte light-effect record.
 * Each record step reads GetLightEffect, changes the bytes at the offsets below, and passes the
 * record to WriteAndSend, which hands it to ChangeLightEffect as words. In the custom mode
 * WriteAndSend also sends the custom colours. Colour steps go through TakeColour, which also
 * updates the panel and, on a keyboard in the custom mode on the lighting tab, paints the selected
 * keys through ICustomKeyLighting. The selection is held by the picture's key and LED buttons,
 * walked up to the larger of the key and LED counts. The audio colours use a separate record that
 * the panel supplies and ICustomKeyLighting stores.
 */
#include "app/LightCommands.h"

#include "devices/CustomKeyLighting.h"
#include "devices/DeviceKinds.h"
#include "devices/DpiStageColours.h"
#include "devices/NimbrelUSBDevice.h"
#include "pages/DevicePageUI.h"
#include "panels/DeviceKeyButtonUI.h"
#include "panels/LightControlUI.h"
#include "platform/Folders.h"
#include "profiles/StorageHelpers.h"

namespace {

// Record bytes the panel changes.
constexpr int kMode = 0;
// Byte offsets into the record; kRed starts three bytes of red, green and blue at 5, 6 and 7.
constexpr int kBrightness = 1;
constexpr int kSpeed = 2;
constexpr int kDirection = 3;
constexpr int kSevenColour = 4;
constexpr int kRed = 5;
constexpr int kExtraMode = 11;

// Set on each colour Argb makes, so its results have the same 0xFFRRGGBB form that the picker
// takes and returns.
constexpr uint32_t kOpaque = 0xFF000000;

// Copies all 16 bytes into the effect's byte view before converting it, so the whole record goes
// out and not only the bytes a step changed.
LightEffect::Words WordsOf(const std::array<uint8_t, 16>& record)
{
    LightEffect effect;
    std::copy(record.begin(), record.end(), effect.Bytes());
    return effect.ToWords();
}

// For example, bytes {0x12, 0x34, 0x56} give 0xFF123456.
uint32_t Argb(const uint8_t* rgb)
{
    return kOpaque | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

// The inverse of Argb with the alpha byte dropped: 0xFF123456 gives {0x12, 0x34, 0x56}.
void PutRgb(uint8_t* rgb, uint32_t argb)
{
    rgb[0] = static_cast<uint8_t>(argb >> 16);
    rgb[1] = static_cast<uint8_t>(argb >> 8);
    rgb[2] = static_cast<uint8_t>(argb);
}

CDeviceKeyButtonUI* KeyButtonOf(dui::CControlUI* control)
{
    return control ? static_cast<CDeviceKeyButtonUI*>(control->GetInterface(CDeviceKeyButtonUI::kClassName))
                   : nullptr;
}

bool IsKeyboard(const CNimbrelUSBDevice& device)
{
    return device.GetKind() == kKindKeyboard || device.GetKind() == kKindKeyboardReceiver;
}

} // namespace

CLightCommands::CLightCommands(ColourPicker picker) : picker_(std::move(picker)) {}

CLightControlUI* CLightCommands::PanelOf(CNimbrelUSBDevice* device)
{
    dui::CControlUI* panel = CDevicePageUI::ControlOf(device, CLightControlUI::kItemName);
    return panel ? static_cast<CLightControlUI*>(panel->GetInterface(CLightControlUI::kClassName)) : nullptr;
}

ICustomKeyLighting* CLightCommands::CustomOf(CNimbrelUSBDevice* device)
{
    return device ? static_cast<ICustomKeyLighting*>(device->GetInterface(ICustomKeyLighting::kInterfaceName))
                  : nullptr;
}

// Devices whose page has no lighting panel are skipped.
void CLightCommands::SetSameModeAllowed(const std::vector<CNimbrelUSBDevice*>& devices, bool allowed)
{
    for (CNimbrelUSBDevice* device : devices)
        if (CLightControlUI* panel = PanelOf(device))
            panel->SetSameModeAllowed(allowed);
}

// Writing ----------------------------------------------------------------------------------------------

void CLightCommands::SendLighting(CNimbrelUSBDevice& device)
{
    device.SendLightingSettings();
}

// The custom colours are sent only when the record's mode byte is the custom mode.
void CLightCommands::WriteAndSend(CNimbrelUSBDevice& device, const Record& record)
{
    device.ChangeLightEffect(WordsOf(record));
    if (record[kMode] == kCustomColourMode)
        if (ICustomKeyLighting* custom = CustomOf(&device))
            custom->SendCustomColours();
}

// Steps ------------------------------------------------------------------------------------------------

void CLightCommands::Run(CNimbrelUSBDevice* device, LightAction action, int argument)
{
    CLightControlUI* panel = PanelOf(device);
    if (!panel)
        return;
    Record record = device->GetLightEffect();
    switch (action) {
    case LightAction::Mode: {
        const int mode = panel->GetMode();
        // A negative mode means the panel has none chosen, and nothing changes.
        if (mode < 0)
            return;
        device->SetSynchronised(false);
        panel->SelectMode(mode);
        // The selection only means something to the per-key editor, so leaving that mode clears
        // it.
        if (mode != kCustomColourMode)
            ClearSelection(*device);
        record[kMode] = static_cast<uint8_t>(mode);
        WriteAndSend(*device, record);
        return;
    }
    case LightAction::Brightness:
    case LightAction::Speed: {
        const bool brightness = action == LightAction::Brightness;
        device->SetSynchronised(false);
        // One case serves both sliders; the action picks both the byte and the getter, and the
        // value is truncated to a byte.
        record[brightness ? kBrightness : kSpeed] =
            static_cast<uint8_t>(brightness ? panel->GetBrightness() : panel->GetSpeed());
        WriteAndSend(*device, record);
        return;
    }
    case LightAction::Direction:
        panel->SetDirection(argument);
        device->SetSynchronised(false);
        // Stored as 0 or 1 whatever the argument's size: 2 gives 1.
        record[kDirection] = argument != 0 ? 1 : 0;
        WriteAndSend(*device, record);
        return;
    case LightAction::SevenColour:
        record[kSevenColour] = panel->GetSevenColour() ? 1 : 0;
        device->SetSynchronised(false);
        WriteAndSend(*device, record);
        return;
    case LightAction::Palette:
        TakeColour(*device, *panel, panel->GetPaletteColour(), true);
        return;
    case LightAction::ColourEdit: {
        // The argument picks the red, green or blue edit.
        if (argument < 0 || argument > 2)
            return;
        int value = 0;
        // When the panel gives no value for the edit, the record stays as it is.
        if (!panel->TakeColourEdit(CLightControlUI::kEditNames[argument], value))
            return;
        // Starts from the record's colour so only one channel changes: argument 1 with value 200
        // turns (10, 20, 30) into (10, 200, 30).
        uint8_t rgb[3] = {record[kRed], record[kRed + 1], record[kRed + 2]};
        rgb[argument] = static_cast<uint8_t>(value);
        TakeColour(*device, *panel, Argb(rgb), true);
        return;
    }
    case LightAction::Preset:
        // A preset leaves a device that follows the synchronised effect following it.
        TakeColour(*device, *panel, panel->GetPresetColour(argument), false);
        return;
    // Without a picker, or when it is closed, nothing changes. The palette shows the chosen colour
    // before it is applied.
    case LightAction::PickColour:
        if (picker_)
            if (const std::optional<uint32_t> colour = picker_(panel->GetPaletteColour(), false)) {
                panel->SetPaletteColour(*colour);
                TakeColour(*device, *panel, *colour, true);
            }
        return;
    case LightAction::ExtraMode: {
        const int index = panel->GetExtraMode();
        panel->SelectExtraMode(index);
        // A negative index is stored as 0.
        record[kExtraMode] = static_cast<uint8_t>(std::max(index, 0));
        WriteAndSend(*device, record);
        return;
    }
    // Only the custom colour set changes; the light-effect record is not written.
    case LightAction::CustomMode:
        if (ICustomKeyLighting* custom = CustomOf(device))
            custom->SelectCustomColourSet(panel->GetCustomMode());
        return;
    case LightAction::CustomLit:
    case LightAction::CustomOff:
        // ColourSelectedKeys reads this setting to paint either the palette colour or all-zero
        // channels.
        if (ICustomKeyLighting* custom = CustomOf(device))
            custom->SetCustomPaintLit(action == LightAction::CustomLit);
        return;
    case LightAction::KeysSelected:
        if (IsKeyboard(*device) && InCustomColourMode(*device, *panel))
            ColourSelectedKeys(*device, *panel);
        else
            ClearSelection(*device); // outside the per-key editor a selection means nothing
        return;
    case LightAction::LedsSelected:
        LedsSelected(*device);
        return;
    case LightAction::PickDpiColour:
        PickDpiColour(*device, argument);
        return;
    case LightAction::AudioMode:
    case LightAction::AudioSevenColour:
    case LightAction::AudioColourPart:
    case LightAction::AudioPalette:
    case LightAction::AudioEdit:
    case LightAction::AudioPreset:
    case LightAction::AudioBackgroundOff:
    case LightAction::PickAudioColour:
        RunAudio(*device, *panel, action, argument);
        return;
    }
}

// The record is written before the panel is updated. The seven-colour cycle is switched off in
// both. With stopFollowing false, the synchronised flag stays as it was.
void CLightCommands::TakeColour(CNimbrelUSBDevice& device, CLightControlUI& panel, uint32_t argb,
                                bool stopFollowing)
{
    Record record = device.GetLightEffect();
    PutRgb(&record[kRed], argb);
    record[kSevenColour] = 0;
    if (stopFollowing)
        device.SetSynchronised(false);
    WriteAndSend(device, record);
    panel.SetLightColour(record[kRed], record[kRed + 1], record[kRed + 2]);
    panel.SetSevenColour(false);
    if (IsKeyboard(device) && InCustomColourMode(device, panel))
        ColourSelectedKeys(device, panel);
}

// Per-key colours ------------------------------------------------------------------------------------

bool CLightCommands::InCustomColourMode(CNimbrelUSBDevice& device, CLightControlUI& panel) const
{
    // The mode is read from the panel, not from the record.
    return device.GetFunctionTab() == kLightingTab && panel.GetMode() == kCustomColourMode;
}

std::vector<int> CLightCommands::SelectedPositions(CNimbrelUSBDevice& device)
{
    std::vector<int> positions;
    // Walks up to the larger count so that every key and LED position is covered. A position is
    // added once even when both of its buttons are selected, because of the break.
    const int count = std::max(device.GetKeyCount(), device.GetLedCount());
    for (int p = 0; p < count; ++p) {
        for (dui::CControlUI* button :
             {CDevicePageUI::KeyButtonOf(device, p), CDevicePageUI::LedButtonOf(device, p)}) {
            const CDeviceKeyButtonUI* key = KeyButtonOf(button);
            // A disabled button is ignored even when it is selected.
            if (key && key->IsEnabled() && key->IsPanelSelected()) {
                positions.push_back(p);
                break;
            }
        }
    }
    return positions;
}

void CLightCommands::ColourSelectedKeys(CNimbrelUSBDevice& device, CLightControlUI& panel)
{
    ICustomKeyLighting* custom = CustomOf(&device);
    if (!custom)
        return;
    const std::vector<int> positions = SelectedPositions(device);
    if (positions.empty())
        return;
    // Stays all zero when painting is not lit, so the selected keys are painted with zero
    // channels.
    uint8_t rgb[3] = {};
    if (custom->IsCustomPaintLit())
        PutRgb(rgb, panel.GetPaletteColour());
    custom->ColourKeys(positions, rgb[0], rgb[1], rgb[2]);
}

// Unlike SelectedPositions, this also clears disabled buttons.
void CLightCommands::ClearSelection(CNimbrelUSBDevice& device)
{
    const int count = std::max(device.GetKeyCount(), device.GetLedCount());
    for (int p = 0; p < count; ++p)
        for (dui::CControlUI* button :
             {CDevicePageUI::KeyButtonOf(device, p), CDevicePageUI::LedButtonOf(device, p)})
            if (CDeviceKeyButtonUI* key = KeyButtonOf(button); key && key->IsPanelSelected())
                key->SetPanelSelected(false);
}

bool CLightCommands::OnKeyClicked(CNimbrelUSBDevice* device, int position)
{
    CLightControlUI* panel = PanelOf(device);
    // False lets the caller use the click elsewhere: no panel, not a keyboard, or not the lighting
    // tab.
    if (!panel || !IsKeyboard(*device) || device->GetFunctionTab() != kLightingTab)
        return false;
    if (!InCustomColourMode(*device, *panel))
        return true; // a key of the picture means nothing to the other lighting modes
    // A click makes a single-key selection; the earlier one is dropped first.
    ClearSelection(*device);
    if (CDeviceKeyButtonUI* key = KeyButtonOf(CDevicePageUI::KeyButtonOf(*device, position)))
        key->SetPanelSelected(true);
    ColourSelectedKeys(*device, *panel);
    return true;
}

// The mouse picture: a selection of every LED (a hidden one counts as selected) reloads the profile
// when the user data folder's ".json" file holds a value.
void CLightCommands::LedsSelected(CNimbrelUSBDevice& device)
{
    // With no LEDs, all is false and nothing happens. A missing or hidden button counts as
    // selected, and the loop stops at the first unselected one.
    bool all = device.GetLedCount() > 0;
    for (int led = 0; led < device.GetLedCount() && all; ++led) {
        const CDeviceKeyButtonUI* button = KeyButtonOf(CDevicePageUI::LedButtonOf(device, led));
        all = !button || !button->IsVisible() || button->IsPanelSelected();
    }
    // Both conditions are needed: a complete selection, and a non-null value in the reload file
    // under the product data folder.
    if (!all || readjsonFile(platform::ProductDataFolder() + kSelectionReloadFile).isNull())
        return;
    // The work keeps a reference to device, so the device must outlive the posted work. It loads
    // the profile, writes and applies the lighting, then asks the page to refresh, in that order.
    device.PostDeviceWork("selection-reload", [&device](platform::Event&) {
        device.LoadCurrentProfile();
        device.WriteLightingSettings(0, 0, 1);
        device.ApplyProfileLighting();
        device.PostToPage([](IDevicePage& page) { page.RefreshPage(); });
    });
}

void CLightCommands::PickDpiColour(CNimbrelUSBDevice& device, int stage)
{
    // Nothing happens without the interface, without a picker, or when the stage has no colour.
    auto* stages = static_cast<IDpiStageColours*>(device.GetInterface(IDpiStageColours::kInterfaceName));
    IDpiStageColours::Rgb colour{};
    if (!stages || !picker_ || !stages->GetDpiStageColour(stage, colour))
        return;
    // The stage colour is stored only when the picker returns a colour.
    if (const std::optional<uint32_t> chosen = picker_(Argb(colour.data()), false)) {
        PutRgb(colour.data(), *chosen);
        stages->SetDpiStageColour(stage, colour);
    }
}

// Audio colours ----------------------------------------------------------------------------------------

void CLightCommands::RunAudio(CNimbrelUSBDevice& device, CLightControlUI& panel, LightAction action,
                              int argument)
{
    ICustomKeyLighting* custom = CustomOf(&device);
    if (!custom)
        return;
    using Panel = CLightControlUI;
    ILightPanelView::AudioRecord record{};
    // Only AudioMode and AudioSevenColour ask the panel with refresh true. Both reach the default
    // case, so they just store, send and show what the panel reports.
    const bool refresh = action == LightAction::AudioMode || action == LightAction::AudioSevenColour;
    if (!panel.GetAudioLightInfo(refresh, record))
        return;
    const bool foreground = record[Panel::kAudioForegroundSelected] != 0;
    // Points at the three colour bytes of the foreground or the background, depending on the
    // selection byte.
    uint8_t* edited = &record[foreground ? Panel::kAudioForeground : Panel::kAudioBackground];
    // A new foreground colour ends the colour cycle of the bars.
    const auto takeColour = [&](uint32_t argb) {
        // Compares with the alpha forced on both sides. For example, 0x00123456 against a stored
        // 0xFF123456 counts as the same colour and keeps the cycle.
        if (foreground && Argb(edited) != (argb | kOpaque))
            record[Panel::kAudioSevenColour] = 0;
        PutRgb(edited, argb);
    };
    switch (action) {
    case LightAction::AudioPalette:
        takeColour(panel.GetAudioPaletteColour());
        break;
    case LightAction::AudioEdit: {
        int value = 0;
        if (argument < 0 || argument > 2 || !panel.TakeColourEdit(Panel::kAudioEditNames[argument], value))
            return;
        // Changes one channel directly, and on the foreground it ends the cycle even when the
        // value is unchanged.
        edited[argument] = static_cast<uint8_t>(value);
        if (foreground)
            record[Panel::kAudioSevenColour] = 0;
        break;
    }
    case LightAction::AudioPreset:
        takeColour(panel.GetPresetAudioColour(argument));
        // A preset ends the foreground cycle even when the colour equals the stored one, which
        // takeColour alone would not do.
        if (foreground)
            record[Panel::kAudioSevenColour] = 0;
        break;
    case LightAction::AudioBackgroundOff:
        // Sets the background to zero whichever colour is selected.
        record[Panel::kAudioBackground] = record[Panel::kAudioBackground + 1] =
            record[Panel::kAudioBackground + 2] = 0;
        break;
    case LightAction::PickAudioColour: {
        // Having no picker is handled like a closed picker: nothing is stored.
        const std::optional<uint32_t> chosen = picker_ ? picker_(Argb(edited), false) : std::nullopt;
        if (!chosen)
            return;
        takeColour(*chosen);
        break;
    }
    default:
        break;
    }
    // Every path that reaches here stores the record, sends the lighting and shows the record on
    // the panel.
    custom->SetAudioLightRecord(record);
    SendLighting(device);
    panel.SetAudioLightInfo(record);
}
