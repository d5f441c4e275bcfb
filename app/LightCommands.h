#pragma once
// CLightCommands: what the main window does with the lighting panel of the current device page. Each
// step reads the panel, changes the device's lighting record (GetLightEffect / SetLightEffect), saves
// the profile (CommitProfile), loads it into the live lighting (ApplyProfileLighting, which the preview
// shows) and sends it to the device from the device worker (WriteLightingSettings). On a keyboard in
// the custom-colour mode the keys selected on the keyboard picture take the colour chosen; the audio
// colours of the music mode are stored and sent the same way. The colour picker opens from the colour
// displays and for a mouse's DPI stage colour.
//
// UI thread only. A device without a lighting panel does nothing; a step that needs the keyboard's
// custom colours (ICustomKeyLighting) does nothing on other devices.

#include "app/RouteTarget.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CNimbrelUSBDevice;
class CLightControlUI;
class ICustomKeyLighting;

class CLightCommands
{
public:
    // Asks the user for a colour, starting from initial (0xFFRRGGBB): the chosen colour, or nothing when
    // the picker was closed.
    using ColourPicker = std::function<std::optional<uint32_t>(uint32_t initial, bool sevenColourAvailable)>;

    // The lighting tab and the custom-colour mode.
    static constexpr int kLightingTab = 1;
    static constexpr int kCustomColourMode = 20;
    // The file whose value lets a whole selection of the mouse picture reload the profile.
    static constexpr const char* kSelectionReloadFile = ".json";

    explicit CLightCommands(ColourPicker picker);

    static CLightControlUI* PanelOf(CNimbrelUSBDevice* device);
    static ICustomKeyLighting* CustomOf(CNimbrelUSBDevice* device);

    void Run(CNimbrelUSBDevice* device, LightAction action, int argument);
    // A key of the keyboard picture clicked on the lighting tab: in the custom-colour mode it becomes
    // the selection and takes the colour. False when the lighting does not use the click.
    bool OnKeyClicked(CNimbrelUSBDevice* device, int position);
    // The positions whose key or LED button is selected on the device picture.
    static std::vector<int> SelectedPositions(CNimbrelUSBDevice& device);
    // Shows "deng_same_mode" on the pages' lighting panels only while more than one device is connected.
    static void SetSameModeAllowed(const std::vector<CNimbrelUSBDevice*>& devices, bool allowed);

private:
    using Record = std::array<uint8_t, 16>;

    // Writes the record into the device and its profile, saves, and sends the lighting.
    void WriteAndSend(CNimbrelUSBDevice& device, const Record& record);
    static void SendLighting(CNimbrelUSBDevice& device);
    // The lighting colour became argb: the record, the panel's edits, check and palette, and in the
    // custom-colour mode the selected keys.
    void TakeColour(CNimbrelUSBDevice& device, CLightControlUI& panel, uint32_t argb, bool stopFollowing);
    void ColourSelectedKeys(CNimbrelUSBDevice& device, CLightControlUI& panel);
    void ClearSelection(CNimbrelUSBDevice& device);
    bool InCustomColourMode(CNimbrelUSBDevice& device, CLightControlUI& panel) const;
    // The audio colours: the record as the panel edits it after a change, stored, sent and shown.
    void RunAudio(CNimbrelUSBDevice& device, CLightControlUI& panel, LightAction action, int argument);
    void LedsSelected(CNimbrelUSBDevice& device);
    void PickDpiColour(CNimbrelUSBDevice& device, int stage);

    ColourPicker picker_;
};
