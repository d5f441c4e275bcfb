#include "tools/audiocapture/SpectrumAnalyser.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

struct CSpectrumAnalyser::FftState
{
    explicit FftState(size_t size)
        : config(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr)), out(size / 2 + 1)
    {
    }
    ~FftState() { kiss_fftr_free(config); }
    kiss_fftr_cfg config;
    std::vector<kiss_fft_cpx> out;
};

namespace {

constexpr double kCentreHz = 1000.0;

// An even window of about kWindowSeconds at the rate.
size_t WindowSize(unsigned rate)
{
    const auto size = static_cast<size_t>(std::lround(CSpectrumAnalyser::kWindowSeconds * rate));
    return std::max<size_t>(64, size + size % 2);
}

} // namespace

CSpectrumAnalyser::CSpectrumAnalyser(unsigned sampleRate, FrameSink sink)
    : rate_(std::max(1000u, sampleRate)),
      hop_(std::max<size_t>(1, static_cast<size_t>(std::lround(kHopSeconds * rate_)))),
      sink_(std::move(sink)), window_(WindowSize(rate_)), history_(window_.size(), 0.0f),
      windowed_(window_.size()), power_(window_.size() / 2 + 1), parts_(kBands * kSubBands),
      fft_(std::make_unique<FftState>(window_.size()))
{
    const size_t n = window_.size();
    for (size_t i = 0; i < n; ++i) {
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
    }
    // Each sub-band's bins: bin k covers [k - 0.5, k + 0.5] bins, counted by its overlap with the band.
    const double binsPerHz = static_cast<double>(n) / rate_;
    for (size_t position = 0; position < parts_.size(); ++position) {
        const auto [low, high] = SubBandEdges(position);
        const double from = low * binsPerHz;
        const double to = std::min(high, rate_ / 2.0) * binsPerHz;
        for (auto k = static_cast<size_t>(std::max(0.0, std::floor(from + 0.5))); k < power_.size(); ++k) {
            const double overlap = std::min(to, k + 0.5) - std::max(from, k - 0.5);
            if (k - 0.5 >= to) {
                break;
            }
            if (overlap > 0) {
                parts_[position].push_back({k, static_cast<float>(overlap)});
            }
        }
    }
    // The energy of a full-scale sine, over every bin.
    for (size_t i = 0; i < n; ++i) {
        windowed_[i] =
            window_[i] * static_cast<float>(std::sin(2.0 * std::numbers::pi * kCentreHz * i / rate_));
    }
    kiss_fftr(fft_->config, windowed_.data(), fft_->out.data());
    double total = 0;
    for (const kiss_fft_cpx& bin : fft_->out) {
        total += static_cast<double>(bin.r) * bin.r + static_cast<double>(bin.i) * bin.i;
    }
    reference_ = total;
}

CSpectrumAnalyser::~CSpectrumAnalyser() = default;

std::pair<double, double> CSpectrumAnalyser::SubBandEdges(size_t position) const
{
    const double band = static_cast<double>(position / kSubBands);
    const double sub = static_cast<double>(position % kSubBands);
    const double low = kCentreHz * std::exp2((band - kBandOf1kHz) / 3.0 - 1.0 / 6.0);
    const double step = 1.0 / (3.0 * kSubBands);
    return {low * std::exp2(sub * step), low * std::exp2((sub + 1) * step)};
}

void CSpectrumAnalyser::Push(std::span<const float> samples)
{
    const size_t n = history_.size();
    while (!samples.empty()) {
        const size_t take = std::min(samples.size(), hop_ - sinceFrame_);
        // Slide the history by the new samples.
        if (take >= n) {
            std::copy(samples.begin() + static_cast<long>(take - n),
                      samples.begin() + static_cast<long>(take), history_.begin());
        } else {
            std::copy(history_.begin() + static_cast<long>(take), history_.end(), history_.begin());
            std::copy(samples.begin(), samples.begin() + static_cast<long>(take),
                      history_.end() - static_cast<long>(take));
        }
        samples = samples.subspan(take);
        sinceFrame_ += take;
        if (sinceFrame_ == hop_) {
            sinceFrame_ = 0;
            Analyse();
        }
    }
}

void CSpectrumAnalyser::Reset()
{
    std::fill(history_.begin(), history_.end(), 0.0f);
    sinceFrame_ = 0;
}

void CSpectrumAnalyser::Analyse()
{
    Frame frame{};
    const bool silent = std::all_of(history_.begin(), history_.end(), [](float s) { return s == 0.0f; });
    if (!silent) {
        for (size_t i = 0; i < history_.size(); ++i) {
            windowed_[i] = history_[i] * window_[i];
        }
        kiss_fftr(fft_->config, windowed_.data(), fft_->out.data());
        for (size_t k = 0; k < power_.size(); ++k) {
            const kiss_fft_cpx& bin = fft_->out[k];
            power_[k] = bin.r * bin.r + bin.i * bin.i;
        }
        for (size_t position = 0; position < parts_.size(); ++position) {
            double energy = 0;
            for (const Part& part : parts_[position]) {
                energy += static_cast<double>(part.weight) * power_[part.bin];
            }
            if (!(energy > 0)) {
                continue; // nothing there, or a sound that was not a number
            }
            const double db = 10.0 * std::log10(energy / reference_);
            const double value = std::round((db - kFloorDb) * kUnitsPerDb);
            frame[position] = static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(kMaxValue)));
        }
    }
    sink_(frame);
}
