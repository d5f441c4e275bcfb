#pragma once
// CLevelFrameProcessor: turns the capture program's level frames into the 25 band levels the devices
// show, and keeps its colour blocks.
//
// A level frame (record type 1) is copied over the frame buffer from its start: a short frame leaves
// the later entries as they were. Then each of the 500 entries gives the absolute difference to the
// previous frame (32-bit wrap-around arithmetic), and band j (0-24) adds the differences of entries 5j
// to 5j+3 to its level and divides the sum by 4 (unsigned): new = (old + sum) / 4. Entries 5j+4 and
// 125-499 feed no band. Every third frame the levels, followed by zeros to 500 entries, are handed on.
//
// UI thread only (frames arrive as sent messages there).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class CLevelFrameProcessor
{
public:
    static constexpr size_t kFrameValues = 500;
    static constexpr size_t kBands = 25;
    static constexpr size_t kBandStride = 5;
    static constexpr size_t kBandWidth = 4;
    static constexpr size_t kColourValues = 6;
    // One delivery per this many frames.
    static constexpr int kDeliveryEvery = 3;

    using Frame = std::array<int32_t, kFrameValues>;
    using Colours = std::array<int32_t, kColourValues>;

    // Processes one level frame (at most kFrameValues values are taken; a byte count that is not a
    // multiple of 4 leaves a partial last value's bytes in place). True when this frame's levels are
    // to be delivered: Delivery() then holds them.
    bool OnLevelFrame(std::span<const uint8_t> bytes);
    // Copies a colour block (at most kColourValues values) over the last one.
    void OnColourBlock(std::span<const uint8_t> bytes);

    const Frame& CurrentFrame() const { return frame_; }
    const std::array<int32_t, kBands>& BandLevels() const { return bands_; }
    // The band levels followed by zeros, as the devices take them.
    const Frame& Delivery() const { return delivery_; }
    const Colours& ColourBlock() const { return colours_; }
    int FrameCounter() const { return counter_; }

private:
    Frame frame_{};
    Frame previous_{};
    Frame delivery_{};
    std::array<int32_t, kBands> bands_{};
    Colours colours_{};
    int counter_ = 0;
};
