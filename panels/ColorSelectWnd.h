#pragma once
// CColorSelectWnd: the modal colour picker ("PalletDialog.xml", 800 x 572): a palette, three decimal
// edits, 20 preset colours and 20 slots the user fills with colours of their own. The presets, the
// collected colours and which of each was chosen last are kept in "color_option_info.config"
// (ColorOptionFile). Whenever the colour changes, the chosen collected slot takes it.
//
// UI thread only. The window deletes itself when it closes unless the caller owns it (tests).

#include "dui/WindowImplBase.h"
#include "panels/ColorOptionFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dui {
class CColorPaletteUI;
class COptionUI;
} // namespace dui

class CColorSelectWnd : public dui::WindowImplBase
{
public:
    static constexpr std::string_view kClassName = "ColorSelectWnd";
    static constexpr std::string_view kSkin = "PalletDialog.xml";
    static constexpr std::string_view kTitle = "PalletDialog";
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 572;
    // Results of the modal run.
    static constexpr int kClosed = 0;
    static constexpr int kChosen = 1;
    static constexpr int kNoPalette = 2;
    // The image of the colour display while the colours cycle.
    static constexpr std::string_view kSevenColourImage = "common/base1.png";

    // userFolder, defaultFolder: where "color_option_info.config" is kept and its shipped copy.
    CColorSelectWnd(std::string userFolder, std::string defaultFolder);

    // Opens the picker modally over the owner at the scale (48, 72, ..., 192; anything else: 96),
    // showing initial; answers the chosen colour, or nothing when it was closed.
    static std::optional<uint32_t> Choose(dui::HWND owner, int scale, uint32_t initial,
                                          bool sevenColourAvailable, const std::string& userFolder,
                                          const std::string& defaultFolder);
    // Tests answer instead of a window: while set, Choose calls it.
    using Presenter = std::function<std::optional<uint32_t>(uint32_t initial, bool sevenColourAvailable)>;
    static void SetPresenter(Presenter presenter);

    // Creates the window (hidden until shown) over the owner; false when it cannot be made.
    bool CreateOver(dui::HWND owner);
    // Deletes itself after the window is gone (the modal way); otherwise the caller owns it.
    void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete; }

    void SetScale(int dpi);
    // Shows a colour: display, palette and edits.
    void SetColour(uint32_t argb);
    // Enables the colour cycle; clearing it also turns the cycle off.
    void SetSevenColourAvailable(bool available);
    // The colour display's background (0 without the display).
    uint32_t ChosenColour();
    bool IsSevenColour() const { return sevenColour_; }
    const ColorOptionInfo& Options() const { return options_; }

protected:
    std::string GetWindowClassName() const override { return std::string(kClassName); }
    std::string GetSkinFile() override { return std::string(kSkin); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    void OnFinalMessage(dui::HWND hWnd) override;

private:
    dui::CControlUI* Find(std::string_view name);
    dui::COptionUI* OptionAt(std::string_view prefix, int index);
    dui::CColorPaletteUI* Palette();
    // Paints a swatch option in a colour (filled: no border).
    static void PaintSwatch(dui::COptionUI& option, uint32_t argb, bool filled);
    // The colour became argb: display, palette and edits as asked, and the chosen collected slot.
    void TakeColour(uint32_t argb, bool palette, bool edits);
    void ShowDisplay(uint32_t argb);
    void ShowEdits(uint32_t argb);
    // The collected slot with the chosen index, when its option is selected, takes the colour.
    void FollowCollected(uint32_t argb);
    void OnPresetChosen(int index);
    void OnCollectedChosen(int index);
    void OnEditDone();
    void Save();

    std::string userFolder_;
    std::string defaultFolder_;
    ColorOptionInfo options_;
    uint32_t colour_ = 0xFFFF0000;
    bool sevenColour_ = false;
    bool sevenAvailable_ = true;
    bool autoDelete_ = false;
    // The modal run's answer, filled when OK closes the window.
    std::optional<uint32_t>* chosenOut_ = nullptr;
};
