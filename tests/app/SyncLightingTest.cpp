// Lighting in step: the mode tables and the five frame generators as tables of cases, then the copy
// step and the worker against an in-process simulated keyboard and mouse, whose frames are watched as
// they arrive.

#include "app/SyncLighting.h"
#include "devices/DeviceKinds.h"
#include "devices/LightingKind.h"
#include "devices/NimbrelUSBDevice.h"
#include "devices/SupportedDevices.h"
#include "lighting/LightEffect.h"
#include "lighting/LightingTables.h"
#include "lighting/SyncEffect.h"
#include "link/HidDevice.h"
#include "platform/Event.h"
#include "tools/devsim/DeviceSimulator.h"

#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace synclight;

// The tables by device kind, as the copy step reads them (a receiver kind as its cable kind).
std::optional<int> TypeOfMode(int kind, int mode)
{
    const std::optional<lighting::Kind> k = LightingKindOf(kind);
    return k ? EffectTypeOfMode(*k, mode) : std::nullopt;
}
std::optional<int> ModeOfType(int kind, int type)
{
    const std::optional<lighting::Kind> k = LightingKindOf(kind);
    return k ? ModeOfEffectType(*k, type) : std::nullopt;
}

TEST(SyncEffectTest, ModesMapToEffectTypesByKind)
{
    struct Case
    {
        int kind;
        int mode;
        std::optional<int> type;
    } cases[] = {
        {kKindKeyboard, 5, kBreathing},
        {kKindKeyboard, 6, kSteady},
        {kKindKeyboard, 23, kFlashing},
        {kKindKeyboard, 4, kColourCycle},
        {kKindKeyboard, 21, kOff},
        {kKindKeyboard, 7, std::nullopt},
        {kKindKeyboardReceiver, 5, kBreathing},
        {kKindMouse, 2, kBreathing},
        {kKindMouse, 9, kOff},
        {kKindMouse, 8, std::nullopt},
        {kKindMouseReceiver, 1, kColourCycle},
        {kKindMousePad, 8, kOff},
        {kKindMousePad, 9, std::nullopt},
        {kKindHeadset, 4, kFlashing},
        {kKindNone, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(TypeOfMode(c.kind, c.mode), c.type);
        if (c.type) {
            EXPECT_EQ(ModeOfType(c.kind, *c.type), c.mode) << "the tables are each other's inverse";
        }
    }
    EXPECT_EQ(ModeOfType(kKindMouse, kEffectTypes), std::nullopt);
}

TEST(SyncEffectTest, SpeedLevelsSetTheTicksBetweenFrames)
{
    const std::pair<int, int> cases[] = {{0, 28}, {1, 23}, {2, 18}, {3, 13},
                                         {4, 7},  {5, 0},  {14, 0}, {15, 0}};
    for (const auto& [speed, ticks] : cases)
        EXPECT_EQ(Threshold(kBreathing, speed), ticks) << "speed " << speed;
    EXPECT_EQ(Threshold(kColourCycle, 0), 28) << "every type has the same row";
}

uint32_t Entry(lighting::Rgb c, uint8_t brightness)
{
    return PackFrameEntry(c.red, c.green, c.blue, brightness);
}

TEST(SyncFrameGeneratorTest, EachTypeGivesItsColour)
{
    const SyncEffect red{kSteady, 3, 4, 1, 0, 200, 10, 20};
    struct Case
    {
        const char* what;
        SyncEffect effect;
        int steps;        // generator runs, 1 ms apart from 0
        uint32_t nowLast; // clock of the last run
        std::optional<uint32_t> entry;
    } cases[] = {
        {"steady", red, 1, 0, PackFrameEntry(200, 10, 20, 195)},
        {"breathing forward, 64 steps: the top of the curve",
         {kBreathing, 4, 4, 1, 0, 200, 10, 20},
         64,
         64,
         PackFrameEntry(200, 10, 20, 255 * 255 / 256)},
        {"breathing backwards from phase 0 goes on at 127",
         {kBreathing, 4, 4, 0, 0, 200, 10, 20},
         1,
         0,
         PackFrameEntry(200, 10, 20, 255 * lighting::BreathingCurve(127) / 256)},
        {"breathing in seven colours moves on the wheel at phase 1",
         {kBreathing, 4, 4, 1, 1, 0, 0, 0},
         1,
         0,
         Entry(lighting::HueWheel(16), 0)},
        {"colour cycle", {kColourCycle, 2, 4, 0, 0, 0, 0, 0}, 3, 2, Entry(lighting::HueWheel(3), 135)},
        {"flashing before the first period: dark",
         {kFlashing, 4, 4, 0, 0, 9, 9, 9},
         1,
         1000,
         PackFrameEntry(0, 0, 0, 0)},
        {"flashing after 7 x 200 ms: lit",
         {kFlashing, 4, 4, 0, 0, 9, 9, 9},
         1,
         1400,
         PackFrameEntry(9, 9, 9, 255)},
        {"flashing in seven colours steps 14 on the wheel",
         {kFlashing, 4, 4, 0, 1, 0, 0, 0},
         1,
         1400,
         Entry(lighting::HueWheel(14), 255)},
        {"off", {kOff, 4, 4, 0, 0, 9, 9, 9}, 1, 0, PackFrameEntry(0, 0, 0, 0)},
        {"an unknown type paints nothing", {5, 4, 4, 0, 0, 9, 9, 9}, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSyncFrameGenerator generator;
        std::optional<uint32_t> entry;
        for (int i = 0; i < c.steps; ++i)
            entry = generator.Step(c.effect, i + 1 == c.steps ? c.nowLast : static_cast<uint32_t>(i));
        EXPECT_EQ(entry, c.entry);
    }
}

TEST(SyncFrameGeneratorTest, FlashesToggleOncePerPeriodAndBreathingWraps)
{
    CSyncFrameGenerator generator;
    const SyncEffect flash{kFlashing, 4, 0, 0, 0, 1, 2, 3}; // 28 x 200 ms
    generator.Step(flash, 5600);
    EXPECT_TRUE(generator.FlashLit());
    generator.Step(flash, 11199);
    EXPECT_TRUE(generator.FlashLit()) << "one period not yet over";
    generator.Step(flash, 11200);
    EXPECT_FALSE(generator.FlashLit());
    EXPECT_EQ(generator.FlashColourPosition(), 28);

    CSyncFrameGenerator breathing;
    const SyncEffect up{kBreathing, 4, 4, 1, 0, 1, 2, 3};
    for (int i = 0; i < 128; ++i)
        breathing.Step(up, 0);
    EXPECT_EQ(breathing.BreathingPhase(), 0) << "128 steps forward come back to phase 0";
}

// Devices --------------------------------------------------------------------------------------------

constexpr const char* kKeyboardCommand = "vid_320f&pid_5055&mi_01&col04";
constexpr const char* kMouseCommand = "vid_320f&pid_221c&mi_01&col04";

const SupportedDeviceEntry& RowOfKind(int kind)
{
    for (const SupportedDeviceEntry& row : SupportedDeviceTable())
        if (row.kind == kind && row.role == kRoleCommand)
            return row;
    return SupportedDeviceTable()[0];
}

LightEffect::Words Words(std::array<uint8_t, 16> bytes)
{
    LightEffect e;
    std::copy(bytes.begin(), bytes.end(), e.Bytes());
    return e.ToWords();
}

class SyncLightingTest : public orvant_test::ScratchRuntimeTest
{
protected:
    void SetUp() override
    {
        ScratchRuntimeTest::SetUp();
        std::filesystem::create_directories(hid_);
        sim_ = std::make_unique<devsim::CDeviceSimulator>(hid_);
        ASSERT_TRUE(sim_->AddDevice("keyboard"));
        ASSERT_TRUE(sim_->AddDevice("mouse"));
        sim_->SetFrameObserver([this](const devsim::FrameArrival& f) {
            std::lock_guard guard(lock_);
            arrivals_[f.product].push_back(f.led0);
        });
        ASSERT_TRUE(sim_->Start());
        Open(keyboard_, kKindKeyboard, 170, kKeyboardCommand);
        Open(mouse_, kKindMouse, 15, kMouseCommand);
        sync_.SetDevices({&keyboard_, &mouse_});
    }
    void TearDown() override
    {
        sync_.Stop();
        keyboard_.StopAllWork();
        mouse_.StopAllWork();
        sim_.reset();
    }
    void Open(CNimbrelUSBDevice& device, int kind, int leds, const char* fragment)
    {
        device.SetLedCount(leds);
        device.SetDeviceRecord(RowOfKind(kind));
        CHidDevice lister;
        ASSERT_TRUE(lister.Enumerate());
        std::string path;
        while (const char* p = lister.NextPath())
            if (std::string(p).find(fragment) != std::string::npos)
                path = p;
        ASSERT_TRUE(device.CommandLink().LinkA().Open(path.c_str(), true, true, true, false)) << fragment;
        device.CommandLink().SetOpen(true);
    }
    // The distinct LED 0 colours a product received.
    std::set<std::array<uint8_t, 3>> Colours(const std::string& product)
    {
        std::lock_guard guard(lock_);
        const auto& seen = arrivals_[product];
        return {seen.begin(), seen.end()};
    }
    size_t FrameCount(const std::string& product)
    {
        std::lock_guard guard(lock_);
        return arrivals_[product].size();
    }
    void Forget()
    {
        std::lock_guard guard(lock_);
        arrivals_.clear();
    }
    template <class Pred>
    static bool Within(uint32_t ms, Pred pred)
    {
        const uint32_t start = platform::GetTickCount();
        while (!pred()) {
            if (platform::GetTickCount() - start > ms)
                return false;
            platform::SleepMs(5);
        }
        return true;
    }

    std::string hid_ = scratch_.Path() + "hid";
    orvant_test::ScopedEnv virtualHid_{"ORVANT_VIRTUAL_HID", hid_};
    std::unique_ptr<devsim::CDeviceSimulator> sim_;
    std::mutex lock_;
    std::map<std::string, std::vector<std::array<uint8_t, 3>>> arrivals_;
    CNimbrelUSBDevice keyboard_;
    CNimbrelUSBDevice mouse_;
    CSyncLighting sync_;
};

TEST_F(SyncLightingTest, TheCopiedEffectReachesEveryDeviceInItsOwnModeAndTheirFramesAgree)
{
    // The keyboard cycles colours at full speed and brightness; the mouse has kind bytes of its own.
    keyboard_.SetLightEffect(Words({4, 4, 4, 1, 0, 10, 20, 30, 1, 1, 1, 1, 1, 1, 1, 1}));
    mouse_.SetLightEffect(Words({2, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 7}));
    ASSERT_TRUE(sync_.Start());
    ASSERT_TRUE(sync_.CopyFrom(keyboard_));

    EXPECT_EQ(sync_.Effect(), (SyncEffect{kColourCycle, 4, 4, 1, 0, 10, 20, 30}));
    const std::array<uint8_t, 16> mouse = mouse_.GetLightEffect();
    EXPECT_EQ(mouse[0], 1) << "the mouse's colour-cycle mode";
    EXPECT_EQ((std::vector<uint8_t>(mouse.begin() + 1, mouse.begin() + 8)),
              (std::vector<uint8_t>{4, 4, 1, 0, 10, 20, 30}));
    EXPECT_EQ(mouse[8], 7) << "the kind's own bytes stay the mouse's";
    EXPECT_TRUE(keyboard_.IsSynchronised());
    EXPECT_TRUE(mouse_.IsSynchronised());

    // Both devices receive the wheel's colours; at least ten distinct ones, all of them shared.
    ASSERT_TRUE(
        Within(5000, [&] { return Colours("keyboard").size() >= 10 && Colours("mouse").size() >= 10; }))
        << "keyboard " << Colours("keyboard").size() << ", mouse " << Colours("mouse").size();
    std::set<std::array<uint8_t, 3>> wheel;
    for (int i = 0; i < lighting::kHueWheelSize; ++i) {
        const uint32_t entry = Entry(lighting::HueWheel(i), 255);
        wheel.insert({ScaledFrameByte(entry, 0), ScaledFrameByte(entry, 1), ScaledFrameByte(entry, 2)});
    }
    for (const char* product : {"keyboard", "mouse"})
        for (const auto& colour : Colours(product))
            EXPECT_TRUE(wheel.count(colour)) << product << " got a colour off the wheel";
    const auto keyboardColours = Colours("keyboard");
    int shared = 0;
    for (const auto& colour : Colours("mouse"))
        shared += keyboardColours.count(colour) ? 1 : 0;
    EXPECT_GE(shared, 8) << "the two devices get the same frames";
}

TEST_F(SyncLightingTest, ADeviceThatLeavesStopsFollowingWhileTheOthersGoOn)
{
    keyboard_.SetLightEffect(Words({4, 4, 4, 1, 0, 0, 0, 0}));
    ASSERT_TRUE(sync_.Start());
    ASSERT_TRUE(sync_.CopyFrom(keyboard_));
    ASSERT_TRUE(Within(5000, [&] { return Colours("mouse").size() >= 3; }));

    sync_.Leave(mouse_);
    EXPECT_FALSE(mouse_.IsSynchronised());
    ASSERT_TRUE(Within(2000, [&] { return mouse_.IsDeviceWorkIdle(); }));
    Forget();
    const uint64_t frames = sync_.FramesPainted();
    ASSERT_TRUE(Within(5000, [&] { return sync_.FramesPainted() >= frames + 10; }));
    EXPECT_GE(Colours("keyboard").size(), 5u);
    EXPECT_EQ(FrameCount("mouse"), 0u);
}

TEST_F(SyncLightingTest, LightingHandedToAnotherProgramGetsNoFrames)
{
    keyboard_.SetLightEffect(Words({5, 4, 4, 1, 0, 200, 0, 0}));
    mouse_.SetLightingControl(false);
    ASSERT_TRUE(sync_.Start());
    ASSERT_TRUE(sync_.CopyFrom(keyboard_));
    ASSERT_TRUE(Within(5000, [&] { return Colours("keyboard").size() >= 5; }));
    EXPECT_EQ(FrameCount("mouse"), 0u);

    mouse_.SetLightingControl(true);
    EXPECT_TRUE(Within(5000, [&] { return Colours("mouse").size() >= 5; })) << "frames again once it is back";
}

TEST_F(SyncLightingTest, AModeWithoutASynchronisedFormChangesNothing)
{
    keyboard_.SetLightEffect(Words({7, 4, 4, 1, 0, 1, 2, 3}));
    mouse_.SetLightEffect(Words({3, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(sync_.CopyFrom(keyboard_));
    EXPECT_FALSE(sync_.HasEffect());
    EXPECT_FALSE(keyboard_.IsSynchronised());
    EXPECT_FALSE(mouse_.IsSynchronised());
    EXPECT_EQ(mouse_.GetLightEffect()[0], 3);
    EXPECT_FALSE(sync_.Join(mouse_)) << "nothing to join before a first copy";
}

TEST_F(SyncLightingTest, WithNothingSynchronisedTheWorkerOnlyWakesOnceASecond)
{
    ASSERT_TRUE(sync_.Start());
    ASSERT_TRUE(Within(3500, [&] { return sync_.IdlePasses() >= 3; }));
    EXPECT_LE(sync_.IdlePasses(), 5u);
    EXPECT_EQ(sync_.FramesPainted(), 0u);
    EXPECT_EQ(FrameCount("keyboard") + FrameCount("mouse"), 0u);
}

} // namespace
