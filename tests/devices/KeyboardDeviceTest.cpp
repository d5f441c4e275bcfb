// The keyboard device against the simulated keyboard, through the real link and the virtual HID back
// end: what its memory holds after an attach and after applying a profile, the macro block and key
// table of the keys that play macros, what does not fit, failed and superseded applies, the keyboard's
// own profile switches, and the same through its receiver.

#include "AttachedDeviceFixture.h"
#include "KeyboardDeviceSetUp.h"
#include "RecordingPage.h"
#include "SimulatedDevice.h"

#include "devices/DeviceKinds.h"
#include "devices/NimbrelKeyboardDevice.h"
#include "platform/Event.h"
#include "profiles/MacroLibrary.h"
#include "profiles/StorageHelpers.h"
#include "tools/devsim/KeyboardFirmware.h"

#include "tests/platform/ScratchFolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace devices_test {
namespace {

using devsim::Region;

constexpr const char* kProfileId = "2025_01_01_00_00_00_100";
constexpr const char* kOtherProfileId = "2025_01_01_00_00_00_200";
constexpr int kPositionA = 64;
constexpr int kPositionQ = 43;
constexpr int kPositionIsoHash = 62; // not on the simulated (ANSI) keyboard
// Frames of one key table write on the cable (56 bytes each).
constexpr int kKeyTableChunks = (devsim::CKeyboardFirmware::kKeyCount * 3 + 55) / 56;

class KeyboardDevice : public AttachedDeviceFixture<CNimbrelKeyboardDevice>
{
protected:
    KeyboardDevice()
        : AttachedDeviceFixture("keyboard", kKeyboardCommand, [] { return MakeKeyboardDevice(kProfileId); })
    {
    }

    std::string Folder() const { return data_.Path() + "data/ORVANT X80 PRO/keyboard/"; }
    std::string ProfileFile() const { return Folder() + device_->GetProfileId() + ".Json"; }
    // Changes the profile file's device entry (the file is made from the default profile first).
    template <class F>
    void EditProfile(F change)
    {
        device_->LoadCurrentProfile();
        Json::Value document = readjsonFile(ProfileFile());
        change(document["Device"][0]);
        writejsonFile(ProfileFile(), document);
    }
    void AssignKey(Json::Value& entry, int position, uint32_t assignment)
    {
        entry["KeyList"][position]["Assignment"] = assignment;
    }
    // Adds macros with the given event counts to the library.
    void AddMacros(const std::vector<int>& eventCounts)
    {
        CMacroLibrary library;
        library.SetFolder(device_->DataFolder());
        library.Load();
        for (int events : eventCounts) {
            const int number = library.Add();
            ASSERT_GE(number, 0);
            std::vector<MacroEvent> list(static_cast<size_t>(events));
            for (int i = 0; i < events; ++i)
                list[static_cast<size_t>(i)] = {i % 2 == 0, MacroEvent::kKey,
                                                static_cast<uint8_t>(4 + number),
                                                static_cast<uint16_t>(10 * (i + 1))};
            ASSERT_TRUE(library.Save(number, list));
        }
    }

