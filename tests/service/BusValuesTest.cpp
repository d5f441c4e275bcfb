// The session bus service's value rules: what people write for colours, effect names and directions
// is taken or refused with a sentence naming what is wrong.

#include "service/bus/BusValues.h"

#include <gtest/gtest.h>

namespace {

using bus::Checked;
using bus::Error;

// Returns the Error's message, or an empty string when the value was taken, so failure output
// always has something to print.
template <class T>
std::string RefusalOf(const Checked<T>& checked)
{
    const Error* error = std::get_if<Error>(&checked);
    return error ? error->message : std::string();
}

TEST(BusValues, ColoursInEveryWrittenFormAndTheirRefusals)
{
    struct Case
    {
        const char* text;
        uint32_t colour;     // when taken
        const char* refusal; // a part of the sentence, when refused
    };
    // Hex is taken with or without '#', in any case, and must have exactly six digits. A decimal
    // triple may have spaces around each number, so " 0, 128 ,255 " gives 0x0080FF. A component
    // outside 0..255 is "out of range"; a wrong count, an empty field, empty text or a word is
    // "not a colour".
    const Case cases[] = {
        {"#12AbEf", 0x12ABEF, nullptr},       {"12abef", 0x12ABEF, nullptr},
        {" 0, 128 ,255 ", 0x0080FF, nullptr}, {"255,255,255", 0xFFFFFF, nullptr},
        {"#12345", 0, "is not a colour"},     {"#1234567", 0, "is not a colour"},
        {"#12345g", 0, "is not a colour"},    {"300,0,0", 0, "out of range"},
        {"-1,0,0", 0, "out of range"},        {"1,2", 0, "is not a colour"},
        {"1,2,3,4", 0, "is not a colour"},    {"1,,3", 0, "is not a colour"},
        {"", 0, "is not a colour"},           {"red", 0, "is not a colour"},
    };
    for (const Case& c : cases) {
        const Checked<uint32_t> checked = bus::ParseColour(c.text);
        if (c.refusal) {
            EXPECT_NE(RefusalOf(checked).find(c.refusal), std::string::npos)
                << c.text << ": " << RefusalOf(checked);
            // Every refusal of a colour is of kind InvalidArgument.
            EXPECT_EQ(std::get<Error>(checked).kind, bus::ErrorKind::InvalidArgument) << c.text;
        } else {
            ASSERT_TRUE(std::holds_alternative<uint32_t>(checked)) << c.text << ": " << RefusalOf(checked);
            EXPECT_EQ(std::get<uint32_t>(checked), c.colour) << c.text;
        }
    }
    // Written back in upper case with a leading '#'.
    EXPECT_EQ(bus::ColourText(0x0080FF), "#0080FF");
}

TEST(BusValues, NamesMatchWithoutCaseSpacesOrDashesAndARefusalListsTheChoices)
{
    const std::vector<std::string> effects = {"Wave", "Spectrum Cycle", "Four-Colour Blink"};
    // Case, spaces, dashes and underscores are all ignored, and the result is the list's own
    // spelling.
    EXPECT_EQ(std::get<std::string>(bus::MatchName("spectrum-cycle", effects, "effect")), "Spectrum Cycle");
    EXPECT_EQ(std::get<std::string>(bus::MatchName("FOUR_COLOUR blink", effects, "effect")),
              "Four-Colour Blink");
    const std::string refusal = RefusalOf(bus::MatchName("wobble", effects, "effect"));
    EXPECT_NE(refusal.find("There is no effect \"wobble\""), std::string::npos) << refusal;
    // The refusal lists the choices in their given order, joined by ", ".
    EXPECT_NE(refusal.find("Wave, Spectrum Cycle, Four-Colour Blink"), std::string::npos) << refusal;
    // An empty name never matches, even a list with an empty entry.
    EXPECT_TRUE(std::holds_alternative<Error>(bus::MatchName("", {""}, "effect")));
    // An empty list is refused as NotSupported rather than InvalidArgument.
    EXPECT_EQ(std::get<Error>(bus::MatchName("x", {}, "equaliser preset")).kind,
              bus::ErrorKind::NotSupported);
}

TEST(BusValues, DirectionsAndLevels)
{
    // "Forward" is taken as "right".
    EXPECT_EQ(std::get<std::string>(bus::ParseDirection("Forward")), "right");
    EXPECT_EQ(std::get<std::string>(bus::ParseDirection("left")), "left");
    EXPECT_NE(RefusalOf(bus::ParseDirection("up")).find("use left or right"), std::string::npos);
    // CheckLevel returns no error inside the inclusive range, and a Result with a full sentence
    // outside it, whether above the top or below the bottom.
    EXPECT_FALSE(bus::CheckLevel(4, 0, 4, "speed"));
    const bus::Result above = bus::CheckLevel(5, 0, 4, "speed");
    ASSERT_TRUE(above);
    EXPECT_EQ(above->message, "The speed 5 is out of range: it goes from 0 to 4.");
    EXPECT_TRUE(bus::CheckLevel(0, 1, 5, "DPI stage"));
}

} // namespace
