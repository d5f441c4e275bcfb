#pragma once
// CSequencePlayer: plays a profile's custom step sequence (its "LEDEffectList") onto a device's LEDs,
// one pass per call. Each step runs one of six simple patterns (breathing, static, blink, none, moving
// colours, spectrum) with its own colour, level and speed for its duration, then the next step follows;
// the list wraps.
//
// Every device kind can play a sequence. Each device keeps its own player, so two devices of a kind
// never advance one another's steps.
//
// Threads: Play runs on the device's lighting thread only; the step list belongs to the device and is
// read under the device's lighting lock.

#include "profiles/ProfileRecords.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CNimbrelUSBDevice;

class CSequencePlayer
{
public:
    // Passes of a step before its phase moves on, by the step's speed 0-4.
    static constexpr int kPassThresholds[5] = {28, 23, 18, 13, 7};
    static constexpr int kSpectrumPassThresholds[5] = {5, 4, 3, 2, 1};
    // Step modes.
    enum StepMode : uint8_t
    {
        kBreathing = 0,
        kStatic = 1,
        kBlink = 2,
        kNothing = 3,
        kMovingColours = 4,
        kSpectrum = 5
    };

    // One pass: draws the current step (or turns the LEDs off when there are no steps) and moves to
    // the next step once the current one has lasted its "Time" (ms). steps is read under lock.
    void Play(CNimbrelUSBDevice& device, const std::vector<LedEffectStep>& steps, std::recursive_mutex& lock,
              uint32_t nowMs);
    // Back to the first step, as when the sequence changes.
    void Restart();

    int StepIndex() const { return index_; }
    int Phase() const { return phase_; }

private:
    void Draw(CNimbrelUSBDevice& device, uint32_t nowMs);

    int index_ = 0;
    int passes_ = 0;
    int phase_ = 0;
    LedEffectStep step_{};
    bool started_ = false;
    uint32_t stepStart_ = 0;
    bool lit_ = false;
    int hueIndex_ = 0;
    uint32_t blinkStamp_ = 0;
};
