#pragma once
// CUpdateVersionQuery: fills in the installed versions of the update targets each time the settings
// window is to open. Each device target takes the firmware version of the device of its kind, on
// whichever selector tile it sits, read on that device's worker (the 16-bit value of its information
// block, command 0x03), never on the UI thread; the application row takes the build's version. Targets
// whose version stays 0 are left out.
//
// The answers come back to the UI thread with the devices' completions; Finish (the owner's time
// limit) ends a query whose devices did not all answer, with version 0 for those.
//
// UI thread only; no locks. A query started anew forgets the answers of the one before.

#include "update/UpdateTarget.h"

#include <functional>
#include <string>
#include <vector>

class CDeviceOptionUI;

class CUpdateVersionQuery
{
public:
    using Done = std::function<void(std::vector<UpdateTarget> targets)>;

    // key: the device work key of this query's reads (two queries need two keys).
    explicit CUpdateVersionQuery(std::string key) : key_(std::move(key)) {}

    // Asks the devices of the tiles whose kind has an update target; done runs once every one has
    // answered (at once when none needs asking), on the UI thread.
    void Start(const std::vector<CDeviceOptionUI*>& tiles, Done done);
    // Ends the running query now with what has arrived.
    void Finish();
    // Forgets the running query: done is not called.
    void Cancel() { done_ = nullptr; }
    bool IsRunning() const { return static_cast<bool>(done_); }

private:
    void Answer(unsigned generation, int tile, TileFirmware firmware);

    std::string key_;
    std::vector<TileFirmware> tiles_; // by tile
    int waiting_ = 0;
    unsigned generation_ = 0;
    Done done_;
};
