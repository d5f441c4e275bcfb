// The mouse device against the simulated mouse, through the real link and the virtual HID back end:
// what its settings memory, key table, macro memory and recoil block hold after an attach and after
// the page's changes, the rules that keep a stage in use, the mouse's own profile switches, its LEDs
// left to the synchronised lighting while it is lit in step, and the same through its receiver, where
// an offline mouse gets nothing.

#include "AttachedDeviceFixture.h"
#include "DeviceSetUp.h"

#include "devices/DeviceKinds.h"
#include "devices/NimbrelMouseDevice.h"
#include "lighting/LightEffect.h"
#include "lighting/LightingTables.h"
#include "profiles/MacroLibrary.h"
#include "profiles/RecoilTables.h"
#include "profiles/StorageHelpers.h"
#include "tools/devsim/MouseFirmware.h"

#include "tests/platform/ScratchFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>

namespace devices_test {
namespace {

using devsim::Region;

constexpr const char* kProfileId = "2025_01_01_00_00_00_300";
constexpr const char* kMouseEvents = "vid_320f&pid_221c&mi_01&col03";
// The default profile's stages (slider steps) and report rate.
constexpr uint16_t kDefaultSteps[] = {6, 14, 30, 62, 126};
constexpr int kDefaultReportRate = 3;

class MouseDevice : public AttachedDeviceFixture<CNimbrelMouseDevice>
{
protected:
    MouseDevice()
        : AttachedDeviceFixture("mouse", kMouseCommand, [] {
              return MakeDevice<CNimbrelMouseDevice>(kKindMouse, kTypeNameMouse, 0, 15, 15, kProfileId);
          })
    {
    }

    // Profile 0's settings block.
    // Waits (boundedly) until the condition holds.
    template <class Pred>
    static bool Within(Pred pred)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::vector<uint8_t> Block()
    {
        const auto settings = Memory(Region::Settings);
        return {settings.begin(), settings.begin() + 66};
    }
    static uint16_t StageStep(const std::vector<uint8_t>& block, int stage)
    {
        return Le16(block, 14 + 9 * stage + 2);
    }

