#pragma once
// CSyncLighting: lighting in step across devices. The copy step ("deng_same_mode") takes the current
// device's effect, turns its mode into a synchronised effect type, gives every open device of every kind
// that effect in its own mode (its record written, its profile saved, its lighting sent) and marks it
// synchronised. From then on the worker (the main window's worker slot 8) times the frames: every
// Threshold ticks it runs the effect's generator and paints every LED of every synchronised device that
// the program drives (SetLedColour), then asks each of them to send the frame from its own device
// worker at once, so the devices get the same frame within a few milliseconds of one another. A device
// leaves when its synchronised flag is cleared (a change of its own lighting, a game effect, a read of
// its record) or when its tile's synchronised option is cleared.
//
// Threads: the copy step, Join/Leave and SetDevices run on the UI thread; the worker only reads the
// device list snapshot and the effect, both under lock_ (owner: this object), and calls the devices'
// thread-safe operations (SetLedColour, PostDeviceWork). The devices outlive the worker: the main
// window stops it before its pages go.

#include "lighting/SyncEffect.h"
#include "platform/Event.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CNimbrelUSBDevice;

class CSyncLighting
{
public:
    // With nothing to paint, the worker looks again this often (or when the effect changes).
    static constexpr uint32_t kIdleWaitMs = 1000;
    static constexpr uint32_t kStopLimitMs = 1000;
    static constexpr const char* kStopLine = "同步灯光线程设定退出\n";

    // Shows a record on a device's lighting panel (UI thread); the main window supplies it.
    using ShowRecord = std::function<void(CNimbrelUSBDevice& device)>;

    CSyncLighting() = default;
    ~CSyncLighting();
    CSyncLighting(const CSyncLighting&) = delete;
    CSyncLighting& operator=(const CSyncLighting&) = delete;

    void SetShowRecord(ShowRecord show) { showRecord_ = std::move(show); }

    // The devices of every family, keyboards, mice, mouse pads, headsets in this order (UI thread,
    // whenever a list changes).
    void SetDevices(std::vector<CNimbrelUSBDevice*> devices);

    // The copy step for the current device: false (and nothing changes) when its mode has no
    // synchronised form.
    bool CopyFrom(CNimbrelUSBDevice& current);
    // A device joins the running synchronised effect, or leaves it (its own lighting comes back);
    // Join is false when no synchronised effect was ever set up or the device's kind has no such mode.
    bool Join(CNimbrelUSBDevice& device);
    void Leave(CNimbrelUSBDevice& device);
    bool HasEffect() const;
    SyncEffect Effect() const;

    // The worker.
    bool Start();
    platform::StopResult Stop(uint32_t limitMs = kStopLimitMs);
    bool IsRunning() const { return worker_.IsRunning(); }
    // Frames the worker painted, and idle waits it made (nothing synchronised).
    uint64_t FramesPainted() const { return frames_.load(); }
    uint64_t IdlePasses() const { return idlePasses_.load(); }

private:
    void Run(platform::Event& stop);
    // The devices that take part now: synchronised, open and driven by this program.
    std::vector<CNimbrelUSBDevice*> Participants() const;
    // Gives one open device the effect in its own mode and marks it synchronised.
    bool Apply(CNimbrelUSBDevice& device, const SyncEffect& effect);

    mutable std::mutex lock_; // guards devices_, effect_, hasEffect_
    std::vector<CNimbrelUSBDevice*> devices_;
    SyncEffect effect_;
    bool hasEffect_ = false;
    ShowRecord showRecord_;
    platform::Event wake_{platform::Event::Kind::AutoReset};
    platform::WorkerThread worker_;
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint64_t> idlePasses_{0};
};
