// The functions a key takes over the session bus, by name: each category the key assignment panel
// offers gives the code of its table's row (the last name of each category included, so that a name
// list shorter than its table shows), a keyboard is offered no DPI function, and a name that is none
// is refused with a sentence naming what is offered.

#include "app/BusKeyFunctions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace {

constexpr KeyFunctionCode kCurrent{0x0021, 0x20, 0x00, 0x05};
constexpr KeyFunctionCode kOwn{0x0021, 0x20, 0x00, 0x04};

struct Case
{
    const char* function;
    bool keyboard;
    std::optional<KeyFunctionCode> code; // nothing: refused
    const char* sentence = "";           // part of the refusal
};

TEST(BusKeyFunctionsTest, NamesGiveTheirRowsCodeOrASentence)
{
    const Case cases[] = {
        {"default", true, kOwn},
        {"key:B", true, KeyFunctionCode{0x0021, 0x20, 0x00, 0x05}},
        {"KEY:left ctrl", false, KeyFunctionCode{0x0021, 0x20, 0x01, 0x00}},
        {"button:left", false, KeyFunctionCode{0x0021, 0x10, 0x01, 0x00}},
        {"Button:Back", true, KeyFunctionCode{0x0021, 0x10, 0x08, 0x00}},
        {"dpi:up", false, KeyFunctionCode{0x0021, 0x13, 1, 0}},
        {"dpi:cycle", false, KeyFunctionCode{0x0021, 0x13, 3, 0}},
        {"media:play_pause", true, KeyFunctionCode{0x0021, 0x30, 0xCD, 0x00}},
        {"media:Volume Up", true, KeyFunctionCode{0x0021, 0x30, 0xE9, 0x00}},
        {"media:mail", false, KeyFunctionCode{0x0021, 0x30, 0x8A, 0x01}},
        {"system:wake", true, KeyFunctionCode{0x0021, 0x40, 4, 0}},
        {"combination:Ctrl-C", true, KeyFunctionCode{0x0021, 0x20, 0x01, 0x06}},
        {"combination:ctrl-a", false, KeyFunctionCode{0x0021, 0x20, 0x01, 0x04}},
        {"dpi:up", true, std::nullopt, "A keyboard's key takes no dpi function."},
        {"media:nothing", true, std::nullopt,
         "There is no media function \"nothing\"; there are: media:player,"},
        {"button:", false, std::nullopt, "There is no button function \"\""},
        {"key:Nothing", true, std::nullopt, "There is no keyboard key \"Nothing\"."},
        {"jump", true, std::nullopt,
         "\"jump\" is not one a key takes: use default, key:NAME, button:NAME, media"},
        {"default:B", false, std::nullopt, "is not one a key takes"},
        {"", false, std::nullopt, "is not one a key takes"},
    };
    for (const Case& c : cases) {
        const bus::Checked<KeyFunctionCode> got =
            busfn::ParseKeyFunction(c.function, c.keyboard, kCurrent, kOwn);
        if (c.code) {
            ASSERT_TRUE(std::holds_alternative<KeyFunctionCode>(got))
                << c.function << ": " << std::get<bus::Error>(got).message;
            EXPECT_EQ(std::get<KeyFunctionCode>(got), *c.code) << c.function;
        } else {
            ASSERT_TRUE(std::holds_alternative<bus::Error>(got)) << c.function << " was taken";
            EXPECT_NE(std::get<bus::Error>(got).message.find(c.sentence), std::string::npos)
                << c.function << ": " << std::get<bus::Error>(got).message;
        }
    }
    // A keyboard is not told of DPI functions it cannot take.
    const bus::Checked<KeyFunctionCode> keyboard = busfn::ParseKeyFunction("jump", true, kCurrent, kOwn);
    EXPECT_EQ(std::get<bus::Error>(keyboard).message.find("dpi:"), std::string::npos);
}

} // namespace
