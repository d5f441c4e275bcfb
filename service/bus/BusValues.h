#pragma once
// The values of the session bus service as people and scripts write them, checked and turned into the
// numbers the devices take: colours ("#RRGGBB", "RRGGBB" or "R,G,B"), effect names (letter case,
// spaces, dashes and underscores do not matter), directions and levels. Each check answers the value
// or a sentence saying what is wrong with it.

#include "service/bus/BusDevices.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bus {

template <class T>
using Checked = std::variant<T, Error>;

// "#RRGGBB" for 0xRRGGBB.
std::string ColourText(uint32_t colour);
Checked<uint32_t> ParseColour(std::string_view text);
// The name in names that text means, as names spells it.
Checked<std::string> MatchName(std::string_view text, const std::vector<std::string>& names,
                               std::string_view what);
// "left" or "right" (also "backward" and "forward").
Checked<std::string> ParseDirection(std::string_view text);
// value when it lies in min .. max.
Result CheckLevel(uint32_t value, uint32_t min, uint32_t max, std::string_view what);
// A name folded for comparing: lower case, without spaces, dashes and underscores.
std::string FoldName(std::string_view name);

} // namespace bus
