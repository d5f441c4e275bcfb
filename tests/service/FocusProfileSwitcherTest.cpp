// Which profile each device shows as the focus moves: linked profiles come to the front, the hand-chosen
// one comes back, only devices whose profile changes switch, and focus flapping asks for one switch per
// change of the wanted profile, never more.

#include "service/FocusProfileSwitcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Switches = std::vector<CFocusProfileSwitcher::Switch>;
constexpr int kKeyboard = 0;
constexpr int kMouse = 1;

FocusedProgram Focus(std::vector<std::string> names)
{
    return {std::move(names), "title"};
}

class FocusProfileSwitcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The keyboard links "xterm" and "foot" (two profiles), the mouse only "foot"; both start on
        // their first profile, chosen by hand.
        EXPECT_TRUE(
            switcher_.SetDevice(kKeyboard, {{"K1", {}}, {"K2", {"xterm"}}, {"K3", {"foot", "steam"}}}, "K1")
                .empty());
        EXPECT_TRUE(switcher_.SetDevice(kMouse, {{"M1", {}}, {"M2", {"Foot"}}}, "M1").empty());
    }
    CFocusProfileSwitcher switcher_;
};

TEST_F(FocusProfileSwitcherTest, FocusBringsLinkedProfilesAndTheHandChosenOneBack)
{
    struct Step
    {
        std::vector<std::string> focus;
        Switches switches;
    };
    const Step steps[] = {
        {{"xterm"}, {{kKeyboard, "K2"}}},
        {{"xterm", "XTerm"}, {}},                        // the same program again
        {{"foot"}, {{kKeyboard, "K3"}, {kMouse, "M2"}}}, // every device with a link
        {{"bash", "Steam"}, {{kMouse, "M1"}}},           // another name of the program, case ignored
        {{"gimp"}, {{kKeyboard, "K1"}}},                 // unlinked: the hand-chosen profiles
        {{}, {}},                                        // no window: still the hand-chosen ones
        {{"unknown", "foot"}, {{kKeyboard, "K3"}, {kMouse, "M2"}}}, // a fall-back name matches
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.focus.empty() ? std::string("(none)") : step.focus.front());
        EXPECT_EQ(switcher_.FocusChanged(Focus(step.focus)), step.switches);
    }
    EXPECT_EQ(switcher_.ActiveProfile(kKeyboard), "K3");
    EXPECT_EQ(switcher_.ActiveProfile(kMouse), "M2");
}

TEST_F(FocusProfileSwitcherTest, FlappingAsksOnlyForChangesOfTheWantedProfile)
{
    size_t switches = 0;
    for (int i = 0; i < 50; ++i) {
        for (const char* program : {"xterm", "steam", "foot", "xterm"})
            switches += switcher_.FocusChanged(Focus({program})).size();
    }
    // steam -> K3 and M2, foot -> nothing new, xterm -> K2 and M1: four per round, and one more for
    // the first xterm, which leaves the hand choice.
    EXPECT_EQ(switches, 1u + 50u * 4u);
    EXPECT_EQ(switcher_.ActiveProfile(kKeyboard), "K2");
    EXPECT_EQ(switcher_.ActiveProfile(kMouse), "M1");
}

TEST_F(FocusProfileSwitcherTest, AHandChoiceIsWhatComesBack)
{
    EXPECT_EQ(switcher_.FocusChanged(Focus({"xterm"})), (Switches{{kKeyboard, "K2"}}));
    // The user chooses K3 in the program's window (the focus is on it now, unlinked).
    EXPECT_EQ(switcher_.FocusChanged(Focus({"orvant-x80-pro"})), (Switches{{kKeyboard, "K1"}}));
    switcher_.HandChosen(kKeyboard, "K3");
    EXPECT_EQ(switcher_.ActiveProfile(kKeyboard), "K3");
    EXPECT_EQ(switcher_.FocusChanged(Focus({"xterm"})), (Switches{{kKeyboard, "K2"}}));
    EXPECT_EQ(switcher_.FocusChanged(Focus({"gimp"})), (Switches{{kKeyboard, "K3"}}));
    switcher_.HandChosen(7, "X"); // an unknown device: nothing
    EXPECT_EQ(switcher_.ActiveProfile(7), "");
}

TEST_F(FocusProfileSwitcherTest, ChangedLinksAndDevicesTakeEffectAtOnce)
{
    EXPECT_EQ(switcher_.FocusChanged(Focus({"xterm"})), (Switches{{kKeyboard, "K2"}}));
    // The link goes: back to the hand choice; a link to the focused program comes: its profile.
    EXPECT_EQ(switcher_.SetDevice(kKeyboard, {{"K1", {}}, {"K2", {}}, {"K3", {"foot"}}}, "K1"),
              (Switches{{kKeyboard, "K1"}}));
    EXPECT_EQ(switcher_.SetDevice(kMouse, {{"M1", {}}, {"M2", {"xterm"}}}, "M1"), (Switches{{kMouse, "M2"}}));
    // The first of two profiles linked to one program wins.
    EXPECT_EQ(switcher_.SetDevice(kKeyboard, {{"K1", {}}, {"K2", {"xterm"}}, {"K3", {"xterm"}}}, "K1"),
              (Switches{{kKeyboard, "K2"}}));
    // A device that comes while its program has the focus switches at once; one that goes is forgotten.
    EXPECT_EQ(switcher_.SetDevice(5, {{"P1", {}}, {"P2", {"XTERM"}}}, "P1"), (Switches{{5, "P2"}}));
    switcher_.RemoveDevice(5);
    EXPECT_EQ(switcher_.ActiveProfile(5), "");
    EXPECT_EQ(switcher_.FocusChanged(Focus({"gimp"})), (Switches{{kKeyboard, "K1"}, {kMouse, "M1"}}));
}

TEST(ProgramNamesTest, EmptyAndRepeatedNamesAreDropped)
{
    EXPECT_EQ(ProgramNames({"xterm", "", "XTerm", "xterm", "foot"}),
              (std::vector<std::string>{"xterm", "foot"}));
}

} // namespace
