#pragma once
// The keyboard's lighting geometry: where each key position stands in a 23 × 6 matrix, and the orders
// and groups in which the computed effects visit the keys. 170 (kNoPosition) marks an empty cell or a
// skipped entry. Also the step thresholds of the lighting thread.

#include <array>
#include <cstdint>
#include <span>

namespace keyboard {

inline constexpr int kMatrixColumns = 23;
inline constexpr int kMatrixRows = 6;
inline constexpr uint8_t kNoPosition = 170;
inline constexpr int kWaveOrderSize = 126;
inline constexpr int kSnakeOrderSize = 170;
inline constexpr int kColumnMatrixRows = 7;
inline constexpr int kRingCount = 12;
inline constexpr int kPatternFrames = 52;
inline constexpr int kPatternFrameSize = 12;
inline constexpr int kRandomStartSize = 104;

// The key position at a column (0 left) and row (0 top), or kNoPosition.
uint8_t MatrixKey(int column, int row);
// The key positions in the order the spiral wave visits them (kNoPosition entries are skipped).
std::span<const uint8_t, kWaveOrderSize> WaveOrder();
// The key positions in the order the sweep visits them, row by row in alternate directions.
std::span<const uint8_t, kSnakeOrderSize> SnakeOrder();
// The slanted 23 × 7 matrix of the wave effects: each column's keys, the bottom row taken one column
// to the right; the G keys are left out. 255 marks an empty cell.
uint8_t ColumnMatrixKey(int column, int row);
// The ring (0-11) of a key position around the centre key (position 49), or 255 for a position that is
// not on the matrix. Keys beyond the last ring count as its keys.
uint8_t RingOf(int position);
// The keys frame f (0-51) of the animated pattern lights (kNoPosition entries are skipped).
std::span<const uint8_t, kPatternFrameSize> PatternFrame(int frame);
// The keys the rain effect starts from, drawn with a random index.
std::span<const uint8_t, kRandomStartSize> RandomStartKeys();

// The step count at which the lighting thread runs a mode's effect step, by speed 0-4.
int StepThreshold(int mode, int speed);

} // namespace keyboard
