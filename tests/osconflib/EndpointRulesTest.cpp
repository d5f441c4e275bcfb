// The audio configuration library's rules that need no sound server: the order of the endpoints it
// offers, and the module arguments it writes and reads back.

#include "tools/osconflib/EndpointRules.h"

#include <gtest/gtest.h>

namespace osconf {
namespace {

// Sets only the fields the ranking reads. The vendor property is written only for a non-empty
// vendor, so a default call leaves the property map without that key.
EndpointInfo Endpoint(uint32_t index, const std::string& name, const std::string& vendor = {},
                      bool monitor = false)
{
    EndpointInfo e;
    e.index = index;
    e.name = name;
    e.monitor = monitor;
    if (!vendor.empty())
        e.properties["device.vendor.id"] = vendor;
    return e;
}

TEST(EndpointRules, HeadsetEndpointsComeFirstWithoutFiltersOrMonitors)
{
    // Four endpoints go in and three come out: the endpoint named like the equaliser filter sink
    // is dropped.
    const auto outputs = RankOutputs({Endpoint(0, "speakers"), Endpoint(1, "orvant_headset_eq_1"),
                                      Endpoint(2, "usb_headset", "0C76"), Endpoint(3, "hdmi", "8086")});
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0].name, "usb_headset");
    EXPECT_EQ(outputs[0].record.type, audioconf::kTypeHeadsetOutput);
    EXPECT_EQ(outputs[1].name, "speakers");
    EXPECT_EQ(outputs[1].record.type, audioconf::kTypeOtherOutput);
    // The endpoint with a vendor that is not a headset ranks below the one with no vendor at all.
    EXPECT_EQ(outputs[2].name, "hdmi");

    // The monitor source is dropped. The lowercase "0c76" still ranks first, so the vendor
    // comparison ignores case.
    const auto inputs = RankInputs({Endpoint(0, "speakers.monitor", {}, true), Endpoint(4, "webcam"),
                                    Endpoint(5, "usb_headset_mic", "0c76")});
    ASSERT_EQ(inputs.size(), 2u);
    // The record id carries the endpoint index, 5 here.
    EXPECT_EQ(inputs[0].record.id, 5u);
    EXPECT_EQ(inputs[1].record.type, audioconf::kTypeMicrophone);
}

TEST(EndpointRules, ModuleArgumentsRoundTrip)
{
    const Bands bands{7, 11, 2, -3, -1, 4, 9, 12, 9, 5};
    const std::string filter = EqualiserArgument("orvant_headset_eq_1", "usb_headset", bands);
    EXPECT_EQ(ArgumentValue(filter, "sink_name"), "orvant_headset_eq_1");
    EXPECT_EQ(ArgumentValue(filter, "sink_master"), "usb_headset");
    // "master" is a suffix of "sink_master", yet it finds no value.
    EXPECT_EQ(ArgumentValue(filter, "master"), std::nullopt) << "only whole keys match";
    // The control argument holds the ten bands as text, and ParseBands turns that text back into
    // an equal list.
    EXPECT_EQ(ParseBands(ArgumentValue(filter, "control").value_or("")), bands);
    EXPECT_EQ(ArgumentValue(filter, "sink_properties"), "device.description='Headset equaliser'");

    const std::string monitor = MonitorArgument("mic", "usb_headset");
    EXPECT_NE(monitor.find(kMonitorRole), std::string::npos);
    EXPECT_EQ(ArgumentValue(monitor, "source"), "mic");
}

TEST(EndpointRules, BandListsOtherThanTenIntegersAreRefused)
{
    // Lists of ten whole values pass, and "-3.0" passes as a whole value. Three or eleven entries,
    // a letter, or empty text give no value.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"0,0,0,0,0,0,0,0,0,0", true},      {"-3.0,1,2,3,4,5,6,7,8,9", true}, {"1,2,3", false},
        {"1,2,3,4,5,6,7,8,9,10,11", false}, {"1,2,x,4,5,6,7,8,9,10", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseBands(c.text).has_value(), c.valid) << c.text;
}

TEST(EndpointRules, FeatureTextHasSevenPiecesWithFeaturesBandsAndVersion)
{
    // 0x107 is 263 in decimal, the first piece. The band count 10 is the fifth piece.
    EXPECT_EQ(FeatureText(0x107, 10), "263,0,0,0,10,0,1");
}

} // namespace
} // namespace osconf
