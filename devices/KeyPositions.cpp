#include "devices/KeyPositions.h"

#include <algorithm>

namespace keyboard {

PositionMaps BuildPositionMaps(std::span<const uint8_t> keyTable, std::span<const uint8_t> leds, int keyCount)
{
    PositionMaps maps = PositionMaps::None();
    const int keys = std::clamp(keyCount, 0, static_cast<int>(keyTable.size() / kAssignmentSize));
    for (int p = 0; p < kPositionCount; ++p) {
        const KeyAssignment factory = FactoryAssignment(p);
        for (int k = 0; k < keys && k < kNoKey; ++k) {
            const auto at = keyTable.begin() + k * kAssignmentSize;
            if (!std::equal(factory.begin(), factory.end(), at))
                continue;
            maps.keyIndex[static_cast<size_t>(p)] = static_cast<uint8_t>(k);
            if (static_cast<size_t>(k) < leds.size())
                maps.led[static_cast<size_t>(p)] = leds[static_cast<size_t>(k)];
            break;
        }
    }
    return maps;
}

} // namespace keyboard
