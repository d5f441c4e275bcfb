#include "devices/LightingBlockDevice.h"

#include "devices/DevicePageViews.h"
#include "devices/KeyboardRecords.h"
#include "devices/LightingLists.h"
#include "devices/LightingTables.h"
#include "platform/DebugOutput.h"
#include "profiles/StorageHelpers.h"

#include <algorithm>
#include <pthread.h>

namespace {

constexpr const char* kDefaultLightFile = "default_light.json";
constexpr const char* kLightingExitLine = "MS灯光线程设定退出";
constexpr const char* kEventReaderExitLine = "MS设备同步线程设定退出";
// The panel's sliders: levels and speeds 0-4.
constexpr int kLightLevelMax = 4;
// The lighting thread's pass; effects count passes.
constexpr uint32_t kPassMs = 2;
// Passes of the lighting thread between two computed steps, by speed 0-4; the same counts serve the
// sequence player's steps and the light list's colour cycle.
constexpr int kPassThresholds[] = {28, 23, 18, 13, 7};
// The sequence player's spectrum steps are faster.
constexpr int kSequenceSpectrumThresholds[] = {5, 4, 3, 2, 1};
// Hue wheel steps between the groups of the pairs mode, and of the sequence's moving colours.
constexpr int kPairHueSpacing = 12;
constexpr int kSequenceHueSpacing = 12;
constexpr int kPairColumnCount = 8;
constexpr int kBlinkHueStep = 14;

int Threshold(const int (&table)[5], int speed)
{
    return table[std::clamp(speed, 0, 4)];
}

uint8_t Scale(int curve, int level)
{
    return static_cast<uint8_t>(curve * lighting::BrightnessOfLevel(level) / 256);
}

} // namespace

CLightingBlockDevice::CLightingBlockDevice(WaveShape wave, SequencePlayer& player)
    : wave_(wave), player_(player)
{
}

CLightingBlockDevice::~CLightingBlockDevice()
{
    StopLightingThread();
    StopAllWork();
}

// Lighting block ---------------------------------------------------------------------------------------

CLightingBlockDevice::Block CLightingBlockDevice::GetLightingBlock() const
{
    std::lock_guard lock(profileLock_);
    return block_;
}

CLightingBlockDevice::Block CLightingBlockDevice::GetPreviousLightingBlock() const
{
    std::lock_guard lock(profileLock_);
    return previousBlock_;
}

CLightingBlockDevice::Block CLightingBlockDevice::BlockSnapshot() const
{
    return GetLightingBlock();
}

std::vector<int> CLightingBlockDevice::GetEffectCodes() const
{
    std::lock_guard lock(profileLock_);
    return effectCodes_;
}

int CLightingBlockDevice::ReadLightingBlock()
{
    commandLink_.SetSynchronised(false);
    std::array<uint8_t, kBlockReadSize> read{};
    int profile = 0;
    bool ok = false;
    {
        std::lock_guard lock(profileLock_);
        previousBlock_ = block_;
        profile = block_[kBlockProfile];
    }
    if (commandLink_.IsOpen()) {
        uint8_t current = 0;
        if (commandLink_.ReadSettings(0, &current, 1) == kLinkOk &&
            commandLink_.ReadSettings(static_cast<uint16_t>(current * kBlockReadStride), read.data(),
                                      kBlockReadSize) == kLinkOk) {
            profile = current;
            ok = true;
        }
    }
    std::lock_guard lock(profileLock_);
    Block block{};
    if (ok)
        std::copy_n(read.begin(), kBlockSize, block.begin());
    block[kBlockProfile] = static_cast<uint8_t>(profile);
    // The device stores its effect code and 4 - speed.
    const auto mode = std::find(effectCodes_.begin(), effectCodes_.end(), block[kBlockMode]);
    if (mode != effectCodes_.end())
        block[kBlockMode] = static_cast<uint8_t>(mode - effectCodes_.begin());
    block[kBlockSpeed] = static_cast<uint8_t>(4 - block[kBlockSpeed]);
    block_ = block;
    if (ok) {
        // The page shows what the device holds.
        std::lock_guard lighting(lightingLock_);
        LightEffect& e = lightEffect_;
        e.mode = block[kBlockMode];
        e.brightness = block[kBlockBrightness];
        e.speed = block[kBlockSpeed];
        e.direction = block[kBlockDirection];
        e.colourful = block[kBlockColourful];
        e.red = block[kBlockRed];
        e.green = block[kBlockGreen];
        e.blue = block[kBlockBlue];
    }
    return profile;
}

