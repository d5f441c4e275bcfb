// The headset page built from the shipped layout with the program's own panels, over an audio library in
// memory: what the library reports at start reaches the page, the features it lacks are disabled, and
// each panel action writes the library's properties and keeps the settings and the profile in step
// (presets, bands, custom equalisers, microphone and monitor, the message for a name that is taken,
// the sound effects).

#include "FakeAudioLibrary.h"

#include "app/ControlRegistry.h"
#include "app/HeadsetCommands.h"
#include "devices/NimbrelHS6533Device.h"
#include "devices/SupportedDevices.h"
#include "dui/Option.h"
#include "dui/TabLayout.h"
#include "dui/testing/UiTestHarness.h"
#include "pages/LightingBlockPage.h"
#include "panels/HeadsetEffectsUI.h"
#include "panels/Voice6533ControlUI.h"
#include "profiles/StorageHelpers.h"

#include "tests/app/PageFactory.h"
#include "tests/app/SkinRuntimeTest.h"
#include "tests/platform/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvant_test {
namespace {

// A test calls Build to load the layout and start the controller over library_. It then drives
// actions through Run, which waits in Settle until device and audio work are idle. Only after that
// does it check the library's writes, the panel and the profile file. Messages from the device's
// handler and from questions are gathered in messages_ in arrival order.
class HeadsetPage : public SkinRuntimeTest
{
protected:
    void SetUp() override
    {
        SkinRuntimeTest::SetUp();
        // The chosen endpoints are held statically by CHeadsetAudio, so they are cleared before
        // each test picks them again from the library's lists.
        CHeadsetAudio::ResetEndpoints();
        // A headset output behind another output, its microphone, and their state.
        library_.outputs = {{5, audioconf::kTypeOtherOutput, 0, 1}, {9, audioconf::kTypeHeadsetOutput, 0, 1}};
        library_.inputs = {{3, audioconf::kTypeMicrophone, 0, 0}};
        // As the start reads them, the volume scalar "0.290000" becomes mic level 29 and the
        // monitor scalar "0.5" becomes 50. MuteControl 0 leaves the microphone selected and
        // AAMuteControl 1 leaves the monitor unselected. Names not listed, such as Enable_ENC_LFX,
        // fail to read.
        library_.values = {
            {"GetSupportFeature", "263,0,0,0,10,0,1"},
            {"MuteControl", "0"},
            {"VolumeScalarControl", "0.290000"},
            {"GetAAMaxVol", "65536"},
            {"AAMuteControl", "1"},
            {"AAVolumeScalarControl", "0.5"},
            {"MagicVoice_Selection", "7"},
            {"Enable_EQ_GFX", "0"},
            {"VolumeControl", "19000"},
            {"AAVolumeControl", "32768"},
        };
    }
    void TearDown() override
    {
        // page_ is still null when Build never got as far as the page, and then there is no work
        // to stop.
        if (page_)
            page_->StopAllWork();
        // The handler is static on the device class and captures this, so it is cleared before the
        // fixture goes.
        CNimbrelHS6533Device::SetMessageHandler({});
        SkinRuntimeTest::TearDown();
    }

