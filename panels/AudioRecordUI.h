#pragma once
// CAudioRecordUI: 500 sound levels drawn as thin black bars on white, every second pixel, each as high
// as its level in a range of 8192.

#include "dui/Label.h"

#include <array>
#include <cstdint>

class CAudioRecordUI : public dui::CLabelUI
{
public:
    static constexpr std::string_view kClassName = "AudioRecord";
    static constexpr int kSamples = 500;
    static constexpr int kFullScale = 8192;

    CAudioRecordUI();

    std::string GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void PaintBkColor(dui::HDC hDC) override;

    int32_t GetSample(int i) const { return i >= 0 && i < kSamples ? m_samples[static_cast<size_t>(i)] : 0; }
    void SetSample(int i, int32_t value);

private:
    std::array<int32_t, kSamples> m_samples{};
};
