#include "audio/LevelFrameProcessor.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most the destination's bytes over its start.
template <class Values>
void CopyOver(Values& values, std::span<const uint8_t> bytes)
{
    const size_t size = std::min(bytes.size(), sizeof values);
    std::memcpy(values.data(), bytes.data(), size);
}

// |a - b| in 32-bit wrap-around arithmetic.
uint32_t Difference(int32_t a, int32_t b)
{
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
}

} // namespace

bool CLevelFrameProcessor::OnLevelFrame(std::span<const uint8_t> bytes)
{
    CopyOver(frame_, bytes);
    ++counter_;
    std::array<uint32_t, kFrameValues> differences{};
    for (size_t i = 0; i < kFrameValues; ++i) {
        differences[i] = Difference(frame_[i], previous_[i]);
    }
    previous_ = frame_;
    for (size_t band = 0; band < kBands; ++band) {
        uint32_t level = static_cast<uint32_t>(bands_[band]);
        for (size_t k = 0; k < kBandWidth; ++k) {
            level += differences[band * kBandStride + k];
        }
        bands_[band] = static_cast<int32_t>(level / 4);
    }
    std::fill(delivery_.begin(), delivery_.end(), 0);
    std::copy(bands_.begin(), bands_.end(), delivery_.begin());
    if (counter_ < kDeliveryEvery) {
        return false;
    }
    counter_ = 0;
    return true;
}

void CLevelFrameProcessor::OnColourBlock(std::span<const uint8_t> bytes)
{
    CopyOver(colours_, bytes);
}
