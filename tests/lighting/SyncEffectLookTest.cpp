// The look of the synchronised effect, as a table: for each effect type, with and without the hue wheel
// and in either breathing direction, the entries of the first steps at set clock values are folded into
// one digest. Run with ORVANT_RECORD_LOOK=1 to print the table again after a change that is meant.

#include "lighting/SyncEffect.h"

#include "tests/lighting/LookTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace lighting_test {
namespace {

// name: type, c with the hue wheel or s one colour, u upwards or d downwards.
const std::map<std::string, uint32_t> kSyncLook = {
    {"0 cu", 0x24E39ABB}, {"0 cd", 0x016E35ED}, {"0 su", 0x19699537}, {"0 sd", 0xE9E944C1},
    {"1 cu", 0x9B15F8D5}, {"1 cd", 0x9B15F8D5}, {"1 su", 0x9B15F8D5}, {"1 sd", 0x9B15F8D5},
    {"2 cu", 0x1B38EE41}, {"2 cd", 0x1B38EE41}, {"2 su", 0xE689DF6D}, {"2 sd", 0xE689DF6D},
    {"3 cu", 0x99B61077}, {"3 cd", 0x99B61077}, {"3 su", 0x99B61077}, {"3 sd", 0x99B61077},
    {"4 cu", 0x02187E45}, {"4 cd", 0x02187E45}, {"4 su", 0x02187E45}, {"4 sd", 0x02187E45},
    {"5 cu", 0x0DD717E5}, {"5 cd", 0x0DD717E5}, {"5 su", 0x0DD717E5}, {"5 sd", 0x0DD717E5},
};

TEST(SyncEffectLook, EveryTypeLooksAsRecorded)
{
    std::map<std::string, std::function<uint32_t()>> cases;
    for (int type = 0; type <= 5; ++type)
        for (bool seven : {true, false})
            for (bool up : {true, false})
                cases[std::to_string(type) + (seven ? " c" : " s") + (up ? "u" : "d")] = [=] {
                    CSyncFrameGenerator generator;
                    const SyncEffect effect{
                        static_cast<uint8_t>(type),          3,   4,   static_cast<uint8_t>(up ? 1 : 0),
                        static_cast<uint8_t>(seven ? 1 : 0), 200, 100, 50};
                    look::Digest d;
                    for (uint32_t step = 0; step < 40; ++step)
                        d.Add(generator.Step(effect, 1000u + step * 700u).value_or(0xDEADBEEF));
                    return d.value;
                };
    look::CheckLooks(cases, true, kSyncLook);
}

} // namespace
} // namespace lighting_test