    // The 3 key table bytes the keyboard holds for a position.
    keyboard::KeyAssignment KeyAt(int position)
    {
        const auto table = Memory(Region::KeyTable);
        const size_t at = device_->GetPositionMaps().keyIndex[position] * 3u;
        return {table[at], table[at + 1], table[at + 2]};
    }
};

TEST_F(KeyboardDevice, AttachReadsWhichKeysTheKeyboardHasAndWritesTheProfile)
{
    EditProfile([&](Json::Value& entry) {
        entry["LightInfo"]["SelectItem"] = keyboard::kModeCustomColours;
        entry["LightInfo"]["CustomGroup"] = 2;
        entry["LightInfo"]["Light"] = 3;
        AssignKey(entry, kPositionA, 0x200005);
    });
    ASSERT_TRUE(device_->IsProfileApplyPending());
    AttachAndSettle();
    EXPECT_FALSE(device_->IsProfileApplyPending());

    // Position maps: the keyboard lists its keys from the highest position down, with LEDs of its own.
    const keyboard::PositionMaps maps = device_->GetPositionMaps();
    const int keys = devsim::CKeyboardFirmware::kKeyCount;
    EXPECT_EQ(device_->GetDeviceKeyCount(), keys);
    EXPECT_EQ(maps.keyIndex[0], keys - 1);
    EXPECT_EQ(maps.keyIndex[125], 0);
    EXPECT_EQ(maps.led[0],
              ((keys - 1) * devsim::CKeyboardFirmware::kLedStep + devsim::CKeyboardFirmware::kLedOffset) %
                  keys);
    EXPECT_FALSE(maps.HasKey(kPositionIsoHash));
    EXPECT_FALSE(maps.HasKey(18));

    // The lighting record of profile 0 at offset 0, with the value byte 0 (the keyboard's profile 0).
    const auto settings = Memory(Region::Settings);
    EXPECT_EQ(settings[0], 0);
    EXPECT_EQ(settings[keyboard::kRecordEffect], keyboard::kModeCustomColours);
    EXPECT_EQ(settings[keyboard::kRecordBrightness], 3);
    EXPECT_EQ(settings[keyboard::kRecordColourSet], 2);
    // The key table: the remapped key, the others as they were.
    EXPECT_EQ(KeyAt(kPositionA), (keyboard::KeyAssignment{0x20, 0x00, 0x05}));
    EXPECT_EQ(KeyAt(kPositionQ), keyboard::FactoryAssignment(kPositionQ));
    // Custom colour set 2: the default profile's white keys at full brightness, on each key's LED.
    const auto colours = Memory(Region::Colours);
    const size_t escape = 2 * keyboard::kColourSetStride + maps.led[0] * 3u;
    EXPECT_EQ(std::vector<uint8_t>(colours.begin() + escape, colours.begin() + escape + 3),
              (std::vector<uint8_t>{254, 254, 254}));
    EXPECT_EQ(colours[0], 0) << "set 0 untouched";
    // Read back: the keyboard's lighting is the profile's.
    EXPECT_EQ(device_->GetLightEffectRecord().mode, keyboard::kModeCustomColours);
    EXPECT_EQ(device_->GetCurrentDeviceProfile(), 0);
}

TEST_F(KeyboardDevice, AnotherAttachWritesNothingOnceTheKeyboardHasTheProfile)
{
    AttachAndSettle();
    const int writes = CommandCount("keyboard", 0x09);
    ASSERT_EQ(writes, kKeyTableChunks);
    device_->PostDeviceWork("attached", [this](platform::Event&) { device_->OnAttached(); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CommandCount("keyboard", 0x09), writes);
    EXPECT_EQ(CommandCount("keyboard", 0x07), 2 * kKeyTableChunks) << "the keys are read at every attach";
}

TEST_F(KeyboardDevice, ARemappedKeyAndAChangedEffectReachTheKeyboardOnTheNextApply)
{
    AttachAndSettle();
    EditProfile([&](Json::Value& entry) {
        AssignKey(entry, kPositionQ, 0x200104); // ctrl+A
        entry["LightInfo"]["SelectItem"] = 9;
        entry["LightInfo"]["Speed"] = 4;
    });
    const ProfileApplyOutcome outcome = Apply();
    EXPECT_TRUE(outcome.deviceTook);
    EXPECT_EQ(KeyAt(kPositionQ), (keyboard::KeyAssignment{0x20, 0x01, 0x04}));
    const auto settings = Memory(Region::Settings);
    EXPECT_EQ(settings[keyboard::kRecordEffect], 9);
    EXPECT_EQ(settings[keyboard::kRecordSpeed], 0);
    // One transfer carries the whole profile.
    EXPECT_FALSE(sim_->Dump("keyboard")["firmware"]["transferOpen"].asBool());
    EXPECT_EQ(CommandCount("keyboard", 0x01), CommandCount("keyboard", 0x02));
}

TEST_F(KeyboardDevice, KeysPlayingMacrosGetTheMacroBlockInTheirOrder)
{
    AddMacros({3, 1, 2, 2, 2, 5, 1, 4}); // macros 0-7
    EditProfile([&](Json::Value& entry) {
        AssignKey(entry, kPositionQ, 0x700700);       // macro 7, first by position
        AssignKey(entry, kPositionA, 0x710200);       // macro 2
        AssignKey(entry, 65, 0x700700);               // macro 7 again
        AssignKey(entry, kPositionIsoHash, 0x700100); // not on this keyboard: not sent
    });
    AttachAndSettle();
    EXPECT_EQ(device_->UsedMacroIndexes(), (std::vector<int>{7, 2}));
    EXPECT_EQ(KeyAt(kPositionQ), (keyboard::KeyAssignment{0x70, 0, 0}));
    EXPECT_EQ(KeyAt(kPositionA), (keyboard::KeyAssignment{0x71, 1, 0}));
    const auto block = Memory(Region::Macro);
    EXPECT_EQ(Le16(block, 0), 0x55AA);
    EXPECT_EQ(Le16(block, 2), 16 + 6 * 2 + 4 * (4 + 2));
    EXPECT_EQ(Le16(block, 4), 2);
    const uint16_t first = Le16(block, 16);
    EXPECT_EQ(Le16(block, first), 4) << "macro 7 comes first";
    // Its first event: delay 10, a key press of button 4 + 7.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + first + 4, block.begin() + first + 8),
              (std::vector<uint8_t>{10, 0, 0x8A, 11}));
}

TEST_F(KeyboardDevice, WhatDoesNotFitIsNotSentAndSaysByHowMuch)
{
    // 4 KB of macro memory: one macro of 1100 events is 16 + 6 + 4400 bytes.
    AddMacros({1100});
    EditProfile([&](Json::Value& entry) { AssignKey(entry, kPositionA, 0x700000); });
    AttachAndSettle();
    ASSERT_EQ(CommandCount("keyboard", 0x15), 0);
    const ProfileApplyOutcome outcome = Apply();
    EXPECT_EQ(outcome.macroResult, (16 + 6 + 4400 - 4096) / 4 + 1);
    EXPECT_EQ(CommandCount("keyboard", 0x15), 0);
    EXPECT_TRUE(outcome.deviceTook);

    // A keyboard of 171 keys: its key table does not fit one transfer and is neither read nor written.
    ASSERT_TRUE(sim_->WriteMemory("keyboard", Region::Info, 5, {171}));
    const int reads = CommandCount("keyboard", 0x07);
    const int writes = CommandCount("keyboard", 0x09);
    EXPECT_EQ(device_->ReadDeviceState(), 0);
    EXPECT_EQ(CommandCount("keyboard", 0x07), reads);
    const ProfileApplyOutcome tooMany = Apply();
    EXPECT_EQ(tooMany.keyTableExcess, 1);
    EXPECT_EQ(CommandCount("keyboard", 0x09), writes);
}

TEST_F(KeyboardDevice, AFailedApplyIsNotSuccessAndTheNextAttachWritesAgain)
{
    AttachAndSettle();
    EditProfile([&](Json::Value& entry) { AssignKey(entry, kPositionA, 0x200006); });
    struct Case
    {
        const char* what;
        devsim::FaultKind kind;
        uint8_t value;
    };
    for (const Case& c : {Case{"status 0xff", devsim::FaultKind::Status, 0xFF},
                          Case{"no reply", devsim::FaultKind::Drop, 0}}) {
        SCOPED_TRACE(c.what);
        devsim::Fault fault;
        fault.kind = c.kind;
        fault.value = c.value;
        fault.command = 0x09;
        ASSERT_TRUE(sim_->AddFault("keyboard", fault));
        const ProfileApplyOutcome outcome = Apply();
        EXPECT_FALSE(outcome.deviceTook);
        EXPECT_TRUE(device_->IsProfileApplyPending());
        EXPECT_NE(device_->LastSequenceFailure(), kLinkOk);
        EXPECT_NE(KeyAt(kPositionA), (keyboard::KeyAssignment{0x20, 0x00, 0x06}));
        ASSERT_TRUE(sim_->ClearFaults("keyboard"));
    }
    device_->PostDeviceWork("attached", [this](platform::Event&) { device_->OnAttached(); });
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(device_->IsProfileApplyPending());
    EXPECT_EQ(KeyAt(kPositionA), (keyboard::KeyAssignment{0x20, 0x00, 0x06}));
}

TEST_F(KeyboardDevice, AnApplyWithoutTheKeyboardIsPendingUntilItComes)
{
    const ProfileApplyOutcome outcome = Apply();
    EXPECT_FALSE(outcome.deviceTook);
    EXPECT_TRUE(device_->IsProfileApplyPending());
    EXPECT_EQ(CommandCount("keyboard", 0x01), 0);
}

TEST_F(KeyboardDevice, ANewChoiceSupersedesTheApplyRunning)
{
    AttachAndSettle();
    // The second choice: another profile.
    device_->SetProfileId(kOtherProfileId);
    EditProfile([&](Json::Value& entry) { AssignKey(entry, kPositionA, 0x200007); });
    device_->SetProfileId(kProfileId);
    // The first apply's opening command answers late (within the link's 1000 ms time-out), so the
    // second choice comes while it runs.
    devsim::Fault slow;
    slow.kind = devsim::FaultKind::Delay;
    slow.command = 0x01;
    slow.delayMs = 500;
    ASSERT_TRUE(sim_->AddFault("keyboard", slow));
    const int opens = CommandCount("keyboard", 0x01);
    const int lightingWrites = CommandCount("keyboard", 0x06);
    const int keyWrites = CommandCount("keyboard", 0x09);
    int firstDone = 0;
    device_->ApplyCurrentProfile([&](const ProfileApplyOutcome&) { ++firstDone; });
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (CommandCount("keyboard", 0x01) == opens && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(CommandCount("keyboard", 0x01), opens + 1) << "the first apply is under way";
    EXPECT_FALSE(device_->IsDeviceWorkIdle()) << "choosing returned while the keyboard works";
    device_->SetProfileId(kOtherProfileId);
    const ProfileApplyOutcome second = Apply();
    EXPECT_EQ(firstDone, 0) << "the superseded apply reports nothing";
    EXPECT_TRUE(second.deviceTook);
    EXPECT_EQ(CommandCount("keyboard", 0x06), lightingWrites + 2);
    EXPECT_EQ(CommandCount("keyboard", 0x09), keyWrites + kKeyTableChunks)
        << "the first apply stopped before its key table";
    EXPECT_EQ(KeyAt(kPositionA), (keyboard::KeyAssignment{0x20, 0x00, 0x07}));
}

TEST_F(KeyboardDevice, KeysColouredOnThePageReachTheKeyboardWhateverThePreviewDraws)
{
    EditProfile([&](Json::Value& entry) {
        entry["LightInfo"]["SelectItem"] = keyboard::kModeCustomColours;
        entry["LightInfo"]["CustomGroup"] = 1;
    });
    AttachAndSettle();
    // The worker is held, so the colour write runs only after the lighting thread's next step.
    platform::Event release;
    device_->PostDeviceWork("held", [&](platform::Event& stop) {
        platform::WaitAny({&stop, &release}, 10000);
    });
    device_->ColourKeys({kPositionA}, 10, 20, 30);
    device_->RunEffect(keyboard::kModeCustomColours);
    const uint32_t shown = device_->GetLedColour(kPositionA);
    EXPECT_EQ(
        (std::vector<uint8_t>{FrameEntryByte(shown, 0), FrameEntryByte(shown, 1), FrameEntryByte(shown, 2)}),
        (std::vector<uint8_t>{10, 20, 30}))
        << "the preview keeps the new colour";
    // A frame the preview could hold at the moment of the write: every key dark.
    for (int p = 0; p < keyboard::kPositionCount; ++p)
        device_->SetLedColour(p, 0);
    release.Set();
    ASSERT_TRUE(Settle());
    const keyboard::PositionMaps maps = device_->GetPositionMaps();
    const auto colours = Memory(Region::Colours);
    const auto at = [&](int position) {
        const size_t led = keyboard::kColourSetStride + maps.led[position] * 3u;
        return std::vector<uint8_t>(colours.begin() + led, colours.begin() + led + 3);
    };
    EXPECT_EQ(at(kPositionA), (std::vector<uint8_t>{9, 19, 29})) << "at full brightness, × 255 / 256";
    EXPECT_EQ(at(kPositionQ), (std::vector<uint8_t>{254, 254, 254})) << "the other keys keep theirs";
}

TEST_F(KeyboardDevice, TheKeyboardsOwnProfileSwitchesReachTheDevice)
{
    AttachAndSettle();
    ASSERT_TRUE(device_->OpenEventLink(PathWith(kKeyboardEvents), kKindKeyboard));
    struct Case
    {
        uint16_t code;
        int profile;
        uint8_t byte17;
    };
    // 0x1203 is no profile switch: nothing changes.
    for (const Case& c : {Case{0x1005, 5, 0}, Case{0x1123, 3, 2}, Case{0x1203, 3, 2}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(sim_->PressButton("keyboard", c.code));
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (device_->GetEventCode() != c.code && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(device_->GetCurrentDeviceProfile(), c.profile);
        EXPECT_EQ(device_->GetLightingMirror()[keyboard::kRecordProfileValue], c.byte17);
    }
    device_->StopEventReaders();
}

TEST_F(KeyboardDevice, ThroughTheReceiverInItsChunksWithItsBatteryWithoutLightingControl)
{
    ASSERT_TRUE(sim_->SwitchLink("keyboard", devsim::LinkChoice::Receiver));
    EditProfile([&](Json::Value& entry) { AssignKey(entry, kPositionA, 0x200008); });
    AttachAndSettle(true);
    EXPECT_FALSE(device_->IsProfileApplyPending());
    EXPECT_EQ(KeyAt(kPositionA), (keyboard::KeyAssignment{0x20, 0x00, 0x08}));
    // The key table went in chunks of 24 bytes (command byte 3, length byte 4 of each request).
    int keyTableChunks = 0;
    const Json::Value dump = sim_->Dump("keyboard");
    for (const Json::Value& request : dump["firmware"]["lastRequests"]) {
        const std::string hex = request.asString();
        if (hex.substr(6, 2) != "09")
            continue;
        ++keyTableChunks;
        EXPECT_LE(std::stoi(hex.substr(8, 2), nullptr, 16), 24) << hex;
    }
    EXPECT_EQ(keyTableChunks, (devsim::CKeyboardFirmware::kKeyCount * 3 + 23) / 24);
    // The battery record, marked as read through the receiver.
    RecordingPage page;
    device_->SetPage(&page);
    ASSERT_TRUE(sim_->SetBattery("keyboard", 64, 1));
    device_->PostDeviceWork("battery", [this](platform::Event&) { device_->RefreshBattery(); });
    ASSERT_TRUE(Settle());
    ASSERT_EQ(page.battery.size(), 6u);
    EXPECT_EQ(page.battery[0], 64);
    EXPECT_EQ(page.battery[1], 1);
    EXPECT_EQ(page.battery[3], 1);
    device_->SetPage(nullptr);
    // The receiver keeps the keyboard's wired record, yet 0x1C never goes through it.
    EXPECT_EQ(device_->GetKind(), kKindKeyboard);
    EXPECT_EQ(device_->SetLightingControl(true), kLinkOk);
    EXPECT_EQ(CommandCount("keyboard", 0x1C), 0);
}

} // namespace
} // namespace devices_test