int CLightingBlockDevice::WriteLightingSettings(int profileNumber, int, int)
{
    Block block{};
    {
        std::lock_guard lock(profileLock_);
        block = block_;
        const int mode = block[kBlockMode];
        if (mode < static_cast<int>(effectCodes_.size()))
            block[kBlockMode] = static_cast<uint8_t>(effectCodes_[static_cast<size_t>(mode)]);
        block[kBlockSpeed] = static_cast<uint8_t>(4 - block[kBlockSpeed]);
    }
    if (commandLink_.IsOpen())
        commandLink_.BeginTransfer();
    commandLink_.WriteSettings(static_cast<uint16_t>(profileNumber * kBlockWriteStride), block.data(),
                               kBlockSize);
    commandLink_.EndTransfer();
    return 1;
}

ProfileApplyOutcome CLightingBlockDevice::WriteProfileToDevice(platform::Event&)
{
    ProfileApplyOutcome outcome;
    outcome.deviceTook = commandLink_.IsOpen();
    WriteLightingSettings(0, 0);
    outcome.superseded = IsApplySuperseded();
    return outcome;
}

// Attach, events, battery ------------------------------------------------------------------------------

void CLightingBlockDevice::OnAttached()
{
    LoadCurrentProfile();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
    StartLightingThread();
    // A device that answers with a battery record gets its battery shown, and kept up to date.
    RefreshBattery();
}

void CLightingBlockDevice::OnEventReport()
{
    ReadLightingBlock();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
}

void CLightingBlockDevice::HandleEventCode(uint16_t code)
{
    CNimbrelUSBDevice::HandleEventCode(code);
    if (code == kEventReadAgain)
        ScheduleEventReport(kEventReportDelayMs);
}

std::string_view CLightingBlockDevice::EventReaderExitLine() const
{
    return kEventReaderExitLine;
}

void CLightingBlockDevice::RefreshBattery()
{
    if (!commandLink_.IsOpen())
        return;
    std::array<uint8_t, kBatteryRecordSize> record{};
    if (commandLink_.ReadStatusBlock(0, record.data(), kBatteryRecordSize) != kLinkOk)
        return;
    record[kBatteryLinkByte] = commandLink_.IsWireless() ? 1 : 0;
    PostToUi([this, record] {
        if (!IsBatteryPowered()) {
            SetBatteryPowered(true);
            ScheduleBatteryRefresh(kBatteryMs);
        }
        if (page_)
            page_->ShowBatteryRecord(record.data(), record.size());
    });
}

// Profile ------------------------------------------------------------------------------------------------

int CLightingBlockDevice::LoadCurrentProfile()
{
    // The base reads the file and applies its lighting; the kind's part comes after.
    CNimbrelUSBDevice::LoadCurrentProfile();
    std::lock_guard lock(profileLock_);
    LoadKindProfile();
    return 1;
}

void CLightingBlockDevice::ReadProfileFile(const std::string& path)
{
    Profile().Load(path);
}

int CLightingBlockDevice::ApplyProfileLighting()
{
    std::lock_guard lock(profileLock_);
    CBasicProfiledata& profile = Profile();
    const LightEffect effect = keyboard::EffectOfLightInfo(profile.GetLightInfo());
    block_[kBlockMode] = effect.mode;
    block_[kBlockBrightness] = effect.brightness;
    block_[kBlockSpeed] = effect.speed;
    block_[kBlockColourful] = effect.colourful;
    block_[kBlockRed] = effect.red;
    block_[kBlockGreen] = effect.green;
    block_[kBlockBlue] = effect.blue;
    const std::vector<LightListEntry> list = profile.GetLightList();
    {
        std::lock_guard lighting(lightingLock_);
        lightEffect_ = effect;
        lightList_ = list;
        ResetOverlay();
    }
    profile.LoadLightLibrary(profile.GetLightLibraryPath());
    const std::vector<LedEffectStep> steps = profile.GetCustomEffectSteps();
    std::lock_guard lighting(lightingLock_);
    steps_ = steps;
    stepCount_ = static_cast<int>(steps_.size());
    stepIndex_ = 0;
    return 1;
}

void CLightingBlockDevice::SetTypeOrder(int value)
{
    CNimbrelUSBDevice::SetTypeOrder(value);
    std::lock_guard lock(profileLock_);
    Profile().SetEntryIndex(0);
}

