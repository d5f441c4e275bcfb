#pragma once
// The mouse's lighting geometry: its 15 LEDs lit in seven groups from one end to the other, the frame
// pacing of its wave, and the wave itself.

#include "lighting/LightEffect.h"

#include <cstdint>
#include <span>

namespace mouse {

inline constexpr int kLedCount = 15;
// The LEDs lit together, from one end of the mouse to the other.
inline constexpr int kLedGroupCount = 7;
std::span<const int> LedGroup(int group);
// A custom sequence's steps are looked at this often (ms); a multicolour step's hue moves with them.
inline constexpr uint32_t kSequenceTickMs = 10;
// Wave thresholds: ticks between two frames for speed 0-4.
int FrameThreshold(int speed);
// The wave at a palette position: each LED's frame entry (PackFrameEntry). With the colourful flag the
// hue wheel runs along the groups, 7 positions apart; without it the single colour breathes along
// them. The brightness level scales the result.
void WaveFrame(const LightEffect& effect, int position, std::span<uint32_t> frame);

} // namespace mouse