    orvant_test::ScopedEnv exeDir_{"ORVANT_EXE_DIR", std::string(ORVANT_SOURCE_DIR)};
};

TEST_F(MouseDevice, AttachReadsTheScaleAndWritesTheProfileBlock)
{
    AttachAndSettle();
    EXPECT_FALSE(device_->IsProfileApplyPending());
    const mouse::DpiScale scale = device_->GetDpiScale();
    EXPECT_EQ(scale.dpiStep, devsim::CMouseFirmware::kDpiStep);
    EXPECT_EQ(scale.highestStep, devsim::CMouseFirmware::kHighestStep);
    EXPECT_EQ(scale.lowestDpi, devsim::CMouseFirmware::kLowestDpi);
    const auto block = Block();
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(block[14 + 9 * s], 1) << "stage " << s << " on";
        EXPECT_EQ(StageStep(block, s), kDefaultSteps[s]) << "stage " << s;
        EXPECT_EQ(Le16(block, 14 + 9 * s + 4), kDefaultSteps[s]) << "stage " << s << " Y";
    }
    EXPECT_EQ(block[2], 4) << "brightness of the default profile";
    EXPECT_EQ(block[11], kDefaultReportRate);
    EXPECT_EQ(block[12], 1) << "active stage";
    EXPECT_EQ(block[59], 1);
    // The default profile selects the correction "Off" (0, 0).
    EXPECT_EQ(block[64], 0);
    EXPECT_EQ(block[65], 0);
    // The factory buttons are the profile's: the key table is unchanged.
    EXPECT_EQ(Memory(Region::KeyTable), Memory(Region::KeyLayout));
}

TEST_F(MouseDevice, ThePagesChangesReachTheSettingsBlock)
{
    AttachAndSettle();
    device_->ChangeDpiStep(1, 40);
    device_->SetDpiStageColour(2, {1, 2, 3});
    device_->ChangeReportRate(4);
    device_->ChangeActiveStage(3);
    device_->ChangeCorrection(2);
    ASSERT_TRUE(Settle());
    auto block = Block();
    EXPECT_EQ(StageStep(block, 1), 40);
    EXPECT_EQ(Le16(block, 14 + 9 + 4), 40) << "X and Y move together";
    EXPECT_EQ((std::vector<uint8_t>(block.begin() + 14 + 18 + 6, block.begin() + 14 + 18 + 9)),
              (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(block[11], 4);
    EXPECT_EQ(block[12], 3);
    EXPECT_EQ(block[64], 16);
    EXPECT_EQ(block[65], 8);
    IDpiStageColours::Rgb colour{};
    ASSERT_TRUE(device_->GetDpiStageColour(2, colour));
    EXPECT_EQ(colour, (IDpiStageColours::Rgb{1, 2, 3}));
    EXPECT_FALSE(device_->GetDpiStageColour(5, colour)) << "the mouse has five stages";
    // The profile keeps them: a new object reads the same.
    device_->LoadCurrentProfile();
    // Copied out: the record is packed, and the check takes its values by reference.
    const uint16_t stageX = device_->GetDpiStages()[1].StageDPIX;
    EXPECT_EQ(stageX, 40);
    EXPECT_EQ(device_->GetSystemStages().ReportStage, 4);
    EXPECT_EQ(device_->GetActiveStage(), 3);

    // The active stage and the last stage on cannot be switched off; a stage that is off cannot be
    // made active.
    device_->ChangeDpiStageEnabled(3, false);
    for (int s : {0, 1, 2})
        device_->ChangeDpiStageEnabled(s, false);
    device_->ChangeDpiStageEnabled(4, false);
    device_->ChangeActiveStage(0);
    ASSERT_TRUE(Settle());
    block = Block();
    EXPECT_EQ((std::vector<int>{block[14], block[23], block[32], block[41], block[50]}),
              (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(block[12], 3);
    // A step above the sensor's highest is limited to it.
    device_->ChangeDpiStep(3, 5000);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(StageStep(Block(), 3), devsim::CMouseFirmware::kHighestStep);
}

TEST_F(MouseDevice, AButtonPlayingAMacroReachesTheKeyTableAndTheMacroMemory)
{
    CMacroLibrary library;
    library.SetFolder(device_->DataFolder());
    library.Load();
    ASSERT_EQ(library.Add(), 0);
    ASSERT_EQ(library.Add(), 1);
    ASSERT_TRUE(library.Save(1, {{true, MacroEvent::kKey, 4, 30}, {false, MacroEvent::kKey, 4, 0}}));
    AttachAndSettle();
    // Button 3 (back) plays macro 1 while held.
    ASSERT_TRUE(device_->KeyMap().SetKeyAssignment(3, 0x70, 1, 0));
    device_->KeyMap().SaveKeyMap();
    EXPECT_TRUE(Apply().deviceTook);
    const auto table = Memory(Region::KeyTable);
    // The only macro sent is entry 0 of the block.
    EXPECT_EQ((std::vector<uint8_t>(table.begin() + 9, table.begin() + 12)),
              (std::vector<uint8_t>{0x70, 0, 0}));
    const auto macro = Memory(Region::Macro);
    const std::vector<uint8_t> expected = {0xAA, 0x55, 30, 0, 1, 0};
    EXPECT_EQ((std::vector<uint8_t>(macro.begin(), macro.begin() + 6)), expected);
    EXPECT_EQ((std::vector<uint8_t>(macro.begin() + 22, macro.begin() + 30)),
              (std::vector<uint8_t>{30, 0, 0x8A, 4, 0, 0, 0x0A, 4}));
}

TEST_F(MouseDevice, TheRecoilBlockIsTheFourTablesByteForByte)
{
    AttachAndSettle();
    std::array<std::vector<MacroEvent>, recoil::kGunCount> guns;
    for (int gun = 0; gun < recoil::kGunCount; ++gun) {
        Json::Value table;
        for (int b = 0; b < recoil::kBulletCount; ++b)
            recoil::WriteBullet(table, b, {b % 3 == 0, gun + b, true, b, 60 + gun});
        writejsonFile(device_->DataFolder() + recoil::GunFileName(gun), table);
        guns[static_cast<size_t>(gun)] = recoil::TableEvents(table);
    }
    int result = 0;
    device_->RequestRecoilTables([&](int r) { result = r; });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(result, 1);
    const std::vector<uint8_t> block = recoil::BuildRecoilBlock(guns);
    const auto memory = Memory(Region::Recoil);
    ASSERT_EQ(block.size(), 2920u);
    EXPECT_EQ(
        std::vector<uint8_t>(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(block.size())),
        block);
}

TEST_F(MouseDevice, TheMousesOwnSwitchesSetItsProfileAndStage)
{
    AttachAndSettle();
    ASSERT_TRUE(device_->OpenEventLink(PathWith(kMouseEvents), kKindMouse));
    struct Case
    {
        uint16_t code;
        int profile;
        int stage;
    };
    // 0x1204 is no profile switch: nothing changes.
    for (const Case& c : {Case{0x1132, 2, 3}, Case{0x1005, 5, 3}, Case{0x1204, 5, 3}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(sim_->PressButton("mouse", c.code));
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (device_->GetEventCode() != c.code && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(device_->GetCurrentDeviceProfile(), c.profile);
        EXPECT_EQ(device_->GetActiveStage(), c.stage);
    }
    device_->StopEventReaders();
}

TEST_F(MouseDevice, LitInStepItsLightingThreadLeavesTheLedsToTheSynchronisedLighting)
{
    AttachAndSettle();
    // Its own lighting: steady red.
    LightEffect steady;
    steady.mode = 3;
    steady.brightness = 4;
    steady.red = 255;
    device_->SetLightEffect(steady.ToWords());
    const uint32_t red = PackFrameEntry(255, 0, 0, lighting::BrightnessOfLevel(4));
    ASSERT_TRUE(Within([&] { return device_->GetLedColour(0) == red; }));

    // In step: once the thread has seen the flag, the LEDs keep what the synchronised lighting paints.
    device_->SetSynchronised(true);
    const uint64_t seen = device_->LightingIdlePasses();
    ASSERT_TRUE(Within([&] { return device_->LightingIdlePasses() > seen; }));
    const uint32_t blue = PackFrameEntry(0, 0, 255, 255);
    for (int led = 0; led < device_->GetLedCount(); ++led)
        device_->SetLedColour(led, blue);
    const uint64_t painted = device_->LightingIdlePasses();
    ASSERT_TRUE(Within([&] { return device_->LightingIdlePasses() >= painted + 3; }));
    for (int led = 0; led < device_->GetLedCount(); ++led)
        EXPECT_EQ(device_->GetLedColour(led), blue) << "LED " << led;

    // Let go, its own lighting comes back.
    device_->SetSynchronised(false);
    EXPECT_TRUE(Within([&] { return device_->GetLedColour(0) == red; }));
    // The program's own read of the settings (an attach that was still running when the mouse joined)
    // keeps it in step; a change the mouse reports of itself lets it go.
    device_->SetSynchronised(true);
    device_->PostDeviceWork("attached", [this](platform::Event&) { device_->OnAttached(); });
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(device_->IsSynchronised());
    device_->PostDeviceWork("event", [this](platform::Event&) { device_->OnEventReport(); });
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(device_->IsSynchronised());
}

// A painted frame is handed on every few milliseconds; the mouse gets one when its lighting changed.
// An effect that holds still (here "off": black) does not stream the same frame at the pump's rate.
TEST_F(MouseDevice, TheMouseGetsAFrameWhenItsLightingChangesNotAtEveryPump)
{
    constexpr uint8_t kFrameCommand = 0x12;
    AttachAndSettle();
    const auto pump = [&](int times) {
        for (int i = 0; i < times; ++i)
            device_->FrameReady();
        return Settle();
    };
    LightEffect off;
    off.mode = 9;
    device_->SetLightEffect(off.ToWords());
    ASSERT_TRUE(Within([&] { return device_->GetLedColour(0) == 0; }));
    ASSERT_TRUE(pump(1));
    const int first = CommandCount("mouse", kFrameCommand);
    ASSERT_TRUE(pump(40));
    const int held = CommandCount("mouse", kFrameCommand);
    EXPECT_LE(held, first + 1) << "40 hand-ons of the same black frame";

    LightEffect steady;
    steady.mode = 3;
    steady.brightness = 4;
    steady.red = 255;
    device_->SetLightEffect(steady.ToWords());
    ASSERT_TRUE(Within([&] { return device_->GetLedColour(0) != 0; }));
    ASSERT_TRUE(pump(1));
    // The lighting thread hands the changed frame on too, so it may have gone before the pump's hand-on.
    EXPECT_TRUE(Within([&] { return CommandCount("mouse", kFrameCommand) > held; }))
        << "a changed frame goes at once";
    EXPECT_TRUE(Within([&] { return Memory(Region::Frame).at(0) == 0xFE; }))
        << "LED 0's red at full brightness";
}

// A profile loaded on another thread than the lighting thread's starts the custom sequence again at its
// first step, for that step's whole time, each time.
TEST_F(MouseDevice, ALoadedProfileStartsItsCustomSequenceAgainAtTheFirstStep)
{
    AttachAndSettle();
    const std::string file = device_->GetProfilePath();
    const std::string folder = std::filesystem::path(file).parent_path().string() + "/";
    Json::Value library;
    for (int i = 0; i <= mouse::kFirstSequenceMode; ++i)
        library["LightInfo"][0][i]["Guid"] = "red-then-blue";
    writejsonFile(folder + "zentor_light.config", library);
    Json::Value steps;
    for (const auto& [red, blue, time] : {std::tuple{255, 0, 400}, std::tuple{0, 255, 1 << 30}}) {
        Json::Value step;
        step["LEDBrightness"] = 4;
        step["red"] = red;
        step["blue"] = blue;
        step["Time"] = time;
        steps["LEDEffectList"].append(step);
    }
    writejsonFile(folder + "red-then-blue.light", steps);
    Json::Value profile = readjsonFile(file);
    profile["Device"][0]["LightInfo"]["SelectItem"] = mouse::kFirstSequenceMode;
    profile["Device"][0]["LightInfo"]["Light"] = 4;
    writejsonFile(file, profile);

    const uint32_t red = PackFrameEntry(255, 0, 0, lighting::BrightnessOfLevel(4));
    const uint32_t blue = PackFrameEntry(0, 0, 255, lighting::BrightnessOfLevel(4));
    for (int load = 0; load < 3; ++load) {
        device_->LoadCurrentProfile();
        ASSERT_TRUE(Within([&] { return device_->GetLedColour(0) == red; })) << "load " << load;
        ASSERT_TRUE(Within([&] { return device_->GetLedColour(0) == blue; })) << "load " << load;
    }
}

TEST_F(MouseDevice, ThroughTheReceiverInItsChunksAndNothingWhileOffline)
{
    ASSERT_TRUE(sim_->SwitchLink("mouse", devsim::LinkChoice::Receiver));
    AttachAndSettle(true);
    EXPECT_FALSE(device_->IsProfileApplyPending());
    device_->ChangeDpiStep(0, 22);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(StageStep(Block(), 0), 22);
    int settingsChunks = 0;
    const Json::Value dump = sim_->Dump("mouse");
    for (const Json::Value& request : dump["firmware"]["lastRequests"]) {
        const std::string hex = request.asString();
        if (hex.substr(6, 2) != "06")
            continue;
        ++settingsChunks;
        EXPECT_LE(std::stoi(hex.substr(8, 2), nullptr, 16), 24) << hex;
    }
    EXPECT_EQ(settingsChunks, 2 * 3) << "the attach's write and the change, 66 bytes in 24-byte chunks each";

    // Out of range: nothing reaches the mouse and the write is not a success.
    ASSERT_TRUE(sim_->SetOnline("mouse-receiver", false));
    const int writesBefore = CommandCount("mouse", 0x06);
    device_->ChangeDpiStep(0, 33);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(StageStep(Block(), 0), 22);
    EXPECT_EQ(CommandCount("mouse", 0x06), writesBefore);
    EXPECT_NE(device_->LastSequenceFailure(), kLinkOk);
    int result = -1;
    device_->RequestRecoilTables([&](int r) { result = r; });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace devices_test
