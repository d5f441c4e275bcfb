#pragma once
// CFrameWatch: notes when a software lighting frame starts reaching a product, for measuring how far
// apart in time several devices get the same frame. A frame sent with command 0x12 starts with its
// chunk at offset 0, which carries LED 0; the headset's frame is twelve output reports, starting with
// bank 0x22's red part, and LED 0's colour is known once bank 0x22's blue part is in. The observer gets
// the product, the time the frame's first report arrived and LED 0's red, green and blue.
//
// Not thread-safe: the simulator calls it under its own lock, and the observer runs there (it must not
// call the simulator).

#include "tools/devsim/CommandFrame.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

namespace devsim {

struct FrameArrival
{
    std::string product;
    std::chrono::steady_clock::time_point at;
    std::array<uint8_t, 3> led0{};
};

class CFrameWatch
{
public:
    using Observer = std::function<void(const FrameArrival&)>;
    using Clock = std::chrono::steady_clock;

    void SetObserver(Observer observer) { observer_ = std::move(observer); }
    bool IsWatching() const { return static_cast<bool>(observer_); }
    // A command frame the product received.
    void OnCommand(const std::string& product, const Frame& request, Clock::time_point now);
    // An output report that is not a command frame.
    void OnOutputReport(const std::string& product, std::span<const uint8_t> report, Clock::time_point now);

private:
    struct Pending
    {
        Clock::time_point start;
        std::array<uint8_t, 3> led0{};
    };
    Observer observer_;
    std::map<std::string, Pending> headset_;
};

} // namespace devsim
