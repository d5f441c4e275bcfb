#include "dui/PaintParts.h"

#include <cstddef>
#include <cstdint>

namespace dui {

std::vector<RECT> MergePaintParts(std::span<const RECT> parts)
{
    struct Group
    {
        RECT rc;
        int64_t covered; // the area of the parts it holds
    };
    const auto area = [](const RECT& r) { return int64_t{r.Width()} * r.Height(); };
    std::vector<Group> groups;
    for (const RECT& part : parts)
        if (!part.IsEmpty())
            groups.push_back({part, area(part)});
    // Passes over every pair until none joins; each join leaves one group fewer, so this ends, and the
    // limit only bounds a pathological list.
    constexpr int kMostPasses = 16;
    bool joined = true;
    for (int pass = 0; joined && pass < kMostPasses; ++pass) {
        joined = false;
        for (size_t i = 0; i < groups.size(); ++i) {
            for (size_t j = i + 1; j < groups.size();) {
                const RECT both = UnionRect(groups[i].rc, groups[j].rc);
                const int64_t covered = groups[i].covered + groups[j].covered;
                if (area(both) * 4 <= covered * 5) {
                    groups[i] = {both, covered};
                    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                } else {
                    ++j;
                }
            }
        }
    }
    std::vector<RECT> merged;
    merged.reserve(groups.size());
    for (const Group& g : groups)
        merged.push_back(g.rc);
    return merged;
}

} // namespace dui