void CLightingBlockDevice::SetLightEffect(const LightEffect::Words& words)
{
    CNimbrelUSBDevice::SetLightEffect(words);
    std::lock_guard lock(profileLock_);
    Profile().SetLightInfo(keyboard::LightInfoOfEffect(LightEffect::FromWords(words)));
}

std::array<uint8_t, 16> CLightingBlockDevice::GetLightEffect() const
{
    return CNimbrelUSBDevice::GetLightEffect();
}

void CLightingBlockDevice::LoadDefaultProfile()
{
    ResetProfileFile(Profile());
    LoadCurrentProfile();
    CommitProfile();
    PostToPage([](IDevicePage& page) { page.RefreshPage(); });
}

void CLightingBlockDevice::LoadLists()
{
    const std::string folder = DataFolder();
    const int model = GetDeviceIndex() >= 0 ? GetDeviceIndex() : ModelIndex();
    const LightingLists lists =
        ReadLightingLists(readjsonFile(DefaultDataFolder() + kDefaultLightFile),
                          readjsonFile(folder + lightingListName_ + ".config"), model);
    std::lock_guard lock(profileLock_);
    effectNames_ = lists.effectNames;
    effectVisible_ = lists.effectVisible;
    effectCodes_ = lists.effectCodes;
    lightingListNames_ = lists.customLightingNames;
}

void CLightingBlockDevice::RefreshPage()
{
    LoadLists();
    ShowLightingPanel();
}

void CLightingBlockDevice::ShowLightingPanel()
{
    if (!lightPanel_)
        BindLightPanel();
    auto* view =
        lightPanel_
            ? static_cast<ILightPanelView*>(lightPanel_->GetInterface(ILightPanelView::kInterfaceName))
            : nullptr;
    if (!view)
        return;
    // The modes of this kind's model (the page may have no type index).
    std::vector<std::string> names;
    std::vector<bool> visible;
    {
        std::lock_guard lock(profileLock_);
        names = effectNames_;
        visible = effectVisible_;
    }
    if (!names.empty())
        view->SetModeList(names, visible, kLightLevelMax, kLightLevelMax);
    ShowLightRecord();
}

void CLightingBlockDevice::BindPicture(std::string_view panelName)
{
    if (dui::CControlUI* panel = FindPageControl(panelName)) {
        keyPanel_ = panel;
        BindKeyButtons(panel);
    }
}

void CLightingBlockDevice::ShowFrameOnLedButtons()
{
    for (int i = 0; i < ledCount_; ++i) {
        dui::CControlUI* button = GetLedButton(i);
        auto* display =
            button ? static_cast<IKeyButtonDisplay*>(button->GetInterface(IKeyButtonDisplay::kInterfaceName))
                   : nullptr;
        if (!display)
            continue;
        const uint32_t e = GetLedColour(i);
        const uint32_t colour = FrameEntryByte(e, 0) | FrameEntryByte(e, 2) << 8 | FrameEntryByte(e, 1) << 16;
        display->SetLightDisplay(colour, FrameEntryByte(e, 3), true);
    }
}

// Lighting thread ----------------------------------------------------------------------------------------

void CLightingBlockDevice::StartLightingThread()
{
    if (!lightingThread_.IsRunning())
        lightingThread_.Start([this](platform::Event& stop) { RunLighting(stop); });
}

void CLightingBlockDevice::StopLightingThread()
{
    if (lightingThread_.IsRunning())
        lightingThread_.Stop(kLightingStopLimitMs);
}

void CLightingBlockDevice::RunLighting(platform::Event& stop)
{
    pthread_setname_np(pthread_self(), "blk-lighting");
    // One pass every kPassMs, one wake each; with no light list laid over the effect, the passes between
    // two computed steps change nothing, so the thread sleeps through them.
    uint32_t passes = 1;
    while (!platform::WaitOne(stop, passes * kPassMs)) {
        passes = 1;
        // Closed, or in step with the other devices (the synchronised-lighting worker paints then), or lit
        // by an outside program.
        if (!commandLink_.IsOpen() || IsFramePaintedElsewhere()) {
            if (platform::WaitOne(stop, kClosedLinkPauseMs))
                break;
            continue;
        }
        const Block block = BlockSnapshot();
        const int mode = block[kBlockMode];
        if (mode == kModeSequence || mode > kModeOff) {
            PlaySequence();
        } else if (const int threshold = Threshold(kPassThresholds, block[kBlockSpeed]);
                   ++passCount_ >= threshold) {
            passCount_ = 0;
            ComputeFrame();
            FrameReady();
            if (!HasLightList()) {
                passes = static_cast<uint32_t>(std::max(threshold, 1));
                passCount_ = threshold - 1;
            }
            continue;
        }
        ApplyLightListOverlay();
        FrameReady();
    }
    platform::DebugOutput(kLightingExitLine);
}