    // Builds the page and starts its audio as the main window does, then loads its profile as an attach
    // does (without a link).
    void Build()
    {
        // Load builds the controls through factory_; a null root means the layout could not be
        // loaded.
        dui::CControlUI* root = harness_.Load("XML\\DeviceXml\\hs6533device.xml", &factory_);
        ui_ = root ? static_cast<CNimbrelHS6533PageUI*>(root->GetInterface(CDevicePageUI::kClassName))
                   : nullptr;
        ASSERT_NE(ui_, nullptr);
        page_ = &ui_->Headset();
        // The library is handed over before InitPage, so the start reads library_.
        page_->UseAudioLibrary(library_);
        ui_->SetPageLayoutPath("XML\\DeviceXml\\hs6533device.xml");
        page_->SetLedCount(13);
        page_->SetTypeName("HD");
        page_->SetLightingListName("zentor_light");
        page_->SetDeviceRecord(SupportedDeviceTable()[10]);
        // Set before InitPage so that messages raised during the start are caught too.
        CNimbrelHS6533Device::SetMessageHandler(
            [this](std::string_view text) { messages_.emplace_back(text); });
        ui_->InitPage();
        // Settle then waits for this attach and for any audio work still pending.
        page_->PostDeviceWork("attached", [this](platform::Event&) { page_->OnAttached(); });
        Settle();
    }
    void Settle()
    {
        // Completions are run on each pass, so results posted for the UI side are handled while
        // waiting. The call after the loop handles any that arrived after the last check.
        ASSERT_TRUE(dui::testing::PumpEventsUntil([&] {
            page_->RunUiCompletions();
            return page_->IsDeviceWorkIdle() && page_->IsAudioWorkIdle();
        }));
        page_->RunUiCompletions();
    }
    // The function page the sound effects panel is on (the window's tab switches it).
    void ShowEffectsPage()
    {
        auto* pages = static_cast<dui::CTabLayoutUI*>(
            harness_.Find("device_function_switch")->GetInterface("TabLayout"));
        ASSERT_NE(pages, nullptr);
        // Item 1 of the function tabs holds the sound effects panel.
        pages->SelectItem(1);
    }
    CVoice6533ControlUI& Panel()
    {
        return *static_cast<CVoice6533ControlUI*>(
            harness_.Find("Voice6533ControlItem")->GetInterface(CVoice6533ControlUI::kClassName));
    }
    // The settings as the profile file holds them.
    Json::Value StoredSettings() { return StoredEntry()["SystemSetStages"]; }
    // The profile file is read afresh on each call, so checks see what reached the file rather
    // than the controller's copy.
    Json::Value StoredEntry() { return readjsonFile(page_->GetProfilePath())["Device"][0]; }
    void Run(HeadsetAction action, int argument = 0)
    {
        // Every message given to the question callback must be a text key, such as
        // "message_text_5". It is recorded and answered with answer_, so a test sets answer_ to 0
        // to cancel.
        RunHeadsetAction(page_, action, argument, [this](std::string_view text, bool isKey, int) {
            EXPECT_TRUE(isKey);
            messages_.emplace_back(text);
            return answer_;
        });
        Settle();
    }
    // A name in the panel's box saves the current sliders under it. An empty name stores them into
    // the selected custom equaliser instead.
    void SaveNamed(const std::string& name)
    {
        Panel().SetCustomEqNameText(name);
        Run(HeadsetAction::SaveCustomEq);
    }

