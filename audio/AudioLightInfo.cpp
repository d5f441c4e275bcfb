#include "audio/AudioLightInfo.h"

#include "profiles/JsonFields.h"
#include "profiles/StorageHelpers.h"

#include <string>

namespace {

constexpr char kChannels[] = {'R', 'G', 'B'};

std::string NameKey(int style)
{
    return "nStyleName" + std::to_string(style + 1);
}

std::string LevelKey(int style, int channel)
{
    return std::string("nStyle") + kChannels[channel] + std::to_string(style);
}

} // namespace

AudioLightInfo AudioLightInfo::FromJson(const Json::Value& object)
{
    namespace json = profiles::json;
    AudioLightInfo info;
    info.nAudioStyle = json::Read8(object, "nAudioStyle");
    for (int style = 0; style < kStyles; ++style) {
        info.styleNames[style] = Utf8ToWide(json::ToString(json::Member(object, NameKey(style).c_str())));
        for (int channel = 0; channel < 3; ++channel) {
            info.styleLevels[style][channel] = json::Read8(object, LevelKey(style, channel).c_str());
        }
    }
    return info;
}

Json::Value AudioLightInfo::ToJson() const
{
    Json::Value object(Json::objectValue);
    object["nAudioStyle"] = nAudioStyle;
    for (int style = 0; style < kStyles; ++style) {
        object[NameKey(style)] = styleNames[style];
    }
    for (int style = 0; style < kStyles; ++style) {
        for (int channel = 0; channel < 3; ++channel) {
            object[LevelKey(style, channel)] = styleLevels[style][channel];
        }
    }
    return object;
}