void CLightingBlockDevice::ComputeFrame()
{
    switch (BlockSnapshot()[kBlockMode]) {
    case kModeWave:
        ResetReactiveState();
        break;
    case kModeSpectrum:
        EffectSpectrumCycle();
        break;
    case kModeBreathing:
        EffectBreathing();
        break;
    case kModeStatic:
        EffectStatic();
        break;
    case kModeBlink:
        EffectBlink();
        break;
    case kModeReactive:
        AdvanceReactiveState();
        break;
    case kModePairs:
        ApplyReactiveState();
        break;
    case kModeOff:
        EffectOff();
        break;
    default:
        PlaySequence();
        break;
    }
    ApplyLightListOverlay();
}

uint8_t CLightingBlockDevice::ScaledLevel(int curve) const
{
    return Scale(curve, BlockSnapshot()[kBlockBrightness]);
}

// Mode 0: the wave.
void CLightingBlockDevice::ResetReactiveState()
{
    const LightEffect e = GetLightEffectRecord();
    const bool forward = e.direction == 1;
    const uint8_t level = lighting::BrightnessOfLevel(e.brightness);
    if (e.colourful) {
        position_ = lighting::StepCounter(forward, lighting::kHueWheelSize, position_, 1);
        for (int i = 0; i < ledCount_; ++i) {
            const lighting::Rgb c = lighting::HueWheel(position_ + 1 + wave_.colourfulSpacing * i);
            SetLedColour(i, PackFrameEntry(c.red, c.green, c.blue, level));
        }
        return;
    }
    position_ = lighting::StepCounter(forward, lighting::kShortBreathingSize, position_,
                                      static_cast<uint8_t>(wave_.singleStep));
    for (int i = 0; i < ledCount_; ++i) {
        const int curve =
            lighting::ShortBreathingCurve(position_ + wave_.singleOffset + wave_.singleSpacing * i);
        SetLedColour(i, PackFrameEntry(e.red, e.green, e.blue, static_cast<uint8_t>(level * curve / 256)));
    }
}

void CLightingBlockDevice::SeedReactive()
{
    // Each LED whose column entry is set lights at full intensity.
    for (int c = 0; c < kColumnCount && c < kReactiveSize; ++c)
        if (columns_[static_cast<size_t>(c)] != 0)
            reactive_[static_cast<size_t>(c)] = 255;
}

void CLightingBlockDevice::ShowReactive(const std::vector<int>& leds, int intensityIndex, uint8_t red,
                                        uint8_t green, uint8_t blue, int level)
{
    const auto brightness =
        static_cast<uint8_t>(level * reactive_[static_cast<size_t>(intensityIndex)] / 256);
    for (int led : leds)
        SetLedColour(led, PackFrameEntry(red, green, blue, brightness));
}

// Mode 7: seven LED pairs from the ends towards the middle.
void CLightingBlockDevice::ApplyReactiveState()
{
    const LightEffect e = GetLightEffectRecord();
    const bool forward = e.direction == 1;
    position_ = lighting::StepCounter(forward, lighting::kHueWheelSize, position_, 1);
    if (++reactiveCalls_ % 2 == 0) {
        SeedReactive();
        // The first eight column entries turn against the direction.
        auto first = columns_.begin();
        auto last = columns_.begin() + kPairColumnCount;
        if (forward)
            std::rotate(first, first + 1, last);
        else
            std::rotate(first, last - 1, last);
    }
    const int level = lighting::BrightnessOfLevel(e.brightness);
    const int leadingLed = forward ? 0 : std::max(ledCount_ - 1, 0);
    const bool leading = reactive_[static_cast<size_t>(leadingLed)] != 0;
    for (int g = 0; g < kPairCount; ++g) {
        DecayReactive(g, kModePairs);
        const auto& pair = kLedPairs[static_cast<size_t>(g)];
        uint8_t red = e.red, green = e.green, blue = e.blue;
        if (e.colourful) {
            if (leading) {
                const uint32_t kept = GetLedColour(pair[0]);
                red = FrameEntryByte(kept, 0);
                green = FrameEntryByte(kept, 1);
                blue = FrameEntryByte(kept, 2);
            } else {
                const lighting::Rgb c = lighting::HueWheel(position_ + kPairHueSpacing * g);
                red = c.red;
                green = c.green;
                blue = c.blue;
            }
        }
        ShowReactive({pair[0], pair[1]}, g, red, green, blue, level);
    }
}

