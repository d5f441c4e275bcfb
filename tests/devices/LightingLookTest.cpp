// The look of every computed effect as the devices draw it through their named operations and lighting
// steps (the table: tests/lighting/LookTable.h). The engine's own test runs the same cases on the engine
// alone; this one shows the devices feed it as before.

#include "devices/KeyboardRecords.h"
#include "devices/NimbrelHS6533Device.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "devices/NimbrelMouseDevice.h"
#include "devices/NimbrelMousePadDevice.h"

#include "tests/lighting/LookTable.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace devices_test {
namespace {

using orvant_test::ScratchRuntimeTest;

using namespace look;

void AddFrame(Digest& d, const CNimbrelUSBDevice& device)
{
    for (int led = 0; led < device.GetLedCount(); ++led)
        d.Add(device.GetLedColour(led));
}

// The modes the mouse and the block devices run through the base's named operations.
void RunMouseMode(CNimbrelMouseDevice& mouse, int mode)
{
    switch (mode) {
    case 0:
        mouse.ResetReactiveState();
        break;
    case 1:
        mouse.EffectSpectrumCycle();
        break;
    case 2:
        mouse.EffectBreathing();
        break;
    case 3:
        mouse.EffectStatic();
        break;
    case 4:
        mouse.EffectBlink();
        break;
    case 5:
        mouse.ApplyReactiveState();
        break;
    case 6:
        mouse.AdvanceReactiveState();
        break;
    case 7:
        mouse.EffectBreathingFourColours();
        break;
    case 8:
        mouse.EffectBlinkFourColours();
        break;
    default:
        mouse.EffectOff();
        break;
    }
}

void RunBlockMode(CLightingBlockDevice& device, int mode)
{
    switch (mode) {
    case CLightingBlockDevice::kModeWave:
        device.ResetReactiveState();
        break;
    case CLightingBlockDevice::kModeSpectrum:
        device.EffectSpectrumCycle();
        break;
    case CLightingBlockDevice::kModeBreathing:
        device.EffectBreathing();
        break;
    case CLightingBlockDevice::kModeStatic:
        device.EffectStatic();
        break;
    case CLightingBlockDevice::kModeBlink:
        device.EffectBlink();
        break;
    case CLightingBlockDevice::kModeReactive:
        device.AdvanceReactiveState();
        break;
    case CLightingBlockDevice::kModePairs:
        device.ApplyReactiveState();
        break;
    default:
        device.EffectOff();
        break;
    }
}

class LightingLook : public ScratchRuntimeTest
{
protected:
    uint32_t Keyboard(int mode, bool colourful)
    {
        CNimbrelKeyboardDevice kb;
        kb.SetLedCount(kKeyboardLeds);
        kb.SetTypeName("keyboard");
        kb.SetLightEffect(EffectOf(mode, colourful).ToWords());
        kb.PrepareMode(mode);
        Digest d;
        for (int step = 0; step < kSteps; ++step) {
            for (const auto& [at, key] : kKeyPresses)
                if (step == at)
                    kb.SeedRipple(key);
            if (mode == 30) {
                const std::array<int32_t, 6> levels = AudioLevelsOfStep(step);
                kb.FeedAudioLevels(levels.data(), 6);
            }
            kb.RunEffect(mode);
            AddFrame(d, kb);
        }
        return d.value;
    }

    uint32_t Music(int style, bool sevenColour)
    {
        CNimbrelKeyboardDevice kb;
        kb.SetLedCount(kKeyboardLeds);
        kb.SetTypeName("keyboard");
        kb.SetAudioLight(MusicAudio(style, sevenColour));
        kb.SetLightEffect(EffectOf(keyboard::kMusicCodeFirst, false).ToWords());
        kb.PrepareMode(keyboard::kMusicCodeFirst);
        Digest d;
        std::array<int32_t, 500> delivery{};
        for (int step = 0; step < kSteps; ++step) {
            if (BandsOfStep(step, delivery))
                kb.FeedAudioSpectrum(reinterpret_cast<const uint8_t*>(delivery.data()), 500);
            kb.RunEffect(keyboard::kMusicCodeFirst);
            AddFrame(d, kb);
        }
        return d.value;
    }

    uint32_t Mouse(int mode, bool colourful)
    {
        CNimbrelMouseDevice mouse;
        mouse.SetLedCount(kMouseLeds);
        mouse.SetTypeName("mouse");
        mouse.SetLightEffect(EffectOf(mode, colourful).ToWords());
        for (int led : kClickedLeds)
            mouse.SetReactive(led, 255);
        Digest d;
        for (int step = 0; step < kSteps; ++step) {
            RunMouseMode(mouse, mode);
            AddFrame(d, mouse);
        }
        return d.value;
    }

    template <class Device>
    uint32_t Block(int leds, int mode, bool colourful)
    {
        Device device;
        device.SetLedCount(leds);
        device.SetLightEffect(EffectOf(mode, colourful).ToWords());
        for (int c : kSetColumns)
            device.SetColumn(c, 1);
        Digest d;
        for (int step = 0; step < kSteps; ++step) {
            RunBlockMode(device, mode);
            AddFrame(d, device);
        }
        return d.value;
    }
};

TEST_F(LightingLook, EveryKindAndModeLooksAsRecorded)
{
    std::map<std::string, std::function<uint32_t()>> cases;
    for (int mode = 0; mode <= keyboard::kHighestMode; ++mode)
        for (bool colourful : {true, false})
            cases["keyboard " + std::to_string(mode) + (colourful ? " c" : " s")] = [=, this] {
                return Keyboard(mode, colourful);
            };
    for (int style = 0; style <= 6; ++style)
        for (bool seven : {true, false})
            cases["music " + std::to_string(style) + (seven ? " s7" : " s")] = [=, this] {
                return Music(style, seven);
            };
    for (int mode = 0; mode <= 9; ++mode)
        for (bool colourful : {true, false}) {
            const std::string v = std::to_string(mode) + (colourful ? " c" : " s");
            cases["mouse " + v] = [=, this] { return Mouse(mode, colourful); };
            if (mode <= CLightingBlockDevice::kModeOff) {
                cases["mousepad " + v] = [=, this] {
                    return Block<CNimbrelMousePadDevice>(kPadLeds, mode, colourful);
                };
                cases["headset " + v] = [=, this] {
                    return Block<CNimbrelHS6533Device>(kHeadsetLeds, mode, colourful);
                };
            }
        }

    CheckLooks(cases, false);
}

} // namespace
} // namespace devices_test
