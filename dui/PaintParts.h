#pragma once
// The parts of a window to paint again, grouped: painting walks the whole control tree once for every
// rectangle it is given, so a row of lights that change together is painted as one rectangle, while two
// small changes far apart stay two small ones.

#include "dui/Geometry.h"

#include <span>
#include <vector>

namespace dui {

// Groups the parts (disjoint rectangles) into fewer rectangles, each part inside one of them: neighbours
// join while the rectangle that holds them is at most a quarter larger than the parts it holds.
std::vector<RECT> MergePaintParts(std::span<const RECT> parts);

} // namespace dui
