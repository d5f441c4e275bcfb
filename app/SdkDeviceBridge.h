#pragma once
// CSdkDeviceBridge: the program's devices as the SDK server's controllers (sdk::ISdkDevices), over the
// device objects of the pages. Each open device is one controller: the keyboard a matrix zone of the keys
// it has, where they stand (the lighting matrix and its key table) and named as its page shows them; the
// mouse, the mouse pad and the headset one zone of their LEDs. Modes: "Direct" first, then the device's
// own effects with its speed, brightness, direction and colour.
//
// Direct colours go the way of the music and synchronised lighting: the frame buffer is painted
// (SetLedColour) and handed on (FrameReady), so a waiting send takes the newest frame. While a client
// paints a device its own lighting thread stands by (SetOutsideFrames); when the server ends direct
// lighting, the device's current profile is read again and its lighting sent. TakeBack (the window's
// lighting button) ends it at once and ignores the client's frames until they stop or it sets a mode.
//
// Threads: SetDevices, TakeBack and the hold callback on the UI thread; the ISdkDevices calls on the
// server's thread, which never waits on a device: modes and restores are posted to the UI thread
// (PostToUi) and from there to the device's worker. lock_ (owner: this bridge) guards the device table
// and the published list; no device call that waits is made under it. The devices outlive the bridge's
// use: the window stops the server before its pages go.

#include "service/sdk/SdkDevices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CNimbrelUSBDevice;

class CSdkDeviceBridge final : public sdk::ISdkDevices
{
public:
    // Told on the UI thread whenever an outside program starts or stops holding some device's lighting.
    using HoldChanged = std::function<void(bool held)>;

    explicit CSdkDeviceBridge(HoldChanged holdChanged) : holdChanged_(std::move(holdChanged)) {}

    // The devices of every family (UI thread, whenever a list changes).
    void SetDevices(const std::vector<CNimbrelUSBDevice*>& devices);
    // True while a client paints some device.
    bool IsHeld() const;
    // The window takes the lighting back: every device a client paints shows its own lighting again.
    void TakeBack();

    // sdk::ISdkDevices (the server's thread).
    std::shared_ptr<const sdk::ControllerList> Controllers() override;
    void SetMode(size_t controller, size_t mode, const sdk::Mode& settings, bool save) override;
    void SetColours(size_t controller, size_t firstLed, std::span<const sdk::Colour> colours) override;
    void EndDirect(uint64_t id) override;

private:
    struct Entry
    {
        CNimbrelUSBDevice* device = nullptr;
        uint64_t id = 0;
        int kind = 0;
        std::string name;
        std::string location;                           // the device's path when the lists last changed
        std::vector<std::string> keyNames;              // keyboard: the page's text of each key position
        std::vector<std::pair<std::string, int>> modes; // the device's own effects: name, code
        std::vector<int> ledFrameIndex;                 // controller LED -> frame entry (built with the list)
        bool direct = false;                            // a client paints it
        bool takenBack = false; // the window took it back; frames are ignored until they stop
    };
    struct Shape;
    // The list as the devices stand now (under lock_); rebuilt only when its shape changed.
    void Rebuild();
    sdk::Controller Describe(Entry& entry) const;
    Entry* Find(size_t controller);
    void EndDirectOf(Entry& entry, bool takenBack);
    void ApplyMode(CNimbrelUSBDevice* device, int code, const sdk::Mode& settings, bool save);
    void ReportHold();

    HoldChanged holdChanged_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<Entry*> listed_; // the entries of the published list, in its order
    std::vector<uint64_t> shape_;
    std::shared_ptr<const sdk::ControllerList> list_ = std::make_shared<sdk::ControllerList>();
};
