// The headset's audio and voice-changer panels: what they show and read back, and what they answer
// when a control is missing.
#include "panels/MagicControlUI.h"
#include "panels/Voice6533ControlUI.h"

#include "dui/DialogBuilder.h"
#include "dui/Option.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A panel built from a layout text with the panel classes.
template <class Panel>
struct Built
{
    explicit Built(const std::string& layout)
    {
        struct Factory : dui::IDialogBuilderCallback
        {
            dui::CControlUI* CreateControl(std::string_view name) override
            {
                if (name == CVoice6533ControlUI::kClassName)
                    return new CVoice6533ControlUI;
                if (name == CMagicControlUI::kClassName)
                    return new CMagicControlUI;
                return nullptr;
            }
        } factory;
        root.reset(dui::CDialogBuilder().Create(std::string_view(layout), {}, &factory, nullptr));
        panel = root ? static_cast<Panel*>(root->GetInterface(Panel::kClassName)) : nullptr;
    }
    bool Selected(const std::string& name) { return panel->FindSubControl(name)->IsSelected(); }
    std::unique_ptr<dui::CControlUI> root;
    Panel* panel = nullptr;
};

std::string AudioLayout()
{
    std::string xml = "<Voice6533Control>";
    for (int n = 1; n <= 13; ++n)
        xml += "<Option name=\"6533_eq_option_" + std::to_string(n) + "\" group=\"eq\"/>";
    xml += "<Slider name=\"6533_eq_hz_slider_0\" min=\"-20\" max=\"20\"/>"
           "<HorizontalLayout name=\"custom_eq_option_layout\"><Combo name=\"custom_eq_name_combo\"/>"
           "<Edit name=\"custom_eq_name_edit\"/></HorizontalLayout></Voice6533Control>";
    return xml;
}

TEST(HeadsetPanels, PresetsSelectOneOrNone)
{
    Built<CVoice6533ControlUI> audio(AudioLayout());
    ASSERT_NE(audio.panel, nullptr);
    audio.panel->SelectEqType(4);
    EXPECT_TRUE(audio.Selected("6533_eq_option_4"));
    EXPECT_EQ(audio.panel->GetEqType(), 4);
    audio.panel->SelectEqType(14);
    EXPECT_EQ(audio.panel->GetEqType(), 0);
    for (int n = 1; n <= 13; ++n)
        EXPECT_FALSE(audio.Selected("6533_eq_option_" + std::to_string(n))) << n;
}

TEST(HeadsetPanels, CustomNamesAreShownAsTypedAndChoosingOneEmptiesTheNameBox)
{
    Built<CVoice6533ControlUI> audio(AudioLayout());
    audio.panel->AddCustomEqName("message_text_5");
    audio.panel->AddCustomEqName("Night");
    EXPECT_EQ(audio.panel->GetCustomEqCount(), 2);
    EXPECT_EQ(audio.panel->GetCustomEqName(0), "message_text_5") << "a name, not a language key";
    audio.panel->SetCustomEqNameText("draft");
    audio.panel->SelectCustomEq(1);
    EXPECT_EQ(audio.panel->GetCustomEqSelection(), 1);
    EXPECT_EQ(audio.panel->GetCustomEqNameText(), "");
    audio.panel->RemoveCustomEqAt(0);
    EXPECT_EQ(audio.panel->GetCustomEqName(0), "Night");
    EXPECT_EQ(audio.panel->GetCustomEqName(5), "");
    audio.panel->ClearCustomEqNames();
    EXPECT_EQ(audio.panel->GetCustomEqCount(), 0);
}

TEST(HeadsetPanels, MissingControlsAnswerNothing)
{
    Built<CVoice6533ControlUI> audio("<Voice6533Control/>");
    ASSERT_NE(audio.panel, nullptr);
    audio.panel->SetEqBandSlider(3, 5);
    EXPECT_EQ(audio.panel->GetEqBandSlider(3), -1);
    EXPECT_EQ(audio.panel->GetMicInLevel(), -1);
    EXPECT_EQ(audio.panel->GetMonitorLevel(), -1);
    EXPECT_EQ(audio.panel->GetCustomEqSelection(), -1);
    EXPECT_EQ(audio.panel->GetCustomEqCount(), 0);
    EXPECT_EQ(audio.panel->GetCustomEqNameText(), "");

    Built<CMagicControlUI> magic("<MagicControl/>");
    ASSERT_NE(magic.panel, nullptr);
    magic.panel->SetMagicSwitch(true);
    EXPECT_FALSE(magic.panel->IsMagicSwitchOn());
}

TEST(HeadsetPanels, VoiceChangerEffectsFollowTheSwitchAndTheMachine)
{
    std::string xml = "<MagicControl><CheckBox name=\"magic_enable_option\" tooltip=\"voice_changer_on\"/>"
                      "<HorizontalLayout name=\"magic_option_layout\">";
    for (int n = 1; n <= 4; ++n)
        xml += "<Option name=\"magic_option_" + std::to_string(n) + "\"/>";
    xml += "</HorizontalLayout></MagicControl>";
    Built<CMagicControlUI> magic(xml);
    dui::CControlUI* effects = magic.panel->FindSubControl("magic_option_layout");
    magic.panel->SetMagicSwitch(true);
    EXPECT_TRUE(magic.panel->IsMagicSwitchOn());
    EXPECT_TRUE(effects->IsEnabled());
    magic.panel->SelectMagicEffect(3);
    EXPECT_TRUE(magic.Selected("magic_option_3"));
    magic.panel->SelectMagicEffect(0);
    EXPECT_FALSE(magic.Selected("magic_option_3"));

    // Each effect, not only their row, is usable only with the switch on, and looks it.
    magic.panel->SetMagicSwitch(false);
    EXPECT_FALSE(magic.panel->FindSubControl("magic_option_1")->IsEnabled());
    magic.panel->SetMagicSwitch(true);
    EXPECT_TRUE(magic.panel->FindSubControl("magic_option_1")->IsEnabled());

    // Without a voice changer the switch and every effect are disabled and say why; with one again
    // they are back as the layout made them.
    const std::string names[] = {"magic_enable_option", "magic_option_1", "magic_option_2", "magic_option_3",
                                 "magic_option_4"};
    magic.panel->EnableVoiceChanger(false);
    EXPECT_FALSE(effects->IsEnabled());
    magic.panel->SetMagicSwitch(true);
    EXPECT_FALSE(effects->IsEnabled()) << "no voice changer on the machine";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(magic.panel->FindSubControl(name)->IsEnabled());
        EXPECT_EQ(magic.panel->FindSubControl(name)->GetRawToolTip(), CMagicControlUI::kUnavailableText);
    }
    // The audio library's own reason, when it gives one, is the tool tip.
    const std::string reason = "the LADSPA plug-in ringmod_1188 (swh-plugins) is not installed";
    magic.panel->EnableVoiceChanger(false, reason);
    for (const std::string& name : names)
        EXPECT_EQ(magic.panel->FindSubControl(name)->GetRawToolTip(), reason) << name;
    magic.panel->EnableVoiceChanger(true);
    EXPECT_EQ(magic.panel->FindSubControl("magic_enable_option")->GetRawToolTip(), "voice_changer_on");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(magic.panel->FindSubControl(name)->IsEnabled());
    }
    EXPECT_EQ(magic.panel->FindSubControl("magic_option_2")->GetRawToolTip(), "");
}

} // namespace
