#pragma once
// IDpiStageColours: a device whose DPI stages carry colours (the mouse) offers them to the colour
// picker through GetInterface(kInterfaceName).

#include <array>
#include <cstdint>
#include <string_view>

class IDpiStageColours
{
public:
    static constexpr std::string_view kInterfaceName = "DpiStageColours";
    using Rgb = std::array<uint8_t, 3>;

    // The colour of stage n; false when the device has no such stage.
    virtual bool GetDpiStageColour(int stage, Rgb& colour) const = 0;
    // Gives stage n the colour: stored in the stage list (grown to n + 1 stages when shorter), saved with
    // the profile and sent to the device with the lighting.
    virtual void SetDpiStageColour(int stage, const Rgb& colour) = 0;

protected:
    ~IDpiStageColours() = default;
};
