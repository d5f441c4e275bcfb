#pragma once
// Frame: the colours of one device's LEDs after an effect step, one entry per LED (byte 0 red, 1 green,
// 2 blue, 3 brightness; PackFrameEntry). Reads and writes outside the LEDs are ignored (read as dark),
// so an effect drawn for a larger device leaves a smaller one's frame whole.

#include "lighting/LightEffect.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lighting {

class Frame
{
public:
    Frame() = default;
    explicit Frame(int leds) : entries_(static_cast<size_t>(leds > 0 ? leds : 0)) {}

    int Size() const { return static_cast<int>(entries_.size()); }
    void Resize(int leds) { entries_.assign(static_cast<size_t>(leds > 0 ? leds : 0), 0u); }
    uint32_t Get(int led) const { return led >= 0 && led < Size() ? entries_[static_cast<size_t>(led)] : 0u; }
    void Set(int led, uint32_t entry)
    {
        if (led >= 0 && led < Size())
            entries_[static_cast<size_t>(led)] = entry;
    }
    void Fill(uint32_t entry)
    {
        for (uint32_t& e : entries_)
            e = entry;
    }
    std::span<uint32_t> Entries() { return entries_; }
    std::span<const uint32_t> Entries() const { return entries_; }

private:
    std::vector<uint32_t> entries_;
};

} // namespace lighting