// Mode 6: every LED on its own.
void CLightingBlockDevice::AdvanceReactiveState()
{
    const LightEffect e = GetLightEffectRecord();
    const bool forward = e.direction == 1;
    position_ = lighting::StepCounter(forward, lighting::kHueWheelSize, position_, 1);
    if (++reactiveCalls_ % 2 == 0) {
        SeedReactive();
        RotateColumns(forward ? 1 : 0);
    }
    const int level = lighting::BrightnessOfLevel(e.brightness);
    const bool leading = reactive_[static_cast<size_t>(forward ? 0 : std::max(ledCount_ - 1, 0))] != 0;
    const int leds = std::min(ledCount_, kReactiveSize);
    for (int i = 0; i < leds; ++i) {
        DecayReactive(i, kModeReactive);
        uint8_t red = e.red, green = e.green, blue = e.blue;
        if (e.colourful) {
            const uint32_t kept = GetLedColour(i);
            const lighting::Rgb c = lighting::HueWheel(position_ + kPairHueSpacing * i);
            red = leading ? FrameEntryByte(kept, 0) : c.red;
            green = leading ? FrameEntryByte(kept, 1) : c.green;
            blue = leading ? FrameEntryByte(kept, 2) : c.blue;
        }
        ShowReactive({i}, i, red, green, blue, level);
    }
}

// Mode 5: the profile's custom step sequence.
void CLightingBlockDevice::PlaySequence()
{
    LedEffectStep step{};
    {
        std::lock_guard lighting(lightingLock_);
        if (stepIndex_ >= stepCount_)
            stepIndex_ = 0;
        if (stepCount_ == 0 || steps_.empty()) {
            EffectOff();
            return;
        }
        step = steps_[static_cast<size_t>(std::min(stepIndex_, static_cast<int>(steps_.size()) - 1))];
    }
    std::lock_guard player(player_.lock);
    SequencePlayer& p = player_;
    p.step = step;
    ++p.passCount;
    const int threshold =
        Threshold(step.LEDREGMode == 5 ? kSequenceSpectrumThresholds : kPassThresholds, step.LEDSpeed);
    const bool due = p.passCount >= threshold;
    const uint8_t level = lighting::BrightnessOfLevel(step.LEDBrightness);
    switch (step.LEDREGMode) {
    case 0: { // breathing
        if (due) {
            p.phase = (p.phase + 1) % lighting::kBreathingCurveSize;
            p.passCount = 0;
        }
        lighting::Rgb c{step.red, step.green, step.blue};
        if (step.LEDMultiColor)
            c = lighting::HueWheel(0);
        FillFrame(c.red, c.green, c.blue, Scale(lighting::BreathingCurve(p.phase), step.LEDBrightness));
        break;
    }
    case 1: // static
        if (due) {
            p.phase = (p.phase + 1) % 10;
            p.passCount = 0;
        }
        FillFrame(step.red, step.green, step.blue, level);
        break;
    case 2: { // blink
        p.phase = (p.phase + 1) % lighting::kBreathingCurveSize;
        if (due)
            p.passCount = 0;
        const uint32_t now = platform::GetTickCount();
        if (now - p.toggleStamp >= static_cast<uint32_t>(lighting::BlinkPeriod(step.LEDSpeed)) * 200u) {
            p.toggleStamp = now;
            p.lit = !p.lit;
            p.hue = p.phase + kBlinkHueStep;
        }
        if (!p.lit) {
            FillFrame(0, 0, 0, 0);
        } else if (step.LEDMultiColor) {
            const lighting::Rgb c = lighting::HueWheel(p.hue);
            FillFrame(c.red, c.green, c.blue, level);
        } else {
            FillFrame(step.red, step.green, step.blue, level);
        }
        break;
    }
    case 4: { // moving colours
        if (due) {
            p.phase = (p.phase + 1) % lighting::kHueWheelSize;
            p.passCount = 0;
        }
        if (step.LEDMultiColor) {
            int start = (p.phase + 1) % lighting::kHueWheelSize;
            if (step.LEDDirection)
                start = std::min(static_cast<int>(static_cast<uint8_t>(-p.phase - 64)),
                                 lighting::kHueWheelSize - 1);
            for (int j = 0; j < ledCount_; ++j) {
                const lighting::Rgb c = lighting::HueWheel(start + kSequenceHueSpacing * j);
                SetLedColour(j, PackFrameEntry(c.red, c.green, c.blue, level));
            }
        } else {
            for (int j = 0; j < ledCount_; ++j)
                SetLedColour(j, PackFrameEntry(step.red, step.green, step.blue,
                                               Scale(lighting::ShortBreathingCurve(kSequenceHueSpacing * j),
                                                     step.LEDBrightness)));
        }
        break;
    }
    case 5: { // spectrum
        if (due) {
            p.phase = (p.phase + 1) % lighting::kHueWheelSize;
            p.passCount = 0;
        }
        const lighting::Rgb c = lighting::HueWheel(p.phase);
        FillFrame(c.red, c.green, c.blue, level);
        break;
    }
    default: // nothing is drawn
        break;
    }
    if (p.passCount >= 255)
        p.passCount = 0;
    const uint32_t now = platform::GetTickCount();
    if (step.Time >= 0 && now - p.stepStart > static_cast<uint32_t>(step.Time)) {
        std::lock_guard lighting(lightingLock_);
        stepIndex_ = stepCount_ > 0 ? (stepIndex_ + 1) % stepCount_ : 0;
        p.stepStart = now;
    }
}

