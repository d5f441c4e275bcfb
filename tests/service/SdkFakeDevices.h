#pragma once
// A small controller list for the SDK server's tests and fuzz target: a keyboard with a 2 × 2 matrix
// zone of three LEDs and the modes "Direct" and "Static", and a mouse with one linear zone of two LEDs.
// Every request is recorded.

#include "service/sdk/SdkDevices.h"

#include <memory>
#include <mutex>
#include <vector>

class CSdkFakeDevices final : public sdk::ISdkDevices
{
public:
    struct ModeCall
    {
        size_t controller;
        size_t mode;
        sdk::Mode settings;
        bool save;
    };
    struct ColourCall
    {
        size_t controller;
        size_t firstLed;
        std::vector<sdk::Colour> colours;
    };

    CSdkFakeDevices() { list_ = std::make_shared<sdk::ControllerList>(Make()); }

    static sdk::ControllerList Make()
    {
        sdk::Mode direct;
        direct.name = "Direct";
        direct.value = -1;
        direct.flags = sdk::kModeHasPerLedColour;
        direct.colourMode = sdk::kColourPerLed;
        sdk::Mode fixed;
        fixed.name = "Static";
        fixed.value = 3;
        fixed.flags = sdk::kModeHasBrightness | sdk::kModeHasModeSpecificColour;
        fixed.brightnessMax = 4;
        fixed.colourMin = fixed.colourMax = 1;
        fixed.brightness = 2;
        fixed.colourMode = sdk::kColourModeSpecific;
        fixed.colours = {{1, 2, 3}};

        sdk::Controller keyboard;
        keyboard.id = 11;
        keyboard.type = sdk::kTypeKeyboard;
        keyboard.name = "Keyboard";
        keyboard.modes = {direct, fixed};
        keyboard.activeMode = 1;
        sdk::Zone keys;
        keys.name = "Keys";
        keys.type = sdk::kZoneMatrix;
        keys.leds = 3;
        keys.matrixHeight = keys.matrixWidth = 2;
        keys.matrix = {0, 1, sdk::kNoLed, 2};
        keyboard.zones = {keys};
        keyboard.ledNames = {"Key: Esc", "Key: A", "Key: Space"};
        keyboard.colours.resize(3);

        sdk::Controller mouse;
        mouse.id = 22;
        mouse.type = sdk::kTypeMouse;
        mouse.name = "Mouse";
        mouse.modes = {direct};
        sdk::Zone logo, wheel;
        logo.name = "Logo";
        logo.leds = 1;
        wheel.name = "Wheel";
        wheel.firstLed = 1;
        wheel.leds = 1;
        mouse.zones = {logo, wheel};
        mouse.ledNames = {"Logo", "Wheel"};
        mouse.colours.resize(2);
        return {keyboard, mouse};
    }

    std::shared_ptr<const sdk::ControllerList> Controllers() override
    {
        std::lock_guard guard(lock_);
        return list_;
    }
    void SetList(sdk::ControllerList list)
    {
        std::lock_guard guard(lock_);
        list_ = std::make_shared<sdk::ControllerList>(std::move(list));
    }
    void SetMode(size_t controller, size_t mode, const sdk::Mode& settings, bool save) override
    {
        std::lock_guard guard(lock_);
        modes.push_back({controller, mode, settings, save});
    }
    void SetColours(size_t controller, size_t firstLed, std::span<const sdk::Colour> colours) override
    {
        std::lock_guard guard(lock_);
        frames.push_back({controller, firstLed, {colours.begin(), colours.end()}});
    }
    void EndDirect(uint64_t id) override
    {
        std::lock_guard guard(lock_);
        ended.push_back(id);
    }

    std::mutex lock_;
    std::vector<ModeCall> modes;
    std::vector<ColourCall> frames;
    std::vector<uint64_t> ended;

private:
    std::shared_ptr<const sdk::ControllerList> list_;
};