    // Sets ORVANT_EXE_DIR to the source folder for the fixture's lifetime. Being the first member,
    // it is set before library_ and the harness are made.
    ScopedEnv exeDir_{"ORVANT_EXE_DIR", std::string(ORVANT_SOURCE_DIR)};
    // Declared before the harness, so it is destroyed after it and stays valid while the page is
    // torn down.
    FakeAudioLibrary library_;
    dui::testing::CUiTestHarness harness_{{998, 465}};
    // Makes the page class for the "NimbrelHS6533Device" control and maps each custom control name
    // to its own layout file.
    PageFactory factory_{harness_.Manager(),
                         "NimbrelHS6533Device",
                         [] { return new CNimbrelHS6533PageUI; },
                         {{"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
                          {"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
                          {"Voice6533SetControlUI", "XML\\CustomControlXML\\Voice6533Control.xml"},
                          {"MagicSetControlUI", "XML\\CustomControlXML\\MagicControl.xml"},
                          {"VirtualSetControlUI", "XML\\CustomControlXML\\VirtualSet.xml"}}};
    CNimbrelHS6533PageUI* ui_ = nullptr;
    CNimbrelHS6533Device* page_ = nullptr; // the page's controller
    std::vector<std::string> messages_;
    int answer_ = 1; // the button a question is answered with (1: OK)
};

TEST_F(HeadsetPage, StartReadsTheLibraryStateOntoThePage)
{
    Build();
    EXPECT_EQ(CHeadsetAudio::Playback().record.id, 9u) << "the headset's own output, though listed second";
    EXPECT_EQ(CHeadsetAudio::Microphone().record.id, 3u) << "a microphone whatever its flag";
    const HeadsetSettingsRecord s = page_->GetHeadsetSettings();
    EXPECT_EQ(s.MicInSelect, 1);
    EXPECT_EQ(s.MicInValue, 29);
    EXPECT_EQ(s.MicMoniterSelect, 0);
    EXPECT_EQ(s.MicMoniterValue, 50);
    EXPECT_EQ(s.MagicType, 0) << "a selection of 7 leaves the effect as it was";
    EXPECT_EQ(Panel().GetMicInLevel(), 29);
    EXPECT_TRUE(harness_.Find("6533_MicIn_option")->IsSelected());
    EXPECT_FALSE(harness_.Find("6533_MicMoniter_option")->IsSelected());
    // Properties that could not be read were made with 0.
    EXPECT_EQ(library_.WritesOf("Enable_ENC_LFX"), std::vector<double>{0});
    EXPECT_TRUE(library_.WritesOf("Enable_EQ_GFX").empty()) << "it was readable";

    // With the feature list read as given, the equaliser and monitor layouts are enabled, but the
    // voice changer is not.
    EXPECT_TRUE(harness_.Find("6533_eq_layout")->IsEnabled());
    EXPECT_TRUE(harness_.Find("6533_MicMoniter_layout")->IsEnabled());
    EXPECT_EQ(s.EqType, 0) << "the shipped profile chooses no preset";
    // Panel bands are numbered 0 to 9.
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(Panel().GetEqBandSlider(b), 0) << "an equaliser that is off stands flat, band " << b;
    EXPECT_FALSE(harness_.Find("magic_enable_option")->IsEnabled()) << "no voice changer on this machine";
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HeadsetPage, WhatTheLibraryCannotDoIsDisabledAndSaidOnce)
{
    struct Case
    {
        const char* name;
        bool loaded;
        const char* features;
        std::vector<std::string> messages;
        int micLevel;
    };
    // Both cases disable the equaliser and microphone layouts. With no library nothing is read, so
    // the level stays at the profile's 80 and no message is shown. A malformed feature list is
    // reported once, yet the mic level is still read as 29.
    const Case cases[] = {
        {"no library: the profile's level stays", false, "263,0,0,0,10,0,1", {}, 80},
        {"two commas together: the features stay unknown",
         true,
         "263,0,,0,10,0,1",
         {"UpdateAPOAvailable failed!"},
         29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh endpoints and messages, so one case's start does not feed
        // the next.
        CHeadsetAudio::ResetEndpoints();
        library_.loaded = c.loaded;
        library_.values["GetSupportFeature"] = c.features;
        messages_.clear();
        if (page_)
            page_->StopAllWork(); // the next layout replaces the page
        Build();
        EXPECT_EQ(messages_, c.messages);
        EXPECT_FALSE(harness_.Find("6533_eq_layout")->IsEnabled());
        EXPECT_FALSE(harness_.Find("6533_MicIn_layout")->IsEnabled());
        EXPECT_EQ(page_->GetHeadsetSettings().MicInValue, c.micLevel);
    }
}

TEST_F(HeadsetPage, PresetWritesItsBandsAndIsStored)
{
    Build();
    library_.writes.clear(); // what the start made sure of
    // Preset 5 turns the equaliser on and writes all ten EQ_Slider properties, each 0 for this
    // preset.
    Run(HeadsetAction::EqPreset, 5);
    EXPECT_EQ(library_.WritesOf("Enable_EQ_GFX"), std::vector<double>{1});
    // Library properties are numbered 1 to 10 and panel bands 0 to 9, so EQ_Slider8 is band 7.
    for (int b = 1; b <= 10; ++b)
        EXPECT_EQ(library_.WritesOf("EQ_Slider" + std::to_string(b)), std::vector<double>{0}) << b;
    EXPECT_EQ(StoredSettings()["EqType"].asInt(), 5);
    EXPECT_EQ(Panel().GetEqType(), 5);
    EXPECT_FALSE(harness_.Find("custom_eq_option_layout")->IsEnabled());

    Run(HeadsetAction::EqPreset, 1);
    EXPECT_EQ(library_.WritesOf("EQ_Slider8").back(), 12);
    EXPECT_EQ(Panel().GetEqBandSlider(7), 12);

    // Presets 0 and 14 are out of range. They write nothing, and the stored preset stays 1.
    const size_t writes = library_.writes.size();
    Run(HeadsetAction::EqPreset, 0);
    Run(HeadsetAction::EqPreset, 14);
    EXPECT_EQ(library_.writes.size(), writes) << "no such preset";
    EXPECT_EQ(StoredSettings()["EqType"].asInt(), 1);
}

TEST_F(HeadsetPage, MovingABandOfAPresetMakesAnUnsavedCustomEqualiser)
{
    Build();
    Run(HeadsetAction::EqPreset, 2);
    Panel().SetEqBandSlider(3, 6);
    // The argument is the panel band, so band 3 writes EQ_Slider4. The type becomes 13 with custom
    // selection -1, held only by the controller, so the file still has preset 2.
    Run(HeadsetAction::EqBand, 3);
    EXPECT_EQ(library_.WritesOf("EQ_Slider4").back(), 6);
    EXPECT_EQ(page_->GetHeadsetSettings().EqType, 13);
    EXPECT_EQ(page_->GetHeadsetSettings().CustomEqSeletIndex, -1);
    EXPECT_EQ(Panel().GetEqType(), 13);
    EXPECT_TRUE(harness_.Find("custom_eq_option_layout")->IsEnabled());
    EXPECT_EQ(StoredSettings()["EqType"].asInt(), 2) << "nothing is written to the profile";
}

TEST_F(HeadsetPage, CustomEqualisersAreSavedByNameAndDeletedWithTheirBands)
{
    Build();
    // Type 13 is the custom equaliser. Each save below sets band 0 to its index plus one, so Night
    // holds 1, Game 2 and Film 3.
    Run(HeadsetAction::EqPreset, 13);
    const std::string names[] = {"Night", "Game", "Film"};
    for (int i = 0; i < 3; ++i) {
        Panel().SetEqBandSlider(0, i + 1);
        SaveNamed(names[i]);
    }
    EXPECT_EQ(page_->GetCustomEqNames(), std::vector<std::string>(std::begin(names), std::end(names)));
    // The newest save, Film, is selected.
    EXPECT_EQ(Panel().GetCustomEqSelection(), 2);
    EXPECT_EQ(Panel().GetCustomEqNameText(), "") << "the name box empties";
    EXPECT_EQ(StoredEntry()["CustomEQHzValueInfo"][2][0]["value"].asInt(), 3);

    SaveNamed("night");
    // "night" matches "Night" when case is ignored, so the save is refused with one message and
    // the count stays 3.
    EXPECT_EQ(messages_, std::vector<std::string>{"message_text_5"})
        << "names differing in case are the same";
    EXPECT_EQ(Panel().GetCustomEqCount(), 3);

    // An empty name stores the sliders into the chosen one, under its name.
    Panel().SelectCustomEq(0);
    // Night, chosen at index 0, gets band 9 set to -7 and is saved in place.
    Panel().SetEqBandSlider(9, -7);
    SaveNamed("");
    EXPECT_EQ(StoredEntry()["CustomEQHzValueInfo"][0][9]["value"].asInt(), -7);
    EXPECT_EQ(StoredEntry()["CustomEQNameInfo"][0]["Name"].asString(), "Night");

    // Deleting asks first; cancelled, nothing goes. With none chosen, the user is told to choose one.
    messages_.clear();
    // Selection -1 means none is chosen, which gives the first message. Selecting Game and
    // answering 0 gives the question but deletes nothing.
    Panel().SelectCustomEq(-1);
    Run(HeadsetAction::DeleteCustomEq);
    Panel().SelectCustomEq(1);
    answer_ = 0;
    Run(HeadsetAction::DeleteCustomEq);
    EXPECT_EQ(messages_, (std::vector<std::string>{"message_text_eq_none_chosen", "message_text_eq_delete"}));
    EXPECT_EQ(page_->GetCustomEqNames(), std::vector<std::string>(std::begin(names), std::end(names)));
    answer_ = 1;

    // Deleting the middle one: the later one moves up with its bands.
    Run(HeadsetAction::DeleteCustomEq);
    // Game at index 1 was deleted, so Film moves to 1 with band 0 still 3. The selection goes to
    // Night at 0, and Night's bands are written, its band 9 of -7 showing as EQ_Slider10.
    const Json::Value entry = StoredEntry();
    ASSERT_EQ(entry["CustomEQNameInfo"].size(), 2u);
    EXPECT_EQ(entry["CustomEQNameInfo"][1]["Name"].asString(), "Film");
    EXPECT_EQ(entry["CustomEQHzValueInfo"][1][0]["value"].asInt(), 3);
    EXPECT_EQ(Panel().GetCustomEqSelection(), 0);
    EXPECT_EQ(library_.WritesOf("EQ_Slider10").back(), -7) << "the equaliser shown is the one heard";

    // Deletes Night, the selection, leaving Film, which is then chosen and deleted. With none
    // left, the type falls back to preset 1, and the file records it.
    Run(HeadsetAction::DeleteCustomEq);
    Panel().SelectCustomEq(0);
    Run(HeadsetAction::DeleteCustomEq);
    EXPECT_EQ(Panel().GetEqType(), 1) << "without custom equalisers the first preset is chosen";
    EXPECT_FALSE(harness_.Find("custom_eq_option_layout")->IsEnabled());
    EXPECT_EQ(StoredEntry()["CustomEQNameInfo"].size(), 0u);
    EXPECT_EQ(StoredSettings()["EqType"].asInt(), 1);
}

TEST_F(HeadsetPage, TwentyCustomEqualisersAreTheMost)
{
    Build();
    Run(HeadsetAction::EqPreset, 13);
    // SaveCustomEq is called directly and returns 1 for each of the 20 saves; nothing is settled
    // in between.
    for (int i = 0; i < CNimbrelHS6533Device::kMaxCustomEqs; ++i) {
        Panel().SetCustomEqNameText("eq" + std::to_string(i));
        ASSERT_EQ(page_->SaveCustomEq(), 1);
    }
    // Each refusal is told.
    SaveNamed("one more");
    // The 21st save is refused with the full message and the count stays 20. An empty name with
    // nothing selected then gives the no-name message.
    EXPECT_EQ(Panel().GetCustomEqCount(), 20);
    Panel().SelectCustomEq(-1);
    SaveNamed("");
    EXPECT_EQ(messages_, (std::vector<std::string>{"message_text_eq_full", "message_text_eq_no_name"}));
}

TEST_F(HeadsetPage, MicrophoneAndMonitorChangesAreStoredOnlyWhenTheLibraryTookThem)
{
    Build();
    Panel().SetMicInLevel(42);
    // Level 42 is written as the float scalar 0.42, hence the tolerance. The file stores 42
    // because the library accepted it.
    Run(HeadsetAction::MicInLevel);
    ASSERT_EQ(library_.WritesOf("VolumeScalarControl").size(), 1u);
    EXPECT_NEAR(library_.WritesOf("VolumeScalarControl")[0], 0.42, 1e-6);
    EXPECT_EQ(StoredSettings()["MicInValue"].asInt(), 42);

    // The microphone started unmuted (MuteControl 0), so this action writes 1 and unselects the
    // option.
    Run(HeadsetAction::MicInMute);
    EXPECT_EQ(library_.WritesOf("MuteControl").back(), 1);
    EXPECT_FALSE(harness_.Find("6533_MicIn_option")->IsSelected());
    EXPECT_EQ(StoredSettings()["MicInSelect"].asInt(), 0);

    // The monitor started muted (AAMuteControl 1), so this action writes 0 and stores it as
    // selected.
    Run(HeadsetAction::MonitorMute);
    EXPECT_EQ(library_.WritesOf("AAMuteControl").back(), 0) << "the monitor was off: now on";
    EXPECT_EQ(StoredSettings()["MicMoniterSelect"].asInt(), 1);

    // From here the level 77 is refused, so the file keeps 50. The next press writes 0 and is
    // refused, leaving 0 stored. The press after that writes 1, so MuteControl's writes end 1, 0,
    // 1.
    library_.refused = {"AAVolumeScalarControl", "MuteControl"};
    Panel().SetMonitorLevel(77);
    Run(HeadsetAction::MonitorLevel);
    EXPECT_EQ(StoredSettings()["MicMoniterValue"].asInt(), 50);
    Run(HeadsetAction::MicInMute);
    EXPECT_EQ(StoredSettings()["MicInSelect"].asInt(), 0) << "the refused unmute is not stored";
    Run(HeadsetAction::MicInMute);
    EXPECT_EQ(library_.WritesOf("MuteControl").back(), 1) << "the switch went on flipping";
}

// Volume, mute, monitor and equaliser, with noise cancellation and the reverb; no surround.
constexpr const char* kEffectFeatures = "0x40307,0,0,0,10,0,1";
// The same with the surround.
constexpr const char* kAllEffectFeatures = "0x40707,0,0,0,10,0,1";

TEST_F(HeadsetPage, AnEffectTheLibraryLacksIsDisabledWithItsReason)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> reason; // the library's answer; none: it does not say
        const char* toolTip;
    };
    // A reason from the library becomes the surround option's tooltip word for word. Without one,
    // the panel's own text key is used.
    const Case cases[] = {
        {"the library says why", "the head model file headset-hrir-7.1.wav is missing",
         "the head model file headset-hrir-7.1.wav is missing"},
        {"it does not say: the panel's own words", std::nullopt,
         "virtual_surround_is_not_available_on_this_system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHeadsetAudio::ResetEndpoints();
        library_.values["GetSupportFeature"] = kEffectFeatures;
        // Erased on every pass, so the second case finds no reason left over from the first.
        library_.values.erase(audioconf::kUnavailableReason);
        if (c.reason)
            library_.values[audioconf::kUnavailableReason] = *c.reason;
        if (page_)
            page_->StopAllWork();
        Build();
        ShowEffectsPage();
        const dui::CControlUI* surround = harness_.Find("hs_surround_option");
        EXPECT_FALSE(surround->IsEnabled());
        EXPECT_EQ(surround->GetRawToolTip(), c.toolTip);
        EXPECT_TRUE(harness_.Find("virtualset_unavailable_text")->IsVisible());
        // What the library offers is usable; the reverb's settings wait for its switch.
        EXPECT_TRUE(harness_.Find("hs_reverb_option")->IsEnabled());
        EXPECT_EQ(harness_.Find("hs_reverb_option")->GetRawToolTip(), "reverb");
        EXPECT_TRUE(harness_.Find("hs_noise_option")->IsEnabled());
        EXPECT_FALSE(harness_.Find("hs_noise_unavailable_text")->IsVisible());
        // The room slider stays disabled while the reverb switch is off.
        EXPECT_FALSE(harness_.Find("hs_reverb_room_slider")->IsEnabled());
    }
    // Once the library offers it, the switch is usable and says what it is again.
    CHeadsetAudio::ResetEndpoints();
    // Rebuilt with the surround offered: the tooltip returns to its name key and the unavailable
    // text hides.
    library_.values["GetSupportFeature"] = kAllEffectFeatures;
    page_->StopAllWork();
    Build();
    ShowEffectsPage();
    EXPECT_TRUE(harness_.Find("hs_surround_option")->IsEnabled());
    EXPECT_EQ(harness_.Find("hs_surround_option")->GetRawToolTip(), "virtual_7_1_surround");
    EXPECT_FALSE(harness_.Find("virtualset_unavailable_text")->IsVisible());
}

TEST_F(HeadsetPage, EffectSwitchesReachTheLibraryAndAreRestoredAtStart)
{
    // Set before Build, so the surround is offered from the start.
    library_.values["GetSupportFeature"] = kAllEffectFeatures;
    Build();
    auto& effects = *static_cast<CHeadsetEffectsUI*>(
        harness_.Find("HeadsetEffectsItem")->GetInterface(CHeadsetEffectsUI::kClassName));
    // A click flips the switch before the notification comes.
    const auto click = [&](HeadsetEffect effect, HeadsetAction action) {
        // The panel's switch is flipped first, as a click would, and the action then reads it.
        effects.SetEffectSwitch(effect, !effects.IsEffectSwitchOn(effect));
        Run(action);
    };
    library_.writes.clear();
    click(HeadsetEffect::NoiseCancel, HeadsetAction::NoiseCancel);
    EXPECT_EQ(library_.WritesOf("Enable_ENC_LFX"), std::vector<double>{1});
    EXPECT_EQ(StoredSettings()["NoiseEnable"].asInt(), 1);

    // The reverb goes on with the room chosen before: its settings are written first.
    effects.SetReverbSettings(7, 80);
    // Room 7 and size 80 were set while the reverb was off. Turning it on writes them before the
    // enable, each without a parameter block, recorded as 0x7FFFFFFF.
    library_.writes.clear();
    click(HeadsetEffect::Reverb, HeadsetAction::Reverb);
    const std::vector<FakeAudioLibrary::Write> reverb = {{"RFX_ENVIRONMENT", 7, 0x7FFFFFFF},
                                                         {"RFX_ROOMSIZE", 80, 0x7FFFFFFF},
                                                         {"Enable_RFX_GFX", 1, 0x7FFFFFFF}};
    EXPECT_EQ(library_.writes, reverb);
    EXPECT_TRUE(harness_.Find("hs_reverb_room_slider")->IsEnabled());
    // With the reverb on, new settings are written again along with the enable as 1.
    effects.SetReverbSettings(12, 30);
    Run(HeadsetAction::ReverbSetting);
    EXPECT_EQ(library_.WritesOf("RFX_ROOMSIZE").back(), 30);
    EXPECT_EQ(library_.WritesOf("Enable_RFX_GFX").back(), 1) << "a setting leaves the reverb on";

    library_.writes.clear();
    click(HeadsetEffect::Surround, HeadsetAction::Surround);
    ASSERT_EQ(library_.writes.size(), 1u);
    // The surround's write is the only one, and it carries a parameter block whose first int32 is
    // 4.
    EXPECT_EQ(library_.writes[0], (FakeAudioLibrary::Write{"VirtualSurroundEffectControl", 1, 4}))
        << "the surround's parameter block starts with 4";
    // The effect switches and the audio settings share one SystemSetStages object in the file.
    const Json::Value stored = StoredSettings();
    EXPECT_EQ(stored["ReverbEnable"].asInt(), 1);
    EXPECT_EQ(stored["ReverbEnvironment"].asInt(), 12);
    EXPECT_EQ(stored["ReverbRoomSize"].asInt(), 30);
    EXPECT_EQ(stored["SurroundEnable"].asInt(), 1);
    EXPECT_EQ(stored["MicInValue"].asInt(), 29) << "the audio settings stay beside them";

    // A change the library refuses: the switch shows the setting again, which stays.
    library_.refused = {"Enable_ENC_LFX"};
    // Noise cancelling is on, so this click turns it off. The library refuses, the switch is set
    // back on, and the file keeps 1.
    click(HeadsetEffect::NoiseCancel, HeadsetAction::NoiseCancel);
    EXPECT_TRUE(effects.IsEffectSwitchOn(HeadsetEffect::NoiseCancel));
    EXPECT_EQ(StoredSettings()["NoiseEnable"].asInt(), 1);
    library_.refused.clear();

    // The next start hands the library what the profile keeps and shows it.
    CHeadsetAudio::ResetEndpoints();
    // The rebuild starts with no writes recorded. The start writes the stored effects to the
    // library (noise 1, reverb 1 with environment 12, surround 1), and the panel shows them, room
    // size 30 included.
    library_.writes.clear();
    page_->StopAllWork();
    Build();
    EXPECT_EQ(library_.WritesOf("Enable_ENC_LFX").back(), 1);
    EXPECT_EQ(library_.WritesOf("Enable_RFX_GFX").back(), 1);
    EXPECT_EQ(library_.WritesOf("RFX_ENVIRONMENT").back(), 12);
    EXPECT_EQ(library_.WritesOf("VirtualSurroundEffectControl").back(), 1);
    auto& again = *static_cast<CHeadsetEffectsUI*>(
        harness_.Find("HeadsetEffectsItem")->GetInterface(CHeadsetEffectsUI::kClassName));
    EXPECT_TRUE(again.IsEffectSwitchOn(HeadsetEffect::Surround));
    EXPECT_EQ(again.GetRoomSize(), 30);
    EXPECT_EQ(page_->GetHeadsetEffects().NoiseEnable, 1);
}

} // namespace
} // namespace orvant_test