// Light list overlay ------------------------------------------------------------------------------------

void CLightingBlockDevice::ResetOverlay()
{
    for (size_t i = 0; i < overlay_.size(); ++i) {
        OverlayLed& led = overlay_[i];
        led = {};
        const int speed = i < lightList_.size() ? lightList_[i].LEDSpeed : 0;
        led.period = static_cast<uint32_t>(lighting::BlinkPeriod(speed)) * 200u;
        led.threshold = Threshold(kPassThresholds, speed);
    }
}

bool CLightingBlockDevice::HasLightList() const
{
    std::lock_guard lighting(lightingLock_);
    return !lightList_.empty();
}

void CLightingBlockDevice::ApplyLightListOverlay()
{
    std::lock_guard lighting(lightingLock_);
    const size_t count =
        std::min({lightList_.size(), static_cast<size_t>(std::max(ledCount_, 0)), overlay_.size()});
    const uint32_t now = platform::GetTickCount();
    for (size_t i = 0; i < count; ++i) {
        const LightListEntry& entry = lightList_[i];
        OverlayLed& led = overlay_[i];
        const auto index = static_cast<int>(i);
        const auto colour = [&]() -> lighting::Rgb {
            return entry.LEDMultiColor ? lighting::HueWheel(led.hue)
                                       : lighting::Rgb{entry.red, entry.green, entry.blue};
        };
        const uint8_t level = lighting::BrightnessOfLevel(entry.LEDBrightness);
        switch (entry.LEDREGMode) {
        case kListBreathing: {
            if (!entry.Present)
                break;
            led.phase += entry.LEDSpeed + 4;
            if (led.phase >= lighting::kBreathingCurveSize) {
                led.phase = 0;
                led.hue = std::min(led.hue + 1, lighting::kHueWheelSize - 1);
            }
            const lighting::Rgb c = colour();
            SetLedColour(index,
                         PackFrameEntry(c.red, c.green, c.blue,
                                        Scale(lighting::BreathingCurve(led.phase), entry.LEDBrightness)));
            break;
        }
        case kListStatic: {
            const lighting::Rgb c = colour();
            SetLedColour(index, PackFrameEntry(c.red, c.green, c.blue, level));
            break;
        }
        case kListBlink: {
            if (now - led.stamp >= led.period) {
                led.stamp = now;
                led.lit = !led.lit;
                led.hue += kBlinkHueStep;
                if (led.hue > lighting::kHueWheelSize - 1)
                    led.hue = 0;
            }
            const lighting::Rgb c = colour();
            SetLedColour(index, led.lit ? PackFrameEntry(c.red, c.green, c.blue, level) : 0);
            break;
        }
        case kListCycle: {
            if (!entry.Present)
                break;
            if (++led.counter >= led.threshold) {
                led.counter = 0;
                led.hue = led.hue + 1 > lighting::kHueWheelSize - 1 ? 0 : led.hue + 1;
            }
            const lighting::Rgb c = lighting::HueWheel(led.hue);
            SetLedColour(index, PackFrameEntry(c.red, c.green, c.blue, level));
            break;
        }
        case kListOff:
            SetLedColour(index, 0);
            break;
        default:
            break;
        }
    }
}
