/*
 * Runs the pages of the lighting-only kinds. CLightingBlockPageUI owns a CLightingBlockDevice and
 * the picture name. Its InitPage prepares the light library, binds the picture and the panels,
 * loads the lists and shows the lighting panel, while RefreshPage repeats only the load and the
 * show. The mouse-pad and HS6533 pages only choose the device and the picture. The headset page
 * runs the base set-up, then gives its device the three audio panels' views, refreshes them and
 * starts audio.
 */
#include "pages/LightingBlockPage.h"

#include "devices/NimbrelMousePadDevice.h"

namespace {

// The panel's sliders: levels and speeds 0-4.
constexpr int kLightLevelMax = 4;

// A null control gives null; otherwise the control's View::kInterfaceName interface is cast to
// View.
template <class View>
View* ViewOf(dui::CControlUI* control)
{
    return control ? static_cast<View*>(control->GetInterface(View::kInterfaceName)) : nullptr;
}

} // namespace

CLightingBlockPageUI::CLightingBlockPageUI(std::unique_ptr<CLightingBlockDevice> device,
                                           std::string_view picture)
    : CDevicePageUI(std::move(device)), picture_(picture)
{
}

void CLightingBlockPageUI::InitPage()
{
    Block().PrepareLightLibrary();
    BindPicture(picture_);
    BindProfilePanel();
    BindLightPanel();
    Block().LoadLists();
    ShowLightingPanel();
}

void CLightingBlockPageUI::RefreshPage()
{
    Block().LoadLists();
    ShowLightingPanel();
}

void CLightingBlockPageUI::ShowLightingPanel()
{
    // RefreshPage can reach here before any bind. If binding still yields no view, nothing is
    // shown.
    if (!lightPanel_)
        BindLightPanel();
    ILightPanelView* view = LightPanel();
    if (!view)
        return;
    // The modes of this kind's model (the page may have no type index).
    const CLightingBlockDevice::EffectList modes = Block().GetEffectList();
    // An empty mode list leaves the panel's modes as they were, but the live record is still
    // shown.
    if (!modes.names.empty())
        view->SetModeList(modes.names, modes.visible, kLightLevelMax, kLightLevelMax);
    ShowLightRecord();
}

void CLightingBlockPageUI::ShowFramePreview()
{
    const CLightingBlockDevice& block = Block();
    for (int i = 0; i < block.GetLedCount(); ++i) {
        auto* display = ViewOf<IKeyButtonDisplay>(GetLedButton(i));
        if (!display)
            continue;
        const uint32_t e = block.GetLedColour(i);
        // Bytes 0, 2 and 1 go to bits 0, 8 and 16, so bytes 0x10, 0x20 and 0x30 at positions 0, 1
        // and 2 give 0x203010. The third argument is always true here.
        const uint32_t colour = FrameEntryByte(e, 0) | FrameEntryByte(e, 2) << 8 | FrameEntryByte(e, 1) << 16;
        display->SetLightDisplay(colour, FrameEntryByte(e, 3), true);
    }
}

CNimbrelMousePadPageUI::CNimbrelMousePadPageUI()
    : CLightingBlockPageUI(std::make_unique<CNimbrelMousePadDevice>(), kPictureName)
{
}

CNimbrelHS6533PageUI::CNimbrelHS6533PageUI()
    : CLightingBlockPageUI(std::make_unique<CNimbrelHS6533Device>(), kPictureName)
{
}

void CNimbrelHS6533PageUI::InitPage()
{
    CLightingBlockPageUI::InitPage();
    Headset().SetAudioViews(ViewOf<IHeadsetAudioView>(FindPageControl(kAudioPanelName)),
                            ViewOf<IVoiceChangerView>(FindPageControl(kVoicePanelName)),
                            ViewOf<IHeadsetEffectsView>(FindPageControl(kEffectsPanelName)));
    // Until the audio library answers, its controls are disabled.
    Headset().RefreshAudioPanels();
    Headset().StartAudio();
}

void CNimbrelHS6533PageUI::RefreshPage()
{
    CLightingBlockPageUI::RefreshPage();
    Headset().RefreshAudioPanels();
}
