#pragma once
// AudioLightInfo: the user's audio-lighting styles, one record per user. Style s (0-3) has a red,
// green and blue level 0-9; nAudioStyle selects the style in force; styles 1-4 have display names.
// A fresh record is style 0, empty names, every level 0. Copied by value.
//
// In "AudioFile.json" the record is the object "AudioLightInfo" with the members "nAudioStyle",
// "nStyleName1"-"nStyleName4" and "nStyleR0", "nStyleG0", "nStyleB0" ... "nStyleB3". Numbers are read
// as 32-bit and cut to the 8-bit fields; a missing member reads as 0 or an empty name.

#include <array>
#include <cstdint>
#include <string>

#include <json/value.h>

struct AudioLightInfo
{
    static constexpr int kStyles = 4;
    // A style's red, green and blue level.
    using Levels = std::array<uint8_t, 3>;

    uint8_t nAudioStyle = 0;
    std::array<std::string, kStyles> styleNames; // nStyleName1 .. nStyleName4
    std::array<Levels, kStyles> styleLevels{};   // nStyleR0/G0/B0 .. nStyleR3/G3/B3

    bool operator==(const AudioLightInfo&) const = default;

    // The record an "AudioLightInfo" object holds (a fresh record for anything else).
    static AudioLightInfo FromJson(const Json::Value& object);
    // A new object with all seventeen members.
    Json::Value ToJson() const;
};
